#!/usr/bin/env python3
"""The guide checker finds each kind of fault: a sound small guide passes, and each change below
breaks it with the fault named."""

import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_guide  # noqa: E402

INDEX = '''<!DOCTYPE html><html lang="en"><head><title>Guide</title><link rel="stylesheet" href="guide.css"></head>
<body><h1>Guide</h1><a href="files.html#sending">Files</a>
<img src="pictures/main-window.png" alt="The main window"></body></html>'''
FILES = '''<!DOCTYPE html><html lang="en"><head><title>Files</title></head>
<body><h1>Files</h1><h2 id="sending">Sending</h2><a href="index.html">Contents</a></body></html>'''
PROGRAM = 'constexpr std::string_view place = "files.html#sending";\n'

# (what changes: file, text replaced, replacement), the fault the checker must name.
BREAKAGES = [
    (('index.html', 'files.html#sending', 'files.html#receiving'), 'has no section "receiving"'),
    (('index.html', 'files.html#sending', 'file.html'), 'points to nothing'),
    (('index.html', ' alt="The main window"', ''), 'has no alt text'),
    (('index.html', 'main-window.png', 'main-window-old.png'), "is not one of the gallery's"),
    (('index.html', 'guide.css', 'style.css'), 'stylesheet style.css points to nothing'),
    (('index.html', '<a href="files.html#sending">Files</a>', ''), 'files.html is not reached'),
    (('files.html', ' lang="en"', ''), 'has no lang'),
    (('files.html', '<h1>Files</h1>', '<script>x()</script>'), 'scripts are not for the guide'),
    (('program.cpp', 'files.html#sending', 'files.html#resuming'), 'opens files.html#resuming'),
    (('program.cpp', 'files.html#sending', 'ovix.html'), 'opens ovix.html, which the guide lacks'),
]


def make(root, change=None):
    guide = root / 'help'
    source = root / 'src'
    (guide / 'pictures').mkdir(parents=True)
    source.mkdir()
    files = {'index.html': INDEX, 'files.html': FILES, 'program.cpp': PROGRAM}
    if change:
        name, old, new = change
        assert old in files[name], old
        files[name] = files[name].replace(old, new)
    (guide / 'index.html').write_text(files['index.html'])
    (guide / 'files.html').write_text(files['files.html'])
    (guide / 'guide.css').write_text('body {}\n')
    (guide / 'pictures' / 'main-window.png').write_bytes(b'\x89PNG')
    (source / 'program.cpp').write_text(files['program.cpp'])
    return guide, source


def main():
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        guide, source = make(pathlib.Path(tmp) / 'sound')
        faults = check_guide.check(guide, True, source)
        if faults:
            print(f'FAIL: the sound guide fails: {faults}')
            failed = True
        for number, (change, expected) in enumerate(BREAKAGES):
            guide, source = make(pathlib.Path(tmp) / str(number), change)
            faults = check_guide.check(guide, True, source)
            if not any(expected in fault for fault in faults):
                print(f'FAIL: {change} should fail with "{expected}", got {faults}')
                failed = True
    if not failed:
        print(f'the checker finds all {len(BREAKAGES)} faults')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
