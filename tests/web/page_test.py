"""The page in a real browser, seen through its screenshots and driven with
its mouse and keyboard, against the reference's colours:

    page_test.py BROWSER RATIO ZOOM PAGE REFERENCE_COLOURS [SCREENSHOT_DIR]

BROWSER is chromium or firefox; RATIO the screen's device pixel ratio,
ZOOM the browser's zoom (1 for 100 %). Every dot of the picture must be
the same whole number of device pixels, every line too, every colour
exact, all 128 columns and 64 rows shown. PAGE is index.html's path or an
http:// address where a server has it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402

WHITE = (255, 255, 255)
COLUMNS, ROWS = 128, 64
# The window's layout (shell/formlayout.h), in CSS pixels of the page.
PLACES = {"imgIm": (16, 16, 536, 280), "Button1": (16, 312, 75, 25), "buQuit": (413, 312, 75, 25),
          "Button2": (103, 312, 75, 25)}


class Failures:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, condition, what):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED: " + what, flush=True)
        return condition


def reference_colours(path):
    """{presses: {(column, row): (red, green, blue)}} from reference_colours."""
    colours = {}
    with open(path) as lines:
        for line in lines:
            presses, column, row, red, green, blue = map(int, line.split())
            colours.setdefault(presses, {})[(column, row)] = (red, green, blue)
    return colours


def picture_box(browser):
    """The canvas: its corner in CSS pixels and its backing store's size."""
    return browser.evaluate(
        "(() => { const c = document.getElementById('picture'); const r = c.getBoundingClientRect();"
        " return [r.left, r.top, c.width, c.height, window.devicePixelRatio]; })()")


def find_origin(shot, guess_x, guess_y, first):
    """The device pixel where the first dot starts, near where layout put it."""
    for y in range(max(guess_y - 2, 1), guess_y + 3):
        for x in range(max(guess_x - 2, 1), guess_x + 3):
            if (shot.pixel(x, y) == first and shot.pixel(x - 1, y) != first
                    and shot.pixel(x, y - 1) != first):
                return x, y
    return None


def measure_lattice(shot, origin, cells):
    """Pitch and dot size as the screenshot shows them, from the first row."""
    x0, y0 = origin
    dot = 0
    while shot.pixel(x0 + dot, y0) == cells[(0, 0)]:
        dot += 1
    pitch = dot
    while shot.pixel(x0 + pitch, y0) == WHITE:
        pitch += 1
    return pitch, dot


def expected_rows(cells, pitch, dot, width, height, channels, red_green_only=False):
    """Every device row of the picture as bytes, the lattice at that pitch."""
    white = bytes(WHITE) + (b"\xff" if channels == 4 else b"")

    def pixel(colour):
        return bytes(colour) + (b"\xff" if channels == 4 else b"")

    line = pitch - dot
    rows = []
    blank = white * width
    for cy in range(ROWS):
        row = b"".join(pixel(cells[(cx, cy)]) * dot + white * line for cx in range(COLUMNS))
        row = row[:-line * channels]
        row = (row + white * width)[:width * channels]
        rows.extend([row] * dot + [blank] * line)
    rows = rows[:-line]
    rows += [blank] * height
    return rows[:height]


def check_picture(result, browser, shot, cells, what, lattice=None):
    """The whole canvas, pixel by pixel; returns the lattice it found. Given
    the lattice, only red and green are compared, where blue is unknown."""
    left, top, width, height, ratio = picture_box(browser)
    ignore_blue = lattice is not None
    if lattice:
        origin, pitch, dot = lattice
    else:
        origin = find_origin(shot, round(left * ratio), round(top * ratio), cells[(0, 0)])
        if not result.check(origin is not None,
                            "%s: the first dot near (%g, %g)" % (what, left * ratio, top * ratio)):
            return None
        pitch, dot = measure_lattice(shot, origin, cells)
    line = pitch - dot
    result.check(dot >= 1 and line >= 1, "%s: dots %d and lines %d pixels" % (what, dot, line))
    result.check(COLUMNS * pitch - line <= width and ROWS * pitch - line <= height,
                 "%s: the lattice of pitch %d fits the canvas %dx%d" % (what, pitch, width, height))
    # As large as the desktop programs draw it at this ratio, where that fits.
    natural = max(2, round(4 * ratio))
    if COLUMNS * natural - 1 <= width:
        result.check(pitch == natural, "%s: pitch %d at ratio %g, not %d" % (what, pitch, ratio, natural))
    channels = shot.channels
    x0, y0 = origin
    mismatches = []
    if ignore_blue:
        for cy in range(ROWS):
            for cx in range(COLUMNS):
                for y in range(cy * pitch, cy * pitch + pitch):
                    for x in range(cx * pitch, cx * pitch + pitch):
                        if x >= width or y >= height:
                            continue
                        shown = shot.pixel(x0 + x, y0 + y)
                        if x % pitch < dot and y % pitch < dot:
                            if shown[:2] != cells[(cx, cy)][:2]:
                                mismatches.append((x, y, shown))
                        elif shown != WHITE:
                            mismatches.append((x, y, shown))
    else:
        rows = expected_rows(cells, pitch, dot, width, height, channels)
        for y in range(height):
            shown = bytes(shot.rows[y0 + y][x0 * channels:(x0 + width) * channels])
            if shown != rows[y]:
                for x in range(width):
                    if shown[x * channels:x * channels + 3] != rows[y][x * channels:x * channels + 3]:
                        mismatches.append((x, y, tuple(shown[x * channels:x * channels + 3])))
                        break
            if len(mismatches) > 5:
                break
    result.check(not mismatches, "%s: picture differs at (x, y, shown) %s" % (what, mismatches[:5]))
    return origin, pitch, dot


def centre(name):
    left, top, width, height = PLACES[name]
    return left + width / 2, top + height / 2


def focused(browser):
    return browser.evaluate("document.activeElement ? document.activeElement.id : ''")


def ring_shown(shot, lattice, cx, cy):
    """Whether the lines around dot (cx, cy) are drawn over in black."""
    (x0, y0), pitch, dot = lattice
    left, top = x0 + cx * pitch, y0 + cy * pitch
    around = [(left + dot, top), (left, top + dot), (left + dot, top + dot)]
    if cx > 0:
        around.append((left - 1, top))
    if cy > 0:
        around.append((left, top - 1))
    return all(shot.pixel(x, y) == (0, 0, 0) for x, y in around)


def main():
    name, ratio, zoom, page, reference = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], \
        sys.argv[5]
    shots = sys.argv[6] if len(sys.argv) > 6 else None
    colours = reference_colours(reference)
    browser = (browsers.Chromium if name == "chromium" else browsers.Firefox)(ratio, zoom)
    result = Failures()
    label = "%s at ratio %g, zoom %g %%" % (name, ratio, zoom * 100)
    try:
        # The page from a file, or from a server where its address is given.
        browser.open(page if page.startswith("http://") else "file://" + os.path.abspath(page))
        browsers.wait_until(lambda: browser.evaluate("document.body && document.body.dataset.painted"),
                            "the first picture")
        result.check(browser.evaluate("document.title") == "KVR305f1", "the title")
        for control, place in PLACES.items():
            rect = browser.evaluate("(() => { const r = document.getElementById('%s').getBoundingClientRect();"
                                    " return [r.left, r.top, r.width, r.height]; })()" % control)
            # Where the place is no whole number of device pixels, the
            # browser snaps it to one.
            pixel = 1 / browser.evaluate("devicePixelRatio")
            result.check(all(abs(v - p) <= pixel for v, p in zip(rect, place)),
                         "%s at %s, not %s" % (control, place, rect))
        captions = browser.evaluate("['Button1', 'buQuit', 'Button2'].map(id => "
                                    "document.getElementById(id).textContent)")
        result.check(captions == ["Button1", "Quit", "Button2"], "captions %s" % captions)

        shot = browser.screenshot()
        if shots:
            shot.save(os.path.join(shots, "%s-%g-%g.png" % (name, ratio, zoom)))
        lattice = check_picture(result, browser, shot, colours[0], label + ", start-up")

        # The tab order runs Button1, Quit, Button2, and back.
        order = []
        for _ in range(3):
            browser.key("Tab")
            order.append(focused(browser))
        browser.key("Tab", shift=True)
        order.append(focused(browser))
        result.check(order == ["Button1", "buQuit", "Button2", "buQuit"], "tab order %s" % order)

        # A click on Button2, then Space on it: two red steps.
        browser.click(*centre("Button2"))
        check_picture(result, browser, browser.screenshot(), colours[1], label + ", Button2 clicked")
        announced = browser.evaluate("Array.from(document.querySelectorAll('.announcement'), a => a.textContent).join('')")
        result.check(announced == "Red raised by 5", "announced %r" % announced)
        if browser.evaluate("document.hasFocus()"):
            browser.key(" ")
        else:
            # Headless Firefox's window never has the system's focus, and
            # without it a button ignores Space.
            print("Space not pressed: the browser's window has no focus; Button2 clicked instead")
            browser.click(*centre("Button2"))
        check_picture(result, browser, browser.screenshot(), colours[2], label + ", Space on Button2")

        # F6 takes the keyboard into the picture: its cursor, ring and tip.
        browser.key("F6")
        result.check(focused(browser) == "cursorDot", "F6 focuses the picture, not %r" % focused(browser))
        cells = colours[2]
        moves = [(None, False, (0, 0)), ("ArrowRight", False, (1, 0)), ("ArrowRight", False, (2, 0)),
                 ("ArrowDown", False, (2, 1)), ("ArrowLeft", False, (1, 1)), ("ArrowUp", False, (1, 0)),
                 ("ArrowUp", False, (1, 0)), ("End", False, (127, 0)), ("ArrowRight", False, (127, 0)),
                 ("PageDown", False, (127, 8)), ("End", True, (127, 63)), ("PageUp", False, (127, 55)),
                 ("Home", False, (0, 55)), ("Home", True, (0, 0)), ("ArrowDown", False, (0, 1))]
        previous = None
        for key, control, (cx, cy) in moves:
            if key:
                browser.key(key, control=control)
            state = browser.evaluate(
                "(() => { const c = document.getElementById('cursorDot');"
                " return [c.getAttribute('aria-label'), c.getAttribute('aria-colindextext')"
                " + c.getAttribute('aria-rowindextext'), c.getAttribute('aria-colindex'), c.getAttribute('aria-rowindex'),"
                " document.getElementById('cursorRow').getAttribute('aria-rowindex'), c.getAttribute('aria-description'),"
                " document.getElementById('tip').hidden ? '' : document.getElementById('tip').textContent]; })()")
            # The cell that enters the grid is described by its place, the
            # ones the cursor moves to are not.
            expected = ["Red %d, green %d, blue %d" % cells[(cx, cy)], "Column %d, row %d" % (cx, cy), str(cx + 1),
                        str(cy + 1), str(cy + 1), None if key else "Column %d, row %d" % (cx, cy),
                        "Column %d, row %d\nRed %d, green %d, blue %d" % ((cx, cy) + cells[(cx, cy)])]
            result.check(state == expected, "after %s: %s, not %s" % (key, state, expected))
            if lattice and key in (None, "ArrowRight", "ArrowDown") and (cx, cy) != previous:
                shot = browser.screenshot()
                result.check(ring_shown(shot, lattice, cx, cy), "the ring around (%d, %d)" % (cx, cy))
                if previous:
                    result.check(not ring_shown(shot, lattice, *previous), "no ring left at %s" % (previous,))
            previous = (cx, cy)
        # A press with the keyboard in the picture says the cursor's dot too.
        browser.key("Escape")
        result.check(focused(browser) == "Button2", "Escape gives the focus back, to %r" % focused(browser))
        browser.key("F6")
        browser.key("F6", shift=True)
        result.check(focused(browser) == "Button2", "Shift+F6 gives it back, to %r" % focused(browser))

        # The tip over a dot under the mouse.
        if lattice:
            _, pitch, dot = lattice
            device = pitch / (ratio * zoom) if name == "firefox" else pitch / browser.evaluate("devicePixelRatio")
            x = PLACES["imgIm"][0] + (5 + dot / pitch / 2) * device
            y = PLACES["imgIm"][1] + (7 + dot / pitch / 2) * device
            browser.move_mouse(x, y)
            tip = browser.evaluate("document.getElementById('tip').hidden ? '' : "
                                   "document.getElementById('tip').textContent")
            result.check(tip == "Column 5, row 7\nRed %d, green %d, blue %d" % cells[(5, 7)], "mouse tip %r" % tip)

        if browser.accessibility_tree:
            check_accessibility(result, browser, cells)

        # Button1: the gradient's red and green, whatever blue the clock gave.
        browser.click(*centre("Button1"))
        gradient = {(cx, cy): (2 * cx, 4 * cy, 0) for cx in range(COLUMNS) for cy in range(ROWS)}
        before_quit = browser.screenshot()
        if lattice:
            check_picture(result, browser, before_quit, gradient, label + ", Button1 clicked", lattice)

        # Quit: the page closes its window where the browser lets it (Firefox
        # ESR 140 does, for the tab its remote agent opened); elsewhere the
        # window stays, and the page says it ended and takes no more presses.
        try:
            browser.click(*centre("buQuit"))
            ended = browser.evaluate("[document.body.dataset.ended, document.getElementById('ended').hidden, "
                                     "document.getElementById('ended').textContent]")
        except browsers.BrowserError as error:
            if "no such frame" not in str(error):
                raise
            print("Quit closed the browser's window: %s" % error)
            ended = None
        if ended is not None:
            result.check(ended == ["1", False, "KVR305f1 has ended."], "after Quit %s" % ended)
            browser.click(*centre("Button2"))
            browser.key(" ")
            after = browser.screenshot()
            if lattice:
                (x0, y0), _, _ = lattice
                _, _, width, height, _ = picture_box(browser)
                unchanged = all(after.rows[y][x0 * after.channels:(x0 + width) * after.channels]
                                == before_quit.rows[y][x0 * after.channels:(x0 + width) * after.channels]
                                for y in range(y0, y0 + height))
                result.check(unchanged, "no press after Quit")
    finally:
        browser.close()
    print("%s: %d passed, %d failed" % (label, result.passed, result.failed))
    return 1 if result.failed else 0


def check_accessibility(result, browser, cells):
    nodes = browser.accessibility_tree()

    def value(node, key):
        return (node.get(key) or {}).get("value")

    def prop(node, key):
        for p in node.get("properties", []):
            if p["name"] == key:
                return p["value"].get("value")
        return None

    grids = [n for n in nodes if value(n, "role") == "grid"]
    if not result.check(len(grids) == 1, "one grid in the tree, not %d" % len(grids)):
        return
    grid = grids[0]
    result.check(value(grid, "name") == "Dot-matrix display", "the grid's name %r" % value(grid, "name"))
    result.check(value(grid, "description") == "A 128 \u00d7 64 colour dot-matrix display",
                 "the grid's description %r" % value(grid, "description"))
    cells_in_tree = [n for n in nodes if value(n, "role") == "gridcell"]
    # The cursor's cell, first, and the one it had before, which stays
    # until the next move.
    result.check(1 <= len(cells_in_tree) <= 2, "one cell stands for the cursor's dot, one for the dot before, not %d"
                 % len(cells_in_tree))
    if cells_in_tree:
        result.check(value(cells_in_tree[0], "name") == "Red %d, green %d, blue %d" % cells[(0, 1)],
                     "the cell's name %r" % value(cells_in_tree[0], "name"))
    counts = browser.evaluate("(() => { const g = document.getElementById('imgIm');"
                              " return [g.getAttribute('aria-rowcount'), g.getAttribute('aria-colcount')]; })()")
    result.check(counts == ["64", "128"], "rows and columns %s" % counts)
    buttons = [value(n, "name") for n in nodes if value(n, "role") == "button"]
    result.check(buttons == ["Button1", "Quit", "Button2"], "buttons %s" % buttons)
    live = [n for n in nodes if prop(n, "live") == "polite"]
    result.check(len(live) >= 1, "a live region")


if __name__ == "__main__":
    sys.exit(main())
