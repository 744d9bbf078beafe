#!/usr/bin/python3
"""Reads what a screen reader is given by the process PID through AT-SPI and
prints, as one JSON list, those of the TEXTS that some accessible object of
it holds as a whole word group (in its name or its text); with --names, the
names of the objects that hold one of the TEXTS, as a screen reader reads
them.

    accessible_texts.py [--names] PID TEXT...

Needs an accessibility bus (a session bus, as under dbus-run-session, starts
at-spi2-core's bus launcher on demand) and the Debian packages python3-gi and
gir1.2-atspi-2.0. Exits with status 2 and says what is missing when it
cannot read; with status 1 when no application of that process is found.
"""

import json
import re
import sys


def fail(status, text):
    print("accessible_texts.py: " + text, file=sys.stderr)
    sys.exit(status)


try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    fail(2, "python3-gi and gir1.2-atspi-2.0 are needed (scripts/install-deps installs them): %s" % error)

# Objects deeper than this are not read: a page's tree is far shallower.
MAX_DEPTH = 80


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def texts_of(node):
    """The name of `node` and, if it has text, its text."""
    texts = [node.get_name() or ""]
    try:
        if "Text" in node.get_interfaces():
            texts.append(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)) or "")
    except GLib.Error:
        pass
    return texts


def names_holding(app, wanted):
    """The names of the objects of `app` that hold one of `wanted`, in tree order."""
    found = []
    stack = [(app, 0)]
    while stack:
        node, depth = stack.pop()
        name = node.get_name() or ""
        if any(text in name for text in wanted):
            found.append(name)
        if depth < MAX_DEPTH:
            children = (node.get_child_at_index(i) for i in reversed(range(node.get_child_count())))
            stack.extend((child, depth + 1) for child in children if child is not None)
    return found


def main():
    args = sys.argv[1:]
    names = bool(args) and args[0] == "--names"
    if names:
        args = args[1:]
    if not args or not args[0].isdigit():
        fail(2, "usage: accessible_texts.py [--names] PID TEXT...")
    pid = int(args[0])
    wanted = args[1:]
    if Atspi.init() not in (0, 1):
        fail(2, "no accessibility bus (run under dbus-run-session; at-spi2-core provides the bus)")
    app = application_of(pid)
    if app is None:
        fail(1, "process %d shows no application on the accessibility bus" % pid)
    if names:
        print(json.dumps(names_holding(app, wanted), separators=(",", ":"), ensure_ascii=False))
        return
    patterns = {text: re.compile(r"(^|\s)" + re.escape(text) + r"(\s|$)") for text in wanted}
    found = set()
    stack = [(app, 0)]
    while stack and len(found) < len(wanted):
        node, depth = stack.pop()
        for text in texts_of(node):
            found.update(t for t, pattern in patterns.items() if pattern.search(text))
        if depth < MAX_DEPTH:
            children = (node.get_child_at_index(i) for i in reversed(range(node.get_child_count())))
            stack.extend((child, depth + 1) for child in children if child is not None)
    print(json.dumps([text for text in wanted if text in found], separators=(",", ":")))


if __name__ == "__main__":
    main()
