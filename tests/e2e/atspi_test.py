#!/usr/bin/python3
"""The program as a screen reader meets it, through AT-SPI itself.

Runs the real KVR305 with Qt's accessibility bridge on, in an X server and a
D-Bus session of the test's own (tests/xvfb.sh and dbus-run-session around this
script), and checks what an assistive technology sees and hears: the tree,
the picture read dot by dot against a screen grab, the press action, the
announcements and the focus going round with Tab.

usage: atspi_test.py PROGRAM
"""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

# The layout: the window where the program puts it (there is no window
# manager), the controls relative to its client area.
WINDOW = (426, 166, 616, 388)
IMAGE = (16, 16, 536, 280)
BUTTON1 = (16, 312, 75, 25)
QUIT = (413, 312, 75, 25)
BUTTON2 = (103, 312, 75, 25)
COLUMNS, ROWS = 128, 64
PITCH, DOT = 4, 3
IMAGE_ON_SCREEN = (WINDOW[0] + IMAGE[0], WINDOW[1] + IMAGE[1])
DESCRIPTION = "A 128 × 64 colour dot-matrix display"
# A few dots, as (column, row): corners, a neighbour, the middle.
SAMPLE_DOTS = [(0, 0), (1, 0), (0, 1), (1, 2), (64, 31), (127, 0), (0, 63), (127, 63)]
TIMEOUT = 20
# Qt gives its buttons the push-button role on every release; the library
# names it: "push button" up to at-spi2-core 2.46 (Debian 12), "button" from
# 2.56 on (Debian 13).
PUSH_BUTTON = Atspi.role_get_name(Atspi.Role.PUSH_BUTTON)

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def on_screen(control):
    return (WINDOW[0] + control[0], WINDOW[1] + control[1], control[2], control[3])


# ---- events ---------------------------------------------------------------

events = []
# What wait_for asks after every event.
asking = {"now": None}




def record(event):
    try:
        source = (event.source.getRoleName(), event.source.name)
    except Exception:  # an object gone by the time it is looked at
        source = (None, None)
    events.append((event.type, event.detail1, source, event.source, event.any_data))
    if asking["now"]:
        asking["now"]()


def wait_for(condition, what, seconds=TIMEOUT):
    """Runs AT-SPI's event loop until condition() holds, asking after every
    event and every tenth of a second, for at most that many seconds. Inside
    the loop libatspi keeps what it has read, as a screen reader's does."""
    result = {"value": None}

    def ask(*_):
        try:
            result["value"] = condition()
        except Exception as error:  # not there yet
            result["value"] = None
            result["error"] = error
        if result["value"]:
            pyatspi.Registry.stop()
            return False
        return True

    def give_up():
        pyatspi.Registry.stop()
        return False

    asking["now"] = ask
    sources = [GLib.timeout_add(100, ask), GLib.timeout_add(int(seconds * 1000), give_up), GLib.idle_add(ask)]
    pyatspi.Registry.start()
    asking["now"] = None
    for source in sources:
        if GLib.MainContext.default().find_source_by_id(source):
            GLib.source_remove(source)
    if result["value"]:
        check(True, what)
    else:
        check(False, "%s (waited %d s%s)" % (what, seconds,
                                              ", last error: %s" % result["error"] if "error" in result else ""))
    return result["value"]


def announced(words, since):
    """An announcement of those words: Qt 6.8's own, or before it a
    notification beside the picture that shows them."""
    for event_type, detail, (role, name), _, data in events[since:]:
        if (event_type == "object:announcement" and data == words) \
                or (event_type == "object:state-changed:showing" and detail == 1 and role == "notification"
                    and name == words):
            return True
    return False


def event_from(kind, role, name=None, detail1=None, since=0):
    for event_type, detail, (source_role, source_name), source, _ in events[since:]:
        if event_type == kind and source_role == role and (name is None or source_name == name) \
                and (detail1 is None or detail == detail1):
            return source
    return None


# ---- the screen -----------------------------------------------------------

def grab_picture():
    """The image area on screen, as rows of (red, green, blue)."""
    x, y = IMAGE_ON_SCREEN
    raw = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (IMAGE[2], IMAGE[3], x, y),
                          "+repage", "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    width = IMAGE[2]
    return [[tuple(raw[3 * (row * width + column):3 * (row * width + column) + 3]) for column in range(width)]
            for row in range(IMAGE[3])]


def dot_colour(picture, column, row):
    return picture[row * PITCH][column * PITCH]


def colour_words(rgb):
    return "Red %d, green %d, blue %d" % rgb


def red_stepped(picture):
    """The picture after one press of Button2: every dot's red up by 5, or
    to 0 above 250; the lines and margins stay as they were."""
    stepped = []
    for y, line in enumerate(picture):
        new_line = []
        for x, (red, green, blue) in enumerate(line):
            on_dot = x < COLUMNS * PITCH and y < ROWS * PITCH and x % PITCH < DOT and y % PITCH < DOT
            if on_dot:
                red = 0 if red > 250 else red + 5
            new_line.append((red, green, blue))
        stepped.append(new_line)
    return stepped


def shows_dots(picture):
    return any(dot_colour(picture, column, row) != (255, 255, 255) for column, row in SAMPLE_DOTS)


def first_difference(shown, expected):
    for y, (shown_line, expected_line) in enumerate(zip(shown, expected)):
        for x, (a, b) in enumerate(zip(shown_line, expected_line)):
            if a != b:
                return "pixel (%d, %d) is %s, expected %s" % (x, y, a, b)
    return None


# ---- the accessible tree --------------------------------------------------

def extents(accessible, coordinates):
    box = accessible.queryComponent().getExtents(coordinates)
    return (box.x, box.y, box.width, box.height)


def describe(accessible, depth=0, lines=None):
    """The tree as AT-SPI shows it; of the picture's children only the first."""
    lines = [] if lines is None else lines
    states = accessible.getState()
    line = "%s%s %r" % ("  " * depth, accessible.getRoleName(), accessible.name)
    if accessible.description:
        line += " %r" % accessible.description
    if "Component" in pyatspi.listInterfaces(accessible):
        line += " at %s" % (extents(accessible, pyatspi.DESKTOP_COORDS),)
    if states.contains(pyatspi.STATE_FOCUSABLE):
        line += " focusable"
    if "Table" in pyatspi.listInterfaces(accessible):
        table = accessible.queryTable()
        line += " table %d x %d, %d children" % (table.nRows, table.nColumns, accessible.childCount)
    lines.append(line)
    children = [accessible.getChildAtIndex(0)] if "Table" in pyatspi.listInterfaces(accessible) \
        else list(accessible)
    for child in children:
        describe(child, depth + 1, lines)
    if "Table" in pyatspi.listInterfaces(accessible):
        lines.append("%s... %d children more" % ("  " * (depth + 1), accessible.childCount - 1))
    return lines


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.name == "KVR305" and application.childCount > 0:
            return application
    return None


def press(accessible, action_name="Press"):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        check(False, "%s offers the action %r: it has no actions" % (accessible.name, action_name))
        return
    names = [action.getName(index) for index in range(action.nActions)]
    if not check(action_name in names, "%s offers the action %r (%s)" % (accessible.name, action_name, names)):
        return
    action.doAction(names.index(action_name))


def main():
    program_path = sys.argv[1]
    started = time.monotonic()

    # The accessibility bus of this private session, before the program asks.
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                      GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None)

    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([program_path], env=environment)
    try:
        pyatspi.Registry.registerEventListener(record, "object:", "focus:", "window:")
        # A first start on a fresh, busy machine (fonts to cache, the
        # accessibility bus just started) has taken longer than 20 s.
        application = wait_for(find_application, "KVR305 appears on the accessibility bus", seconds=60)
        if not application:
            return 1
        window = application.getChildAtIndex(0)
        image, button1, quit_button, button2 = (window.getChildAtIndex(index) for index in range(4))

        print("\nThe accessible tree:\n" + "\n".join(describe(application)) + "\n", flush=True)

        # Role, name, extents on the screen, place in the window, focusable.
        # (Qt 6.4's bridge gives a window-relative box the right corner but
        # the size from the screen's origin, so only the corner is checked.)
        expected_tree = [
            (window, "frame", "KVR305f1", WINDOW, (0, 0), False),
            (image, "table", "Dot-matrix display", on_screen(IMAGE), IMAGE[:2], True),
            (button1, PUSH_BUTTON, "Button1", on_screen(BUTTON1), BUTTON1[:2], True),
            (quit_button, PUSH_BUTTON, "Quit", on_screen(QUIT), QUIT[:2], True),
            (button2, PUSH_BUTTON, "Button2", on_screen(BUTTON2), BUTTON2[:2], True),
        ]
        for accessible, *wanted in expected_tree:
            seen = [accessible.getRoleName(), accessible.name, extents(accessible, pyatspi.DESKTOP_COORDS),
                    extents(accessible, pyatspi.WINDOW_COORDS)[:2],
                    accessible.getState().contains(pyatspi.STATE_FOCUSABLE)]
            check(seen == wanted, "%s: %s" % (wanted[1], seen) if seen == wanted
                  else "%s: %s, expected %s" % (wanted[1], seen, wanted))
        check(image.description == DESCRIPTION, "the picture is described: %r" % image.description)

        # Tab goes round the buttons only, from the first one.
        window_id = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.pid),
                                    "--name", "^KVR305f1$"], check=True, capture_output=True,
                                   text=True).stdout.split()[0]
        mark = len(events)
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True)
        wait_for(lambda: event_from("focus:", PUSH_BUTTON, "Button1", since=mark), "focusing the window focuses Button1")
        focus_order = ["Button1"]
        for expected in ["Quit", "Button2", "Button1"]:
            mark = len(events)
            subprocess.run(["xdotool", "key", "--window", window_id, "Tab"], check=True)
            if wait_for(lambda: event_from("focus:", PUSH_BUTTON, since=mark), "Tab sends a focus event"):
                focus_order.append(event_from("focus:", PUSH_BUTTON, since=mark).name)
        check(focus_order == ["Button1", "Quit", "Button2", "Button1"], "focus events with Tab: %s" % focus_order)

        # The picture, dot by dot, against the screen.
        table = image.queryTable()
        check((table.nRows, table.nColumns) == (ROWS, COLUMNS),
              "the picture is a table of %d rows x %d columns" % (table.nRows, table.nColumns))
        # Walking the children meets each row once, in words, on its strip.
        rows = [image.getChildAtIndex(row) for row in range(ROWS)]
        seen = [(row.getRoleName(), row.name, extents(row, pyatspi.DESKTOP_COORDS)) for row in rows]
        wanted = [("label", "Row %d, columns 0 to %d" % (row, COLUMNS - 1),
                   (IMAGE_ON_SCREEN[0], IMAGE_ON_SCREEN[1] + PITCH * row, PITCH * COLUMNS - 1, DOT))
                  for row in range(ROWS)]
        check(seen == wanted and image.childCount <= ROWS + 1,
              "the picture's %d children begin with its rows: %s ... %s" % (image.childCount, seen[0], seen[-1]))
        picture = wait_for(lambda: (lambda grab: grab if shows_dots(grab) else None)(grab_picture()),
                           "the picture appears on screen")
        for column, row in SAMPLE_DOTS:
            cell = table.getAccessibleAt(row, column)
            x, y = IMAGE_ON_SCREEN[0] + PITCH * column, IMAGE_ON_SCREEN[1] + PITCH * row
            found = image.queryComponent().getAccessibleAtPoint(x + 1, y + 2, pyatspi.DESKTOP_COORDS)
            seen = (cell.getRoleName(), cell.name, cell.description, extents(cell, pyatspi.DESKTOP_COORDS),
                    found is not None and found.getIndexInParent() == cell.getIndexInParent(),
                    table.getRowAtIndex(cell.getIndexInParent()), table.getColumnAtIndex(cell.getIndexInParent()))
            wanted = ("table cell", colour_words(dot_colour(picture, column, row)),
                      "Column %d, row %d" % (column, row), (x, y, DOT, DOT), True, row, column)
            check(seen == wanted, "cell (%d, %d): %s%s" % (column, row, seen, "" if seen == wanted
                                                            else ", expected %s" % (wanted,)))
        # Between the dots there is the picture itself, and nothing beside it.
        for x, y in [(3, 0), (0, 3), (520, 10), (10, 270)]:
            found = window.queryComponent().getAccessibleAtPoint(IMAGE_ON_SCREEN[0] + x, IMAGE_ON_SCREEN[1] + y,
                                                                 pyatspi.DESKTOP_COORDS)
            check(found is not None and found.getRoleName() == "table",
                  "at (%d, %d) of the picture no cell but the picture: %s"
                  % (x, y, found.getRoleName() if found else None))

        # The pane key takes the keyboard into the picture: the cursor's cell
        # has the focus, and each move tells the next dot by a focus event on
        # its cell.
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True)
        for key, (column, row) in [("F6", (0, 0)), ("Right", (1, 0)), ("Down", (1, 1))]:
            mark = len(events)
            subprocess.run(["xdotool", "key", "--window", window_id, key], check=True)
            words = colour_words(dot_colour(picture, column, row))
            sentence = "%s, column %d, row %d" % (words, column, row)

            def told():
                for event_type, _, (role, name), _, data in events[mark:]:
                    if event_type == "object:state-changed:focused" and role == "table cell" and name == words:
                        return True
                return False
            wait_for(told, "%s: dot (%d, %d) told, %r" % (key, column, row, sentence))
            cell = table.getAccessibleAt(row, column)
            check(cell.getState().contains(pyatspi.STATE_FOCUSED) and cell.description == "Column %d, row %d"
                  % (column, row), "the cursor's cell says it has the focus and where it is: %r" % cell.description)
        mark = len(events)
        subprocess.run(["xdotool", "key", "--window", window_id, "F6"], check=True)
        wait_for(lambda: event_from("focus:", PUSH_BUTTON, "Button1", since=mark), "F6 gives the focus back to Button1")

        # A row's press, which a screen reader's review asks for where it
        # has no text to click, is a click on the row's middle: the keyboard
        # goes to that dot, and Escape brings it back.
        column, row = (COLUMNS - 1) // 2, ROWS - 1
        mark = len(events)
        press(rows[row])
        middle = colour_words(dot_colour(picture, column, row))
        wait_for(lambda: event_from("object:state-changed:focused", "table cell", middle, 1, since=mark),
                 "a row's press focuses its middle dot (%d, %d), %r" % (column, row, middle))
        check(table.getAccessibleAt(row, column).getState().contains(pyatspi.STATE_FOCUSED),
              "after a row's press the cell (%d, %d) has the focus" % (column, row))
        mark = len(events)
        subprocess.run(["xdotool", "key", "--window", window_id, "Escape"], check=True)
        wait_for(lambda: event_from("focus:", PUSH_BUTTON, "Button1", since=mark), "Escape gives the focus back to Button1")

        # The dot inspector's tip is announced as it appears.
        column, row = 1, 2
        mark = len(events)
        subprocess.run(["xdotool", "mousemove", str(IMAGE_ON_SCREEN[0] + PITCH * column + 1),
                        str(IMAGE_ON_SCREEN[1] + PITCH * row + 1)], check=True)
        tip_words = "Column %d, row %d\n%s" % (column, row, colour_words(dot_colour(picture, column, row)))
        wait_for(lambda: event_from("object:state-changed:showing", "tool tip", tip_words, 1, since=mark),
                 "the tip %r is announced as showing" % tip_words)
        mark = len(events)
        subprocess.run(["xdotool", "mousemove", "10", "10"], check=True)
        wait_for(lambda: event_from("object:state-changed:showing", "tool tip", detail1=0, since=mark),
                 "the tip hides when the mouse leaves")

        # Button2 pressed through AT-SPI: the picture changes as a click
        # changes it, the change is announced, and a cell read before follows.
        first_cell = table.getAccessibleAt(0, 0)
        for pressed, how in [(button2, "through AT-SPI"), (None, "with the mouse")]:
            expected = red_stepped(picture)
            wanted_name = colour_words(dot_colour(expected, 0, 0))
            # Read inside the event loop, where libatspi keeps the name.
            wait_for(lambda: first_cell.name == colour_words(dot_colour(picture, 0, 0)),
                     "the first cell is read before the press")
            mark = len(events)
            if pressed:
                press(pressed)
            else:
                x, y, width, height = on_screen(BUTTON2)
                subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"],
                               check=True)
            wait_for(lambda: announced("Red raised by 5", mark) and image.description == DESCRIPTION,
                     "Button2 %s announces 'Red raised by 5'; the description keeps the size" % how)
            if not wait_for(lambda: (lambda grab: grab if grab == expected else None)(grab_picture()),
                            "Button2 %s raises every red by 5 on screen" % how, seconds=10):
                print("      " + str(first_difference(grab_picture(), expected)))
            wait_for(lambda: first_cell.name == wanted_name, "the first cell's name follows (%r)" % wanted_name)
            picture = grab_picture()

        # Button1 through AT-SPI: the gradient, announced.
        mark = len(events)
        press(button1)
        wait_for(lambda: announced("Gradient fill", mark), "Button1 through AT-SPI announces the gradient fill")

        def shows_gradient():
            grab = grab_picture()
            return all(dot_colour(grab, column, row)[:2] == (2 * column, 4 * row) for column, row in SAMPLE_DOTS)
        if wait_for(shows_gradient, "the gradient on screen", seconds=10):
            picture = grab_picture()
            for column, row in SAMPLE_DOTS:
                cell = table.getAccessibleAt(row, column)
                check(cell.name == colour_words(dot_colour(picture, column, row)),
                      "after the gradient, cell (%d, %d): %r" % (column, row, cell.name))

        # Quit through AT-SPI ends the program.
        press(quit_button)
        try:
            status = program.wait(timeout=TIMEOUT)
            check(status == 0, "Quit through AT-SPI ends the program (status %d)" % status)
        except subprocess.TimeoutExpired:
            check(False, "Quit through AT-SPI ends the program")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()

    print("\n%d failure(s); %.1f s" % (len(failures), time.monotonic() - started), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
