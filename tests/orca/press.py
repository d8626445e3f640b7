#!/usr/bin/python3
"""Presses one of KVR305's buttons through AT-SPI, as a screen reader's own
command does, without moving the keyboard's focus.

usage: press.py BUTTON_NAME
"""

import sys

import pyatspi


def main():
    name = sys.argv[1]
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != "KVR305":
            continue
        button = pyatspi.findDescendant(application, lambda a: a.getRoleName() in ("push button", "button") and a.name == name)
        if button is None:
            continue
        action = button.queryAction()
        for index in range(action.nActions):
            if action.getName(index) == "Press":
                action.doAction(index)
                return 0
    print("press.py: no button %r to press" % name, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
