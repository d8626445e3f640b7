#!/usr/bin/python3
"""Presses one of KVR305's buttons through AT-SPI, as a screen reader's own
command does, without moving the keyboard's focus; with --extents, says
where the button is on the screen instead (x, y, width, height).

usage: press.py [--extents] BUTTON_NAME [APPLICATION]
APPLICATION is the name the program has on the bus: KVR305, or Chromium
for the page.
"""

import sys

import pyatspi

# What a button's press is called: Qt's "Press", Chromium's default action.
PRESSES = ("Press", "press", "click", "dodefault")


def main():
    arguments = sys.argv[1:]
    extents = arguments[:1] == ["--extents"]
    if extents:
        arguments = arguments[1:]
    name = arguments[0]
    application_name = arguments[1] if len(arguments) > 1 else "KVR305"
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != application_name:
            continue
        button = pyatspi.findDescendant(application, lambda a: a.getRoleName() in ("push button", "button") and a.name == name)
        if button is None:
            continue
        if extents:
            box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(box.x, box.y, box.width, box.height)
            return 0
        action = button.queryAction()
        for index in range(action.nActions):
            if action.getName(index) in PRESSES:
                action.doAction(index)
                return 0
    print("press.py: no button %r to press in %s" % (name, application_name), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
