#!/usr/bin/env python3
"""Checks that every include under a source tree points down the layers.

Usage: check-layers.py SOURCE_DIR

Each folder of SOURCE_DIR may include its own headers and those of the folders its row of LAYERS
names; nothing else. Qt counts as a folder of its own, so the toolkit-free rooms stay free of it.
Prints one line per offending include and exits 1 when there is any.
"""

import os
import re
import sys

QT = "qt"

# The one table of what may include what. A subfolder with a row of its own follows that row,
# not its parent's.
LAYERS = {
    # Our own system layer: event loop, sockets, registry hive, text, host facts. Knows nothing
    # of the chat.
    "platform": [],
    # The simulated world: the platform interfaces in virtual time, for tests.
    "sim": ["platform"],
    # Packets, LAN transport, the model, dispatcher, presence, the chat feed and the settings.
    "core": ["platform"],
    # Privacy settings, requests and consent.
    "permissions": ["core", "platform"],
    # Rooms, private chats, roles and instant messages: they ask owners through requests.
    "chat": ["permissions", "core", "platform"],
    # Transfers with resume, remote browsing and remote runs.
    "files": ["permissions", "core", "platform"],
    # Alerts, notices, delayed messages and their server; a message may carry a file offer.
    "messaging": ["chat", "files", "permissions", "core", "platform"],
    # Relay link, relay server and proxy.
    "relay": ["permissions", "core", "platform"],
    # The command parser reaches every service it can command.
    "commands": ["chat", "files", "messaging", "relay", "permissions", "core", "platform"],
    # The application core: configuration, start-up, the front end's interface.
    "app": ["commands", "chat", "files", "messaging", "relay", "permissions", "core", "platform"],
    # The terminal front end.
    "console": ["app", "commands", "chat", "files", "messaging", "relay", "permissions", "core", "platform"],
    # The Qt front end: the only room of the chat program that sees the toolkit.
    "ui": ["ui/chattext", "app", "commands", "chat", "files", "messaging", "relay", "permissions", "core",
           "platform", QT],
    # The chat text's layout models (line store, wrapping, panes, dock): the desktop's, toolkit-free.
    "ui/chattext": ["core", "platform"],
    # The two programs' entry points: veskar's on every room of the chat program, tidyout's on the
    # uninstaller and its dialog.
    "main": ["uninstaller", "ui/tidyout", "console", "ui", "ui/chattext", "app", "commands", "chat", "files",
             "messaging", "relay", "permissions", "core", "platform"],
    # The uninstaller shares nothing with the chat program but the platform layer.
    "uninstaller": ["platform"],
    # The uninstaller's Qt dialog: the uninstaller and Qt, still nothing of the chat program.
    "ui/tidyout": ["uninstaller", "platform", QT],
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Za-z]|qt)")


def folder_of(relative_path):
    """The folder of LAYERS a path under the source tree belongs to (the longest row that holds
    it), or its first component when no row does."""
    parts = relative_path.split("/")
    for depth in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in LAYERS:
            return candidate
    return parts[0] if len(parts) > 1 else None


def target_of(source_dir, top_folders, including_file, bracket, path):
    """The folder an include reaches: a row of LAYERS, QT, or None for anything outside the
    tree (the standard library, system headers)."""
    if "/" in path and path.split("/")[0] in top_folders:
        return folder_of(path)
    if bracket == '"':
        # Relative to the including file, where the compiler looks first.
        resolved = os.path.normpath(os.path.join(os.path.dirname(including_file), path))
        relative = os.path.relpath(resolved, source_dir)
        if os.path.isfile(resolved) and not relative.startswith(".."):
            return folder_of(relative.replace(os.sep, "/"))
    if QT_HEADER.match(path):
        return QT
    return None


def check(source_dir):
    problems = []
    checked = 0
    top_folders = {entry.name for entry in os.scandir(source_dir) if entry.is_dir()}
    # Shown from the tree's parent, as in "src/core/model.h".
    shown_from = os.path.dirname(source_dir)
    for root, dirs, files in os.walk(source_dir):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, source_dir).replace(os.sep, "/")
            folder = folder_of(relative)
            if folder is None:
                continue
            shown = os.path.relpath(path, shown_from)
            if folder not in LAYERS:
                problems.append(f"{shown}: folder {folder} has no row in the layer table")
                continue
            checked += 1
            allowed = set(LAYERS[folder]) | {folder}
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, start=1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    bracket, included = match.groups()
                    target = target_of(source_dir, top_folders, path, bracket, included)
                    if target is None or target in allowed:
                        continue
                    closing = ">" if bracket == "<" else '"'
                    problems.append(
                        f"{shown}:{number}: include {bracket}{included}{closing} "
                        f"(folder {folder} may not include {target})")
    return problems, checked


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source_dir = os.path.abspath(argv[1]).rstrip(os.sep)
    problems, checked = check(source_dir)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layers in {checked} files", file=sys.stderr)
        return 1
    print(f"{checked} files, every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
