#!/usr/bin/python3
"""How soon the page of the browser build (SITE) is ready and shows its
title, served from this machine, and what a page waiting for the player
costs the browser: the page is loaded in headless chromium and started; once the
game waits for input at its title, the page's main-thread time (script,
layout, tasks) is read over SECONDS seconds from chromium's performance
metrics and printed as a share of the wall-clock time, with the number of
times the game's loop woke meanwhile.

    bench/web_idle.py --site build-web/site [--seconds 10]
"""
import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import test_browser as page  # noqa: E402


def metrics(browser):
    return {m["name"]: m["value"] for m in browser.call("Performance.getMetrics")["metrics"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    server = page.serve(args.site)
    browser = page.Browser(page.find_chromium(), tempfile.mkdtemp(prefix="velmora-web-bench-"))
    try:
        browser.open_page()
        browser.call("Performance.enable")
        loading = time.monotonic()
        browser.load("Page.navigate", {"url": "http://127.0.0.1:%d/index.html" % server.server_address[1]})
        browser.evaluate("velmoraTest.body('state', 'ready')")
        ready = time.monotonic()
        browser.click(400, 300)
        browser.evaluate("velmoraTest.body('waiting', 'input')")
        title = time.monotonic()
        print("loaded and ready for the click: %.2f s; from the click to the title waiting for input: %.2f s"
              % (ready - loading, title - ready))
        waits = browser.evaluate("Module.velmoraWaits")
        before, start = metrics(browser), time.monotonic()
        time.sleep(args.seconds)
        after, wall = metrics(browser), time.monotonic() - start
        print("the game's waits meanwhile: %d" % (browser.evaluate("Module.velmoraWaits") - waits))
        for name in ("TaskDuration", "ScriptDuration", "LayoutDuration", "RecalcStyleDuration"):
            spent = after[name] - before[name]
            print("%-20s %8.1f ms in %.1f s: %5.2f %%" % (name, spent * 1000, wall, 100 * spent / wall))
    finally:
        browser.close()
        server.shutdown()


if __name__ == "__main__":
    main()
