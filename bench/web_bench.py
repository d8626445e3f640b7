"""Red step and redraw in the page against the native core, in one run:

    web_bench.py NATIVE_DISPLAY_BENCH PAGE

The page's figure is the median over rounds of 200 presses' red step and
redraw in WebAssembly (Button2Click), in Debian's headless Chromium, and the
same with the canvas updated too; the native one is display_bench's
BM_RedStepAndDrawAll. A benchmark, no test: timings are printed, not judged."""

import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402

PRESSES = 200
ROUNDS = 15


def native_microseconds(display_bench):
    output = subprocess.run([display_bench, "--benchmark_filter=^BM_RedStepAndDrawAll$",
                             "--benchmark_repetitions=10", "--benchmark_report_aggregates_only=true",
                             "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    for run in json.loads(output)["benchmarks"]:
        if run.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[run["time_unit"]]
            return run["real_time"] * scale
    raise SystemExit("no median from display_bench")


def page_microseconds(browser, with_canvas):
    press = "document.getElementById('Button2').click()" if with_canvas else "_Button2Click()"
    times = browser.evaluate(
        "(() => { const times = []; for (let r = 0; r < %d; ++r) { const start = performance.now();"
        " for (let i = 0; i < %d; ++i) %s; times.push((performance.now() - start) * 1000 / %d); }"
        " return times; })()" % (ROUNDS, PRESSES, press, PRESSES))
    return statistics.median(times)


def main():
    display_bench, page = sys.argv[1], sys.argv[2]
    browser = browsers.Chromium(1.0)
    try:
        browser.open("file://" + os.path.abspath(page))
        browsers.wait_until(lambda: browser.evaluate("document.body && document.body.dataset.painted"),
                            "the first picture")
        page_core = page_microseconds(browser, False)
        native = native_microseconds(display_bench)
        page_core_again = page_microseconds(browser, False)
        page_press = page_microseconds(browser, True)
    finally:
        browser.close()
    page_core = min(page_core, page_core_again)
    print("native red step + redraw: %.1f us" % native)
    print("page red step + redraw (WebAssembly): %.1f us, %.2f x native" % (page_core, page_core / native))
    print("page press with the canvas updated: %.1f us, %.2f x native" % (page_press, page_press / native))


if __name__ == "__main__":
    main()
