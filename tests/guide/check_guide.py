#!/usr/bin/env python3
"""Checks the user guide as a reader and the program meet it:

  check_guide.py <guide folder> [--pictures] [--program <src folder>]

- every page is plain, accessible HTML: a language, a title, one h1, no scripts, and every
  picture with a text for those who cannot see it;
- every link and picture points to a file of the guide, and every #section to an id in it;
- with --pictures, every picture the guide names is one the screens gallery drew (the folder is
  the gallery's output); without it, pictures are not looked for (a build without the desktop);
- every page is reached from the contents;
- every place the program opens (a "page.html#section" text in its sources) exists.

Runs on the guide of a build or of an installed tree. Prints every fault and exits 1 on any.
"""

import argparse
import html.parser
import pathlib
import re
import sys
import urllib.parse

PLACE = re.compile(r'"([a-z0-9-]+\.html)(?:#([a-z0-9-]+))?"')


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lang = None
        self.ids = set()
        self.links = []  # (tag, target)
        self.images_without_alt = []
        self.scripts = 0
        self.h1 = 0
        self.title = ''
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == 'html':
            self.lang = attrs.get('lang')
        if 'id' in attrs:
            self.ids.add(attrs['id'])
        if tag == 'a' and 'href' in attrs:
            self.links.append(('link', attrs['href']))
        if tag == 'link' and 'href' in attrs:
            self.links.append(('stylesheet', attrs['href']))
        if tag == 'img':
            self.links.append(('picture', attrs.get('src', '')))
            if not (attrs.get('alt') or '').strip():
                self.images_without_alt.append(attrs.get('src', ''))
        if tag == 'script' or any(name.startswith('on') for name in attrs):
            self.scripts += 1
        if tag == 'h1':
            self.h1 += 1
        if tag == 'title':
            self._in_title = True

    def handle_endtag(self, tag):
        if tag == 'title':
            self._in_title = False

    def handle_data(self, data):
        if self._in_title:
            self.title += data


def read_pages(folder):
    pages = {}
    for path in sorted(folder.glob('*.html')):
        page = Page()
        page.feed(path.read_text(encoding='utf-8'))
        pages[path.name] = page
    return pages


def program_places(source):
    places = set()
    for path in sorted(source.rglob('*')):
        if path.suffix in ('.h', '.cpp'):
            for match in PLACE.finditer(path.read_text(encoding='utf-8', errors='replace')):
                places.add((match.group(1), match.group(2) or '', str(path.relative_to(source))))
    return places


def check(folder, pictures, source):
    faults = []
    pages = read_pages(folder)
    if 'index.html' not in pages:
        return [f'{folder} has no index.html']
    reached = {'index.html'}
    for name, page in pages.items():
        if not page.lang:
            faults.append(f'{name}: <html> has no lang')
        if not page.title.strip():
            faults.append(f'{name}: no <title>')
        if page.h1 != 1:
            faults.append(f'{name}: {page.h1} h1 headings, not one')
        if page.scripts:
            faults.append(f'{name}: scripts are not for the guide')
        for src in page.images_without_alt:
            faults.append(f'{name}: the picture {src} has no alt text')
        for kind, target in page.links:
            url = urllib.parse.urlsplit(target)
            if url.scheme or url.netloc:
                if url.scheme not in ('http', 'https', 'mailto'):
                    faults.append(f'{name}: {kind} {target} leaves the guide')
                continue
            path = urllib.parse.unquote(url.path)
            file = name if path == '' else path
            if kind == 'picture':
                if not pictures:
                    continue
                if not file.startswith('pictures/') or not (folder / file).is_file():
                    faults.append(f'{name}: the picture {target} is not one of the gallery\'s')
                continue
            if not (folder / file).is_file():
                faults.append(f'{name}: {kind} {target} points to nothing')
                continue
            if kind == 'link' and file.endswith('.html'):
                if name == 'index.html':
                    reached.add(file)
                if url.fragment and url.fragment not in pages[file].ids:
                    faults.append(f'{name}: link {target}: {file} has no section "{url.fragment}"')
    for name in sorted(set(pages) - reached):
        faults.append(f'{name} is not reached from the contents (index.html)')
    if source is not None:
        places = program_places(source)
        if not places:
            faults.append(f'no place of the guide found in {source}: the search no longer matches the sources')
        for page, section, where in sorted(places):
            if page not in pages:
                faults.append(f'{where} opens {page}, which the guide lacks')
            elif section and section not in pages[page].ids:
                faults.append(f'{where} opens {page}#{section}, which has no such section')
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('folder', type=pathlib.Path)
    parser.add_argument('--pictures', action='store_true')
    parser.add_argument('--program', type=pathlib.Path)
    args = parser.parse_args()
    faults = check(args.folder, args.pictures, args.program)
    for fault in faults:
        print(f'FAIL: {fault}')
    if faults:
        return 1
    print(f'the guide in {args.folder} is whole')
    return 0


if __name__ == '__main__':
    sys.exit(main())
