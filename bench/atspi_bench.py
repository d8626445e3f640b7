#!/usr/bin/python3
"""The picture's cells read through AT-SPI, as a screen reader reads them:

    tests/xvfb.sh --screen 1920x1200x24 dbus-run-session -- bench/atspi_bench.py PROGRAM [ROUNDS]

Each round asks the table for every cell by row and column and each cell for
its name (8,192 cells, two calls each), and then one row of 128; a cell made
once is kept by the program, so the first round, which makes them, is shown
apart from the median of the others. A press in between makes the program
drop the cells it kept, and the first round after it is shown too. Beside
them, the same number of calls that ask the table for its own name, a
constant the program answers at once: the round trip through the bus and
Qt's bridge, which the cells cannot beat, and their ratio to it; and as
many that ask the desktop for its name, which the accessibility registry (a
small C server, no Qt) answers at once: the round trip through the client's
library and the bus alone, which no program can beat. A benchmark, no test:
timings are printed, not judged."""

import os
import statistics
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402,F401

import pyatspi  # noqa: E402

ROWS, COLUMNS = 64, 128


def find_table():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.name == "KVR305" and application.childCount > 0:
            window = application.getChildAtIndex(0)
            for child in window:
                if child is not None and child.getRoleName() == "table":
                    return child, window
    return None, None


def read_cells(table, rows):
    interface = table.queryTable()
    started = time.perf_counter()
    names = [interface.getAccessibleAt(row, column).name for row in rows for column in range(COLUMNS)]
    seconds = time.perf_counter() - started
    if len(names) != len(rows) * COLUMNS or not all(name.startswith("Red ") for name in names):
        raise SystemExit("the cells' names are not colours: %r" % names[:3])
    return seconds


def read_names(accessible, count, expected):
    started = time.perf_counter()
    names = [accessible.name for _ in range(count)]
    seconds = time.perf_counter() - started
    if set(names) != {expected}:
        raise SystemExit("the name asked for is not %r: %r" % (expected, names[:3]))
    return seconds


def press_button2(window):
    for child in window:
        if child is not None and child.name == "Button2":
            child.queryAction().doAction(0)
            return
    raise SystemExit("no Button2")


def main():
    program_path = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    program = subprocess.Popen([program_path], env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                                        QT_QPA_PLATFORM="xcb"))
    try:
        deadline = time.monotonic() + 60
        table, window = find_table()
        while table is None and time.monotonic() < deadline:
            time.sleep(0.2)
            table, window = find_table()
        if table is None:
            raise SystemExit("no table on the accessibility bus")
        all_rows = range(ROWS)
        row_first = read_cells(table, [ROWS - 1])
        rows = [read_cells(table, [ROWS - 1]) for _ in range(rounds)]
        first = read_cells(table, all_rows)
        desktop = pyatspi.Registry.getDesktop(0)
        again = []
        floors = []
        bus_floors = []
        for _ in range(rounds):
            again.append(read_cells(table, all_rows))
            floors.append(read_names(table, 2 * ROWS * COLUMNS, "Dot-matrix display"))
            bus_floors.append(read_names(desktop, 2 * ROWS * COLUMNS, desktop.name))
        press_button2(window)
        time.sleep(1)
        after_press = read_cells(table, all_rows)
        print("all %d cells' names: first %.2f s, then median %.2f s of %d (%.2f-%.2f); after a press %.2f s"
              % (ROWS * COLUMNS, first, statistics.median(again), rounds, min(again), max(again), after_press))
        print("as many calls for the table's own name: median %.2f s (%.2f-%.2f); the cells take %.2f times that"
              % (statistics.median(floors), min(floors), max(floors), statistics.median(again) / statistics.median(floors)))
        print("as many calls for the desktop's name, answered by the registry: median %.2f s (%.2f-%.2f);"
              " the cells take %.2f times that"
              % (statistics.median(bus_floors), min(bus_floors), max(bus_floors),
                 statistics.median(again) / statistics.median(bus_floors)))
        print("one row's %d names: median %.1f ms of %d (%.1f-%.1f); its first round %.1f ms"
              % (COLUMNS, statistics.median(rows) * 1e3, rounds, min(rows) * 1e3, max(rows) * 1e3, row_first * 1e3))
    finally:
        program.terminate()
        program.wait()


if __name__ == "__main__":
    main()
