#!/usr/bin/python3
"""Reads the running desktop program through the accessibility bus, as a screen reader does.

Started inside a private session bus and a virtual display; starts veskar itself, tells the
peer (a console instance reading the FIFO given) what to say, and checks what AT-SPI reports:
the main window is a frame named by its title, the networks are page tabs, the peer's chat line
is read from the chat text and announced when it arrives, and the controls carry the names a
user reads. The accessible tree of the main window is written out (the dump file) so a person
can read what a screen reader finds.

    read_main_window.py VESKAR PEER_INPUT_FIFO DUMP_FILE
"""
import os
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

WAIT_S = 20
TEXT_ROLES = ("text", "entry")
POLL_S = 0.2
# How often bob says a line for the chat text to announce, and how long each first try waits.
ANNOUNCE_TRIES = 4
ANNOUNCE_WAIT_S = 5


class Failed(Exception):
    pass


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, seconds=WAIT_S):
    """Polls probe() until it returns something true; fails naming what was awaited."""
    deadline = time.monotonic() + seconds
    while True:
        pump()
        forget_cache()
        try:
            found = probe()
        except GLib.Error:
            found = None  # the tree changed under the walk: look again
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failed(f"waited {seconds} s for {what}")
        time.sleep(POLL_S)


def forget_cache():
    """Reads the program afresh: what the client library kept may be out of date."""
    try:
        Atspi.get_desktop(0).clear_cache()
    except GLib.Error:
        pass


def children(node):
    try:
        count = node.get_child_count()
    except GLib.Error:
        return []
    found = []
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            found.append(child)
    return found


def walk(node, depth=0, max_depth=40):
    yield node, depth
    if depth < max_depth:
        for child in children(node):
            yield from walk(child, depth + 1, max_depth)


def describe(node):
    try:
        return f"{node.get_role_name()} '{node.get_name()}'"
    except GLib.Error:
        return "(gone)"


def find(root, role, name=None, showing=True):
    """The first node of that role (or one of those roles) and name under root."""
    roles = (role,) if isinstance(role, str) else role
    for node, _ in walk(root):
        try:
            if node.get_role_name() not in roles:
                continue
            if name is not None and node.get_name() != name:
                continue
            if showing and not node.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
            return node
        except GLib.Error:
            continue
    return None


def find_named(root, name):
    for node, _ in walk(root):
        try:
            if node.get_name() == name:
                return node
        except GLib.Error:
            continue
    return None


def application():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        try:
            if (app.get_name() or "").lower() == "veskar":
                return app
        except GLib.Error:
            continue
    return None


def top_level(app, role, name):
    for window in children(app):
        try:
            if window.get_role_name() == role and window.get_name() == name:
                return window
        except GLib.Error:
            continue
    return None


def top_levels(app):
    return ", ".join(describe(w) for w in children(app)) or "nothing"


def text_of(node):
    text = node.get_text_iface()
    if text is None:
        raise Failed(f"{describe(node)} has no text interface")
    return text.get_text(0, text.get_character_count())


def dump(root, path):
    with open(path, "w", encoding="utf-8") as out:
        for node, depth in walk(root):
            try:
                if not node.get_state_set().contains(Atspi.StateType.SHOWING) and depth > 0:
                    continue
            except GLib.Error:
                continue
            line = "  " * depth + describe(node)
            try:
                tip = node.get_description()
                if tip:
                    line += f" ({tip})"
            except GLib.Error:
                pass
            out.write(line + "\n")


def say(fifo, line):
    with open(fifo, "w", encoding="utf-8") as peer:
        peer.write(line + "\n")


def check(veskar, fifo, dump_path):
    program = subprocess.Popen([veskar], stdout=sys.stdout, stderr=sys.stderr)
    try:
        read(fifo, dump_path)
    except Failed:
        # What the program showed when the check gave up, for the failure's reader.
        app = application()
        for window in children(app) if app is not None else []:
            print(f"---- {describe(window)} ----")
            dump(window, dump_path)
            with open(dump_path, encoding="utf-8") as shown:
                sys.stdout.write(shown.read())
        raise


def read(fifo, dump_path):
    app = wait_for("veskar on the accessibility bus", application)
    frame = wait_for(
        "a frame named 'Veskar control' (the program shows: " + top_levels(app) + ")",
        lambda: top_level(app, "frame", "Veskar control"),
    )
    tabs = wait_for("the network tabs as a page tab list", lambda: find(frame, "page tab list", "Networks"))
    wait_for("a page tab named 'LAN'", lambda: find(tabs, "page tab", "LAN"))
    chat = wait_for("the chat text", lambda: find(frame, TEXT_ROLES, "Chat text"))
    wait_for("the port's opening in the chat text", lambda: "Connection established" in text_of(chat))
    wait_for("bob among the members", lambda: find_named(frame, "bob"))

    announced = []

    def heard(event):
        if event.source == chat or "hello" in str(event.any_data):
            announced.append(str(event.any_data))

    listener = Atspi.EventListener.new(heard)
    listener.register("object:text-changed:insert")
    # The program hears of a new listener through the registry, some time after it registered; a
    # line that comes before it learns is shown but not announced. A busy machine can take seconds,
    # so bob says a new line until one is both shown and announced.
    for attempt in range(1, ANNOUNCE_TRIES + 1):
        line = "hello from the console" + ("" if attempt == 1 else f" ({attempt})")
        say(fifo, line)
        wait_for(f"'{line}' in the chat text's text", lambda: line in text_of(chat))
        try:
            wait_for(f"the chat text announcing '{line}'", lambda: any(line in a for a in announced),
                     ANNOUNCE_WAIT_S if attempt < ANNOUNCE_TRIES else WAIT_S)
            break
        except Failed:
            if attempt == ANNOUNCE_TRIES:
                raise
    listener.deregister("object:text-changed:insert")

    # Names a user reads: the room title, the members column, the buttons and their keys.
    for role, name in [
        ("label", "Port 05 @ LAN"),
        ("push button", "Leave"),
        ("push button", "Here"),
        ("push button", "Users"),
        ("push button", "Mail"),
        (TEXT_ROLES, "Input line"),
    ]:
        wait_for(f"a {role} named '{name}' in the main window", lambda: find(frame, role, name))

    dump(frame, dump_path)


def main():
    veskar, fifo, dump_path = sys.argv[1:4]
    try:
        check(veskar, fifo, dump_path)
    except Failed as failure:
        print(f"a11y: FAILED: {failure}")
        return 1
    print("a11y: the main window, its tabs, its chat text and the names read as a user sees them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
