#!/usr/bin/env python3
"""End-to-end tests of the web page in headless Chromium.

Usage: web_test.py CASE PAGE_FOLDER MAZE_RENDER

The page is served from PAGE_FOLDER (scripts/build-web.sh's output) on a
local port; MAZE_RENDER is the native renderer whose frames the page must
reproduce.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Failure, StaticServer, frame_hash  # noqa: E402

WHITE, RED = (255, 255, 255), (255, 0, 0)

# Seed and tick count for each mode: the maze as seeded, one being built,
# one being walked, and a second maze after the first was walked out.
HASH_CASES = {
    "full": [(42, 0), (42, 700), (7, 2000), (2024, 4000)],
    "preview": [(42, 0), (42, 1000), (7, 1500), (2024, 3500)],
}


def render_hash(maze_render, width, height, seed, ticks, preview):
    command = [maze_render, "--size", "%dx%d" % (width, height), "--seed", str(seed),
               "--ticks", str(ticks), "--hash", "--every", str(max(ticks, 1))]
    if preview:
        command.append("--preview")
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return out.strip().splitlines()[-1]


def check(condition, message, failures):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


def white_box(image):
    """The bounding box of white pixels: left, top, right, bottom; None when
    there is no white pixel."""
    left = top = right = bottom = None
    rgb, width = image.rgb, image.width
    for y in range(image.height):
        row = rgb[3 * y * width:3 * (y + 1) * width]
        xs = [x for x in range(width) if row[3 * x:3 * x + 3] == b"\xff\xff\xff"]
        if xs:
            top = y if top is None else top
            bottom = y
            left = xs[0] if left is None else min(left, xs[0])
            right = xs[-1] if right is None else max(right, xs[-1])
    return None if left is None else (left, top, right, bottom)


def count(image, colour):
    wanted = bytes(colour)
    rgb = image.rgb
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] == wanted)


def check_canvas_is_frame(browser, maze_render, width, height, seed, preview, failures,
                          label):
    """The canvas as painted equals maze-render's frame for the tick it shows."""
    image, tick = browser.canvas()
    if not check(tick != "", label + ": the canvas shows no tick", failures):
        return
    expected = render_hash(maze_render, width, height, seed, int(tick), preview)
    check((image.width, image.height) == (width, height),
          "%s: canvas is %dx%d, not %dx%d" % (label, image.width, image.height, width, height),
          failures)
    got = frame_hash(image)
    check(expected.endswith("fnv " + got),
          "%s: canvas at tick %s hashes to %s; maze-render: %s" % (label, tick, got, expected),
          failures)


def case_hashes(mode, server, maze_render, failures):
    preview = mode == "preview"
    browser = Browser(640, 480)
    try:
        for seed, ticks in HASH_CASES[mode]:
            query = "seed=%d&size=640x480&ticks=%d" % (seed, ticks)
            if preview:
                query += "&preview"
            label = "%s seed %d ticks %d" % (mode, seed, ticks)
            browser.open(server.origin + "/index.html?" + query)
            line = browser.wait_for("document.getElementById('hash').value",
                                    "the hash line (%s)" % label, timeout=120)
            expected = render_hash(maze_render, 640, 480, seed, ticks, preview)
            check(line == expected, "%s: page says '%s', maze-render '%s'" %
                  (label, line, expected), failures)
            check_canvas_is_frame(browser, maze_render, 640, 480, seed, preview, failures, label)
    finally:
        browser.close()


def case_live(server, maze_render, failures):
    """Without ticks= the maze runs on by itself; what the window shows has
    white walls and never a wall walk's red, and the canvas is the engine's
    frame for the tick it shows."""
    browser = Browser(640, 480)
    try:
        browser.set_viewport(640, 480)
        browser.open(server.origin + "/index.html?seed=42&size=640x480")
        browser.wait_for("Number(document.getElementById('maze').dataset.tick) >= 300",
                         "300 ticks")
        shot = browser.screenshot()
        check(count(shot, WHITE) > 1000, "the screenshot shows no white walls", failures)
        check(count(shot, RED) == 0, "the screenshot shows red", failures)
        info = browser.evaluate("document.getElementById('status').textContent")
        check(info == "seed 42 \u00b7 640 \u00d7 480", "info line reads %r" % info, failures)
        check_canvas_is_frame(browser, maze_render, 640, 480, 42, False, failures, "live")
        # The saver's pace, not as fast as it can: at most 200 ticks a second
        # and one batch of 40 more.
        before, start = shown_tick(browser), time.monotonic()
        time.sleep(2)
        after, elapsed = shown_tick(browser), time.monotonic() - start
        check(before < after <= before + 200 * elapsed + 40,
              "%d ticks in %.2f s" % (after - before, elapsed), failures)
    finally:
        browser.close()


def shown_tick(browser):
    return int(browser.evaluate("document.getElementById('maze').dataset.tick"))


def case_hidden_tab(server, maze_render, failures):
    """A tab that was hidden for a while goes on where it was instead of
    running through the ticks it missed."""
    browser = Browser(640, 480)
    try:
        browser.open(server.origin + "/index.html?seed=42&size=640x480")
        browser.wait_for("Number(document.getElementById('maze').dataset.tick) >= 50",
                         "50 ticks")
        page = [t for t in browser.call("Target.getTargets")["targetInfos"]
                if t["type"] == "page"][0]["targetId"]
        other = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        browser.call("Target.activateTarget", {"targetId": other})
        check(browser.evaluate("document.visibilityState") == "hidden",
              "the page is not hidden behind another tab", failures)
        hidden = shown_tick(browser)
        time.sleep(6)  # 1200 ticks' time
        browser.call("Target.activateTarget", {"targetId": page})
        browser.call("Target.closeTarget", {"targetId": other})
        start = time.monotonic()
        browser.wait_for("Number(document.getElementById('maze').dataset.tick) > %d" % hidden,
                         "ticks after the tab is shown again")
        shown, elapsed = shown_tick(browser), time.monotonic() - start
        check(shown - hidden <= 200 * elapsed + 200,
              "%d ticks within %.2f s of showing the tab again" % (shown - hidden, elapsed),
              failures)
        check_canvas_is_frame(browser, maze_render, 640, 480, 42, False, failures, "hidden")
    finally:
        browser.close()


def check_layout(browser, width, height, failures, label):
    """A full-screen maze laid out for this canvas size: centred, at most
    seven tenths of each side (and its closing border line)."""
    image, _ = browser.canvas()
    if not check((image.width, image.height) == (width, height),
                 "%s: canvas is %dx%d, not %dx%d" % (label, image.width, image.height, width,
                                                     height), failures):
        return
    box = white_box(image)
    if not check(box is not None, label + ": no white wall on the canvas", failures):
        return
    left, top, right, bottom = box
    check(right - left <= 7 * width // 10 and bottom - top <= 7 * height // 10,
          "%s: maze %s larger than 7/10 of %dx%d" % (label, box, width, height), failures)
    check(abs((left + right) - (width - 1)) <= 1 and abs((top + bottom) - (height - 1)) <= 1,
          "%s: maze %s not centred in %dx%d" % (label, box, width, height), failures)


def case_resize(server, maze_render, failures):
    """The canvas follows the window in device pixels, and a new size starts
    a new maze laid out for it."""
    browser = Browser(800, 600)
    try:
        browser.set_viewport(800, 600)
        browser.open(server.origin + "/index.html?seed=5")
        ticked = "(c => c.width === %d && c.height === %d && Number(c.dataset.tick) >= 20)" \
                 "(document.getElementById('maze'))"
        browser.wait_for(ticked % (800, 600), "a maze at 800x600")
        check_layout(browser, 800, 600, failures, "800x600")
        # A high-density screen: 500 x 400 CSS pixels at two device pixels each.
        browser.set_viewport(500, 400, scale=2)
        browser.wait_for(ticked % (1000, 800), "a new maze at 1000x800 device pixels")
        check_layout(browser, 1000, 800, failures, "1000x800")
        css = browser.evaluate("(r => [r.width, r.height])"
                               "(document.getElementById('maze').getBoundingClientRect())")
        check(css == [500, 400], "canvas covers %r CSS pixels, not 500x400" % css, failures)
        info = browser.evaluate("document.getElementById('status').textContent")
        check(info == "seed 5 \u00b7 1000 \u00d7 800", "info line reads %r" % info, failures)
    finally:
        browser.close()


def case_requests(server, maze_render, failures):
    """The page asks for its own files and nothing else, its worker included."""
    browser = Browser(640, 480)
    try:
        browser.open(server.origin + "/index.html?seed=42&size=640x480&ticks=50")
        browser.wait_for("document.getElementById('hash').value", "the hash line")
        browser.open(server.origin + "/index.html?seed=42&size=640x480")
        browser.wait_for("Number(document.getElementById('maze').dataset.tick) >= 50",
                         "50 ticks")
        outside = [u for u in browser.requests if not u.startswith(server.origin + "/")]
        check(not outside, "requests outside the page's origin: %s" % outside, failures)
        asked = {u[len(server.origin):].split("?")[0] for u in browser.requests}
        # The worker's own requests must have been seen for the check above
        # to mean anything.
        for name in ("/index.html", "/page.js", "/worker.js", "/maze.js", "/maze.wasm"):
            check(name in asked, "no request for %s was seen (seen: %s)" % (name, sorted(asked)),
                  failures)
            check(name in server.served, "the server never served %s" % name, failures)
    finally:
        browser.close()


def case_full_screen(server, maze_render, failures):
    """The f key and a click switch full screen on and off; the info line is
    hidden in full screen."""
    browser = Browser(640, 480)
    try:
        browser.open(server.origin + "/index.html?seed=42&size=640x480")
        state = ("[!!document.fullscreenElement,"
                 " getComputedStyle(document.getElementById('info')).display]")
        for kind in ("keyDown", "keyUp"):
            browser.page("Input.dispatchKeyEvent",
                         {"type": kind, "key": "f", "code": "KeyF", "windowsVirtualKeyCode": 70,
                          "text": "f" if kind == "keyDown" else ""})
        browser.wait_for("!!document.fullscreenElement", "full screen after the f key")
        check(browser.evaluate(state) == [True, "none"],
              "full screen: %r" % browser.evaluate(state), failures)
        for kind in ("mousePressed", "mouseReleased"):
            browser.page("Input.dispatchMouseEvent", {"type": kind, "x": 100, "y": 100,
                                                      "button": "left", "clickCount": 1})
        browser.wait_for("!document.fullscreenElement", "a window again after a click")
        check(browser.evaluate(state) == [False, "block"],
              "after full screen: %r" % browser.evaluate(state), failures)
    finally:
        browser.close()


def case_big_maze(server, maze_render, failures):
    """Seeding a maze this large takes the engine many seconds; the page
    answers and animates all the while."""
    browser = Browser(640, 480, timeout=30)
    try:
        browser.open(server.origin + "/index.html?seed=42&size=6000x4000")
        info = browser.evaluate("document.getElementById('status').textContent")
        check(info == "seed 42 \u00b7 6000 \u00d7 4000", "info line reads %r" % info, failures)
        # Ten animation frames, which the page only gets while its thread is
        # free.
        elapsed = browser.evaluate(
            "new Promise(done => { let n = 0; const t0 = performance.now();"
            " const f = () => ++n >= 10 ? done(performance.now() - t0) :"
            " requestAnimationFrame(f); requestAnimationFrame(f) })")
        check(elapsed is not None, "no animation frames while the maze is seeded", failures)
        check(browser.evaluate("document.getElementById('maze').width") == 6000,
              "the canvas is not 6000 pixels wide", failures)
    finally:
        browser.close()


BAD_QUERIES = [
    ("seed=-1", "seed wants a number from 0 to 4294967295, not '-1'"),
    ("seed=4294967296", "seed wants a number from 0 to 4294967295, not '4294967296'"),
    ("seed=12abc", "seed wants a number from 0 to 4294967295, not '12abc'"),
    ("size=0x480", "size wants WxH with each side 1 to 32767, not '0x480'"),
    ("size=640x", "size wants WxH with each side 1 to 32767, not '640x'"),
    ("size=32768x10", "size wants WxH with each side 1 to 32767, not '32768x10'"),
    ("size=640*480", "size wants WxH with each side 1 to 32767, not '640*480'"),
    ("ticks=1e3", "ticks wants a number from 0 to 1099511627776, not '1e3'"),
]


def case_bad_query(server, maze_render, failures):
    """A bad query parameter is named in the info line, and no engine starts."""
    browser = Browser(640, 480)
    try:
        for query, message in BAD_QUERIES:
            del server.served[:]
            browser.open(server.origin + "/index.html?" + query)
            text = browser.evaluate("document.getElementById('status').textContent")
            error = browser.evaluate(
                "document.getElementById('info').classList.contains('error')")
            check(text == message and error, "%s: info line %r (error style %s), wanted %r" %
                  (query, text, error, message), failures)
            check("/worker.js" not in server.served, query + ": the engine was started",
                  failures)
        # A tiny canvas holds no maze: it stays black, and the page goes on.
        browser.open(server.origin + "/index.html?seed=1&size=3x2&ticks=20")
        line = browser.wait_for("document.getElementById('hash').value", "the 3x2 hash line")
        expected = render_hash(maze_render, 3, 2, 1, 20, False)
        check(line == expected, "3x2: page says '%s', maze-render '%s'" % (line, expected),
              failures)
    finally:
        browser.close()


def case_out_of_memory(server, maze_render, failures):
    """Images that do not fit in the engine's memory give a message, not a
    crash; a size that fits still runs. The browser's WebAssembly memory is
    limited to 64 MiB here, where two 4000 x 4000 images need 96 MB."""
    browser = Browser(640, 480, flags=["--js-flags=--wasm-max-mem-pages=1024"])
    try:
        browser.open(server.origin + "/index.html?seed=42&size=4000x4000")
        browser.wait_for("document.getElementById('info').classList.contains('error')",
                         "the out-of-memory message")
        text = browser.evaluate("document.getElementById('status').textContent")
        check(text == "no memory for a 4000 x 4000 maze", "message %r" % text, failures)
        browser.open(server.origin + "/index.html?seed=42&size=640x480&ticks=700")
        line = browser.wait_for("document.getElementById('hash').value", "the hash line")
        expected = render_hash(maze_render, 640, 480, 42, 700, False)
        check(line == expected, "640x480: page says '%s', maze-render '%s'" % (line, expected),
              failures)
    finally:
        browser.close()


# Sizes each side allows but the browser's canvas cannot hold (Chromium
# keeps at most 16384 x 16384 pixels in all), and sizes it holds: a long
# thin canvas as wide as any side may be, and a small one.
CANVAS_SIZES = [
    ("16385x16384", False),
    ("20000x20000", False),
    ("32767x32767", False),
    ("32767x64", True),
    ("640x480", True),
]


def worker_targets(browser):
    return [e for e in browser.events if e.get("method") == "Target.attachedToTarget" and
            e["params"]["targetInfo"]["type"] != "page"]


def running_workers(browser):
    return sum(1 for t in browser.call("Target.getTargets")["targetInfos"]
               if t["type"] == "worker")


def case_canvas_limit(server, maze_render, failures):
    """A size the canvas cannot hold is named in the info line, in its error
    style, and no engine starts; a size it holds starts one. A window grown
    past the limit stops the engine that ran."""
    for size, holds in CANVAS_SIZES:
        browser = Browser(640, 480)
        try:
            del server.served[:]
            width, height = (int(n) for n in size.split("x"))
            browser.open(server.origin + "/index.html?seed=1&size=" + size)
            if holds:
                browser.wait_for("document.getElementById('maze').dataset.tick !== undefined",
                                 size + ": a first frame")
            else:
                # The engine, had it started, would have asked for its files
                # and answered by now.
                time.sleep(2)
            text = browser.evaluate("document.getElementById('status').textContent")
            error = browser.evaluate(
                "document.getElementById('info').classList.contains('error')")
            started = "/worker.js" in server.served or bool(worker_targets(browser))
            if holds:
                check(text == "seed 1 \u00b7 %d \u00d7 %d" % (width, height) and not error,
                      "%s: info line %r (error style %s)" % (size, text, error), failures)
                check(started, size + ": the engine did not start", failures)
            else:
                wanted = "this browser cannot draw a canvas of %d x %d pixels" % (width, height)
                check(text == wanted and error, "%s: info line %r (error style %s), wanted %r" %
                      (size, text, error, wanted), failures)
                check(not started, size + ": the engine was started", failures)
        finally:
            browser.close()
    # A window that grows past the limit (17000 x 17000 device pixels) stops
    # the engine that was running.
    browser = Browser(640, 480)
    try:
        browser.set_viewport(640, 480)
        browser.open(server.origin + "/index.html?seed=5")
        browser.wait_for("Number(document.getElementById('maze').dataset.tick) >= 20",
                         "20 ticks")
        check(running_workers(browser) == 1, "no engine before the resize", failures)
        browser.set_viewport(1000, 1000, scale=17)
        wanted = "this browser cannot draw a canvas of 17000 x 17000 pixels"
        browser.wait_for("document.getElementById('status').textContent === %r" % wanted,
                         "the message after the resize")
        check(browser.evaluate("document.getElementById('info').classList.contains('error')"),
              "resized: the message is not in the error style", failures)
        deadline = time.monotonic() + 10
        while running_workers(browser) and time.monotonic() < deadline:
            time.sleep(0.1)
        check(running_workers(browser) == 0, "resized: the engine still runs", failures)
    finally:
        browser.close()


CASES = {
    "hashes_full": lambda *a: case_hashes("full", *a),
    "hashes_preview": lambda *a: case_hashes("preview", *a),
    "live": case_live,
    "hidden_tab": case_hidden_tab,
    "resize": case_resize,
    "full_screen": case_full_screen,
    "big_maze": case_big_maze,
    "requests": case_requests,
    "bad_query": case_bad_query,
    "out_of_memory": case_out_of_memory,
    "canvas_limit": case_canvas_limit,
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print("usage: web_test.py {%s} PAGE_FOLDER MAZE_RENDER" % "|".join(CASES))
        return 2
    case, folder, maze_render = sys.argv[1:]
    if not os.path.exists(os.path.join(folder, "maze.wasm")):
        print("no page in %s (scripts/build-web.sh builds it)" % folder)
        return 1
    server = StaticServer(folder)
    failures = []
    try:
        CASES[case](server, maze_render, failures)
    except Failure as error:
        failures.append(str(error))
        print("FAIL: %s" % error)
    finally:
        server.close()
    if failures:
        print("%d failure(s) in %s" % (len(failures), case))
        return 1
    print("ok: %s" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
