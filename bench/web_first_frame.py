"""The page's first frame after navigation against the native program's
first frame, alternating in one run:

    tests/xvfb.sh /usr/bin/python3 bench/web_first_frame.py BUILD_DIR PAGE [RUNS]

The native figure is bench/first_frame's: from starting BUILD_DIR's
app/KVR305 to the X screen showing its start-up picture. The page's is
from the start of its navigation (performance.timeOrigin) in Debian's
headless Chromium, one browser for every run, to the second animation
frame after the page first drew the picture into its canvas: by then the
frame holding the picture has been made (and, for the record, when the
picture was put into the canvas). Medians of RUNS (15) each. A
benchmark, no test: timings are printed, not judged."""

import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402

# Set before the page's own script runs, in every document the tab opens.
WATCH = """
new MutationObserver(function (changes, observer) {
    if (!document.body || !document.body.dataset.painted)
        return;
    observer.disconnect();
    window.kvr305Drawn = performance.now();
    requestAnimationFrame(function () {
        requestAnimationFrame(function () { window.kvr305FirstFrame = performance.now(); });
    });
}).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-painted'] });
"""


def native_milliseconds(build_dir):
    output = subprocess.run([os.path.join(build_dir, "bench", "first_frame"), os.path.join(build_dir, "app", "KVR305")],
                            check=True, capture_output=True, text=True).stdout
    return float(output.split()[0])


def page_milliseconds(browser, url):
    browser.evaluate("window.kvr305FirstFrame = undefined")
    browser.open(url)
    frame = browsers.wait_until(lambda: browser.evaluate("window.kvr305FirstFrame"), "the page's first frame")
    return frame, browser.evaluate("window.kvr305Drawn")


def main():
    build_dir, page = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    url = "file://" + os.path.abspath(page)
    browser = browsers.Chromium(1.0)
    native, web, drawn = [], [], []
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", session=True, source=WATCH)
        # Once unmeasured each, as a user's second start finds the files cached.
        native_milliseconds(build_dir)
        page_milliseconds(browser, url)
        for _ in range(runs):
            native.append(native_milliseconds(build_dir))
            frame, drawn_at = page_milliseconds(browser, url)
            web.append(frame)
            drawn.append(drawn_at)
    finally:
        browser.close()
    native_median, web_median = statistics.median(native), statistics.median(web)
    print("native first frame   %7.1f ms (median of %d; %.1f to %.1f)" % (native_median, runs, min(native), max(native)))
    print("page's first frame   %7.1f ms (median of %d; %.1f to %.1f)" % (web_median, runs, min(web), max(web)))
    print("  of which drawn at  %7.1f ms (median)" % statistics.median(drawn))
    print("ratio page / native: %.2f" % (web_median / native_median))


if __name__ == "__main__":
    sys.exit(main())
