#!/usr/bin/python3
"""Prints what a program's windows show, read over the accessibility bus: one line per object,
"role<TAB>name<TAB>text<TAB>showing|hidden", for the application of the given name."""
import sys

import pyatspi


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        showing = node.getState().contains(pyatspi.STATE_SHOWING)
        line = "\t".join(
            [
                node.getRoleName(),
                (node.name or "").replace("\n", " "),
                text_of(node).replace("\n", " "),
                "showing" if showing else "hidden",
            ]
        )
        print(line)
        for child in node:
            walk(child, depth + 1)
    except Exception as error:  # a window closing while it is read
        print("gone\t%s" % error, file=sys.stderr)


def main():
    name = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            walk(app)


if __name__ == "__main__":
    main()
