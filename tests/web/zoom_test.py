"""The page open in Chromium while its user changes the browser's zoom with
the keyboard (Ctrl+minus, Ctrl+0, Ctrl+plus, typed with xdotool into a
real window on the test's own X server): after each step every device
pixel of the picture against the reference, as at start-up.

    zoom_test.py PAGE REFERENCE_COLOURS [RATIO]

RATIO is the screen's device pixel ratio, 1 unless given.

Chromium's resize observer misses some of these steps (90 % to 80 %, 125 %
to 150 %); the page must redraw at each all the same."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
import page_test  # noqa: E402

# Each key and the zoom Chromium steps to from the one before.
STEPS = [("ctrl+minus", 0.9), ("ctrl+minus", 0.8), ("ctrl+0", 1.0), ("ctrl+plus", 1.1), ("ctrl+plus", 1.25),
         ("ctrl+plus", 1.5), ("ctrl+minus", 1.25)]


def settled(browser):
    """After two frames: the media queries' changes reported, the observers
    run and the picture drawn."""
    browser.evaluate("new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))")


def main():
    page, reference = sys.argv[1], sys.argv[2]
    ratio = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    colours = page_test.reference_colours(reference)
    browser = browsers.Chromium(ratio, headless=False)
    result = page_test.Failures()
    try:
        browser.open("file://" + os.path.abspath(page))
        browsers.wait_until(lambda: browser.evaluate("document.body && document.body.dataset.painted"),
                            "the first picture")
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "KVR305f1"],
                                check=True, capture_output=True, text=True, timeout=60).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        settled(browser)
        page_test.check_picture(result, browser, browser.screenshot(), colours[0], "at 100 %%, ratio %g" % ratio)
        for key, zoom in STEPS:
            subprocess.run(["xdotool", "key", "--window", window, "--clearmodifiers", key], check=True)
            browsers.wait_until(lambda: abs(browser.evaluate("devicePixelRatio") - zoom * ratio) < 1e-6,
                                "the zoom of %g %% after %s" % (zoom * 100, key))
            settled(browser)
            page_test.check_picture(result, browser, browser.screenshot(), colours[0],
                                    "%s to %g %%" % (key, zoom * 100))
    finally:
        browser.close()
    print("zoom changes in an open page: %d passed, %d failed" % (result.passed, result.failed))
    return 1 if result.failed else 0


if __name__ == "__main__":
    sys.exit(main())
