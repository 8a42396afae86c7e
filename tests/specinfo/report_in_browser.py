#!/usr/bin/env python3
"""The HTML report of specinfo's preview in a real browser.

    report_in_browser.py --specinfo PATH --examples DIR --out DIR [--make-inputs PATH] [--browser chromium]

Writes the preview's CSVs (channels and sums) and HTML report of the example
spectra, opens the report in headless Chromium, driven over the DevTools
protocol on a pipe (standard library only), and checks what a reader sees:
  - no script error; the series on the plot are the CSV's, each with the
    last channel's step closed at the upper end of the last channel;
  - the draw order: the result last, widest and on top of everything else
    (its colour found on the canvas where its value is), the inputs lighter,
    BackAdsComp's current content dashed; the band filled between its edges;
  - the table's numbers: the channels, the total and the regions rounded to
    two digits of their uncertainty (worked out here anew), a region without
    a channel said so; the lines table equal to the sums CSV;
  - the log scale: the axis from the positive data, the band's lower edge
    down to it, and a mark for each channel of the result at or below 0;
  - the units (per channel, per second, per keV), the residual panel
    (result - BackAdsComp now) / sigma against BackAdsComp's own channels,
    zoom, readout, reset, a click on a line's row and the PNG button, whose
    download is kept;
  - a report of 5 channels, whose last channel is drawn;
and saves screenshots in the output folder. With --make-inputs, a report of
65535 channels (the most a result holds): its size, every point plotted,
and the time from navigation start to the first complete draw (printed; it
fails only above a loose limit, for busy machines). Exit code 0 when all
pass, 77 (skipped) when no browser is installed.
"""
import argparse
import base64
import csv
import json
import math
import os
import re
import struct
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Browser:
    """Headless Chromium with the DevTools protocol on file descriptors 3
    (commands in) and 4 (answers and events out), messages ending in NUL."""

    def __init__(self, program, profile):
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()

        def on_start():
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        args = [program, "--headless", "--remote-debugging-pipe", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--user-data-dir=" + profile, "--window-size=1280,1100",
                "--hide-scrollbars", "--allow-file-access-from-files"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        self.process = subprocess.Popen(args + ["about:blank"], preexec_fn=on_start, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands_read)
        os.close(answers_write)
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.session = None

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("no answer from the browser")
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, timeout=30):
        deadline = time.time() + timeout
        for event in self.events:
            if event.get("method") == method:
                return event
        while True:
            event = self._read_message(deadline)
            self.events.append(event)
            if event.get("method") == method:
                return event

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError("evaluating %s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.call("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                             session=False)
        self.session = attached["sessionId"]
        for domain in ("Runtime.enable", "Log.enable", "Page.enable"):
            self.call(domain)
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": 1280, "height": 1100, "deviceScaleFactor": 1, "mobile": False})
        self.call("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": False})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def allow_downloads(self, folder):
        self.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder,
                                                  "eventsEnabled": True}, session=False)

    def errors(self):
        found = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("exception", {}).get("description")
                             or params["exceptionDetails"].get("text"))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                found.append(params["entry"]["text"])
            elif method == "Runtime.consoleAPICalled" and params["type"] == "error":
                found.append(str(params["args"]))
        return found

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, name, ok, detail=""):
        print(("PASS " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + str(detail)))
        if not ok:
            self.failed += 1


def close_to(a, b, relative=1e-9, absolute=0.0):
    return a is not None and b is not None and abs(a - b) <= max(relative * max(abs(a), abs(b)), absolute)


def f32(value):
    """The value as a float32 holds it, as the page receives the exact series."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def shown_pair(value, sigma):
    """A value and its uncertainty written to two significant digits of the
    uncertainty: the reader's rule, worked out here without the program."""
    exponent = math.floor(math.log10(sigma)) - 1
    if round(sigma / 10 ** exponent) >= 100:
        exponent += 1
    decimals = max(0, -exponent)
    rounded = round(value / 10 ** exponent) * 10 ** exponent
    return "%.*f" % (decimals, rounded + 0.0), "%.*f" % (decimals, round(sigma / 10 ** exponent) * 10 ** exponent)


def change_text(change):
    """A change in units of sigma as the reader reads it: to a tenth, signed
    unless it is nothing."""
    return "0.0" if abs(change) < 0.05 else "%+.1f" % change


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def wait_ready(browser, tries=300):
    for _ in range(tries):
        if browser.evaluate("window.specinfoReady === true"):
            return True
        time.sleep(0.05)
    return False


# JavaScript helpers for the checks: the colour of the canvas at a point, and
# whether it is near a colour.
PAGE_HELPERS = """
window.testPixel = (u, x, y) => Array.from(u.ctx.getImageData(Math.round(x), Math.round(y), 1, 1).data);
window.testNear = (p, c, tolerance) => p.every((v, i) => i > 2 || Math.abs(v - c[i]) <= tolerance);
window.testDrawn = () => new Promise(r => setTimeout(r, 60));
window.testMiddle = (u, i) => (u.valToPos(u.data[0][i], 'x', true) + u.valToPos(u.data[0][i + 1], 'x', true)) / 2;
"""
RESULT_COLOUR = [192, 57, 43]


def check_series(browser, checks, rows, n):
    state = browser.evaluate("""(() => {
        const u = window.specinfoPlot;
        return {labels: u.series.map(s => s.label), lengths: u.data.map(a => a.length),
                widths: u.series.map(s => s.width), dashes: u.series.map(s => s.dash || null),
                strokes: u.series.map(s => typeof s.stroke === 'function' ? s.stroke(u, 1) : s.stroke),
                bands: u.bands.map(b => [b.series, b.fill ? String(typeof b.fill === 'function' ? b.fill(u, 0) : b.fill) : null]),
                x: u.data[0], upper: u.data[1], result: u.data[6],
                canvas: document.querySelectorAll('#plot canvas').length,
                texts: JSON.parse(document.getElementById('data').textContent).texts};
    })()""")
    checks.check("the plot is drawn on a canvas", state["canvas"] >= 1)
    names = state["texts"]
    checks.check("7 series: energy, band edges, Back0, BackAdsElem, BackAdsComp and the result last",
                 state["labels"][1:] == [names["band"], names["band"], names["back0"], names["elem"], names["comp"],
                                         names["result"]], state["labels"])
    checks.check("every series has a point per CSV row and one at the end of the last channel (%d)" % (n + 1),
                  state["lengths"] == [n + 1] * 7, state["lengths"])
    xs = [f32(float(r["low_keV"])) for r in rows] + [f32(float(rows[-1]["high_keV"]))]
    checks.check("energies are the CSV's channel boundaries (as float32)",
                 len(state["x"]) == len(xs) and all(close_to(a, b, 2 ** -23) for a, b in zip(state["x"], xs)))
    result = [f32(float(r["result"])) for r in rows]
    checks.check("the result is the CSV's result column, exactly", state["result"] == result + [result[-1]])
    sigma = [float(r["sigma"]) for r in rows]
    checks.check("the band's upper edge is result + sigma",
                 all(close_to(u, r + s, 1e-12, 2e-5 * s) for u, r, s in zip(state["upper"], result, sigma)))
    widths, dashes = state["widths"], state["dashes"]
    checks.check("the result is drawn widest, the others thinner",
                 all(widths[6] > w for w in widths[1:6]), widths)
    checks.check("BackAdsComp's current content is dashed, nothing else", dashes[5] and not any(
        dashes[i] for i in (1, 2, 3, 4, 6)), dashes)
    checks.check("the inputs are drawn lighter (translucent)",
                 all(str(state["strokes"][i]).startswith("rgba") for i in (3, 4)), state["strokes"])
    checks.check("one band, from the upper to the lower edge, filled", len(state["bands"]) == 1 and
                 state["bands"][0][0] == [1, 2] and state["bands"][0][1], state["bands"])


def check_drawing(browser, checks, out, low, high):
    """Zoomed to a few dozen channels, each wide: the result's colour at its
    value in every channel (nothing is drawn over it), and the band's colour
    between the upper edge and the result where the band is tall."""
    found = browser.evaluate("""(async () => {
        const u = window.specinfoPlot, pr = devicePixelRatio, low = %s, high = %s;
        u.setScale('x', {min: low, max: high});
        await testDrawn();
        let channels = 0, onTop = 0, tall = 0, filled = 0, missed = null;
        for (let i = 0; i + 1 < u.data[0].length; i++) {
          if (u.data[0][i] < low || u.data[0][i + 1] > high) continue;
          channels++;
          const x = testMiddle(u, i), y = u.valToPos(u.data[6][i], 'y', true);
          const p = testPixel(u, x, y);
          if (testNear(p, %s, 50) && p[3] > 200) onTop++;
          const yUpper = u.valToPos(u.data[1][i], 'y', true);
          if (y - yUpper >= 10 * pr) {
            tall++;
            const q = testPixel(u, x, y - 5 * pr);
            // The canvas is clear where nothing is drawn: the band is the
            // result's hue, partly transparent.
            if (q[3] > 30 && q[3] < 200 && q[0] - q[1] > 60) filled++;
            else missed = [x, y, yUpper, q];
          }
        }
        return {channels, onTop, tall, filled, missed};
    })()""" % (low, high, RESULT_COLOUR))
    checks.check("the result is on top: its colour where its value is, in %d of %d channels"
                 % (found["onTop"], found["channels"]),
                 found["channels"] > 40 and found["onTop"] >= 0.95 * found["channels"], found)
    if found["tall"]:
        checks.check("the band is filled: its colour between its edge and the result in %d of %d tall channels"
                     % (found["filled"], found["tall"]), found["tall"] > 10 and
                     found["filled"] >= 0.8 * found["tall"], found)
    browser.screenshot(os.path.join(out, "report-zoomed-%g-%g.png" % (low, high)))
    return found["tall"]


def check_table(browser, checks, rows, sums, n, empty_region_text):
    cells = browser.evaluate("""(() => {
        const cells = {};
        document.querySelectorAll('td[data-key]').forEach(td => cells[td.dataset.key] = td.textContent);
        return cells;
    })()""")
    checks.check("table: result channels = CSV rows", int(cells.get("channels", "-1")) == n, cells)
    total = sums[0]
    expected = shown_pair(float(total["result"]), float(total["sigma"]))
    checks.check("table: the total rounded to two digits of its uncertainty %s ± %s" % expected,
                 (cells.get("total"), cells.get("total-sigma")) == (expected[0], "± " + expected[1]), cells)
    checks.check("the sums CSV's total is the sum of the channels' CSV",
                 close_to(float(total["result"]), math.fsum(float(r["result"]) for r in rows), 1e-9))
    region = sums[1]
    in_region = math.fsum(float(r["result"]) for r in rows
                          if 600 <= (float(r["low_keV"]) + float(r["high_keV"])) / 2 <= 700)
    expected = shown_pair(float(region["result"]), float(region["sigma"]))
    checks.check("table: the region 600..700 keV, rounded, of the CSV's channels in it (%.10g)" % in_region,
                 close_to(float(region["result"]), in_region, 1e-9) and
                 (cells.get("region-0"), cells.get("region-0-sigma")) == (expected[0], "± " + expected[1]), cells)
    checks.check("table: a region without a channel says what the text says (%s)" % empty_region_text,
                 cells.get("region-1") == empty_region_text and sums[2]["result"] == "", cells)


def check_lines(browser, checks, sums):
    lines = [row for row in sums if row["kind"] == "line"]
    page = browser.evaluate("""Array.from(document.querySelectorAll('#lines tbody tr')).map(
        tr => Array.from(tr.cells).map(td => td.textContent))""")
    checks.check("the lines table has a row per line of the CSV (%d)" % len(lines), len(page) == len(lines),
                 page)
    differences = []
    for cells, line in zip(page, lines):
        value, sigma = shown_pair(float(line["result"]), float(line["sigma"]))
        low, high = float(line["low_keV"]), float(line["high_keV"])
        expected = [line["name"], "%g" % float(line["energy_keV"]), "%.6g .. %.6g" % (low, high),
                    "%s..%s" % (line["first_channel"], line["last_channel"]), "%s ± %s" % (value, sigma),
                    shown_pair(float(line["back_ads_comp"]), float(line["sigma"]))[0],
                    change_text(float(line["change_sigma"]))]
        if cells != expected:
            differences.append((cells, expected))
    checks.check("the lines table equals the sums CSV, rounded as the reader's rule says", not differences,
                 differences)
    # A click on a row shows its window and two widths either side.
    first = lines[0]
    low, high = float(first["low_keV"]), float(first["high_keV"])
    shown = browser.evaluate("""(async () => {
        document.querySelector('#lines tbody tr').click();
        await testDrawn();
        return [window.specinfoPlot.scales.x.min, window.specinfoPlot.scales.x.max,
                document.querySelector('#lines tbody tr').className];
    })()""")
    width = high - low
    checks.check("a click on a line's row shows its window", close_to(shown[0], low - 2 * width, 1e-6) and
                 close_to(shown[1], high + 2 * width, 1e-6) and shown[2] == "shown", shown)


def check_log(browser, checks, rows, out):
    result = [f32(float(r["result"])) for r in rows]
    sigma = [float(r["sigma"]) for r in rows]
    positives = [v for r in rows for v in (f32(float(r["result"])), float(r["back0_scaled"]),
                                           float(r["back_ads_elem_scaled"])) if v > 0]
    positives += [r + s for r, s in zip(result, sigma) if r + s > 0]
    state = browser.evaluate("""(async () => {
        document.getElementById('log').click();
        await testDrawn();
        window.specinfoReset();
        await testDrawn();
        const u = window.specinfoPlot;
        return {distr: u.scales.y.distr, min: u.scales.y.min, labels: u.series.map(s => s.label),
                marks: u.data.length > 7 ? u.data[7] : null, lower: u.data[2], shown: window.specinfoShown().bottom,
                comp: u.data[5]};
    })()""")
    comp = [v for v in state["comp"] if v is not None]
    bottom = 10 ** math.floor(math.log10(min(positives + comp)))
    negatives = [i for i, v in enumerate(result) if v <= 0]
    marks = [i for i, v in enumerate(state["marks"] or []) if v is not None]
    checks.check("log scale: the y axis starts at the power of 10 below the least positive value (%g)" % bottom,
                 state["distr"] == 3 and close_to(state["min"], bottom, 1e-9), state["min"])
    checks.check("log scale: a mark at the bottom for each channel at or below 0 (%d)" % len(negatives),
                 marks == negatives and all(state["marks"][i] == state["min"] for i in marks), marks[:20])
    checks.check("log scale: the legend counts them", any(str(len(negatives)) in str(label)
                                                           for label in state["labels"][7:]), state["labels"])
    checks.check("log scale: the band's lower edge reaches down to the axis, never vanishes",
                 all(v is not None and v >= state["min"] for v in state["lower"]))
    browser.screenshot(os.path.join(out, "report-log.png"))
    browser.evaluate("document.getElementById('linear').click()")


def check_units(browser, checks, rows, time_t3):
    result = [f32(float(r["result"])) for r in rows]
    found = browser.evaluate("""(async () => {
        const take = () => [window.specinfoPlot.data[6].slice(), window.specinfoPlot.axes[1].label,
                            window.specinfoPlot.data[0].slice()];
        document.getElementById('per-second').click(); await testDrawn(); const second = take();
        document.getElementById('per-kev').click(); await testDrawn(); const kev = take();
        document.getElementById('per-channel').click(); await testDrawn(); const channel = take();
        return {second, kev, channel};
    })()""")
    second, kev, channel = found["second"], found["kev"], found["channel"]
    checks.check("units: counts per second are the result over BackAdsComp's time (%g s)" % time_t3,
                 all(close_to(a, b / time_t3, 1e-12) for a, b in zip(second[0], result)) and
                 second[1] != channel[1], second[1])
    widths = [float(r["high_keV"]) - float(r["low_keV"]) for r in rows]
    checks.check("units: counts per keV are the result over the channel's width",
                 all(close_to(a, b / w, 1e-3) for a, b, w in zip(kev[0], result, widths)) and
                 kev[1] not in (second[1], channel[1]), kev[1])
    checks.check("units: back to counts per channel", channel[0][:-1] == result, channel[1])


def check_residual(browser, checks, rows, comp_rows):
    found = browser.evaluate("""(async () => {
        const u = window.specinfoResidual, main = window.specinfoPlot;
        main.setScale('x', {min: 1000, max: 1200});
        await testDrawn();
        return {values: u.data[1], scale: [u.scales.x.min, u.scales.x.max],
                boxes: [[main.bbox.left, main.bbox.width], [u.bbox.left, u.bbox.width]],
                canvas: document.querySelectorAll('#residual canvas').length};
    })()""")
    expected = [(f32(float(r["result"])) - float(c["content"])) / float(r["sigma"])
                for r, c in zip(rows, comp_rows)]
    got = found["values"][:-1]
    checks.check("residual panel: (result - BackAdsComp now) / sigma per channel, against BackAdsComp's own CSV",
                 found["canvas"] >= 1 and len(got) == len(expected) and
                 all(close_to(a, b, 1e-4, 1e-4) for a, b in zip(got, expected)))
    checks.check("residual panel: follows the plot's zoom", found["scale"] == [1000, 1200], found["scale"])
    checks.check("residual panel: its energies stand under the plot's", found["boxes"][0] == found["boxes"][1],
                 found["boxes"])


def check_png(browser, checks, out):
    downloads = os.path.join(out, "downloads")
    shutil.rmtree(downloads, ignore_errors=True)
    os.makedirs(downloads)
    browser.allow_downloads(downloads)
    size = browser.evaluate("""(() => { const c = window.specinfoPicture();
        document.getElementById('png').click(); return [c.width, c.height]; })()""")
    path = os.path.join(downloads, "report.png")
    for _ in range(100):
        if os.path.exists(path) and not os.path.exists(path + ".crdownload") and os.path.getsize(path) > 0:
            break
        time.sleep(0.1)
    data = open(path, "rb").read() if os.path.exists(path) else b""
    dimensions = struct.unpack(">II", data[16:24]) if data[:8] == b"\x89PNG\r\n\x1a\n" else None
    checks.check("the PNG button saves report.png: a PNG of the plot, residual panel and legend (%s)" % (size,),
                 dimensions == tuple(size), dimensions)
    if data:
        shutil.copy(path, os.path.join(out, "report-saved.png"))


def check_navigation(browser, checks, rows, out):
    box = browser.evaluate("(() => { const r = window.specinfoPlot.over.getBoundingClientRect();"
                           " return [r.left, r.top, r.width, r.height]; })()")
    full = browser.evaluate("[window.specinfoPlot.data[0][0], window.specinfoPlot.data[0].at(-1)]")
    browser.evaluate("window.specinfoReset()")
    x = box[0] + box[2] * 0.2
    y = box[1] + box[3] * 0.5
    browser.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
    for _ in range(4):
        browser.call("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0,
                                                  "deltaY": -120})
    time.sleep(0.3)
    zoomed = browser.evaluate("[window.specinfoPlot.scales.x.min, window.specinfoPlot.scales.x.max]")
    checks.check("wheel zooms in", zoomed[1] - zoomed[0] < 0.5 * (full[1] - full[0]), [zoomed, full])
    readout = browser.evaluate("document.getElementById('readout').textContent")
    checks.check("the cursor readout names the channel, the values with their uncertainty and the change",
                 readout.count("±") == 3 and len(readout.splitlines()) == 6, readout)
    browser.evaluate("document.getElementById('reset').click()")
    reset = browser.evaluate("[window.specinfoPlot.scales.x.min, window.specinfoPlot.scales.x.max]")
    checks.check("reset shows the whole range again", reset == full, [reset, full])
    hint = browser.evaluate("document.getElementById('hint').textContent")
    checks.check("the hint says what a click on the legend does", "legend" in hint or "легенд" in hint, hint)


def check_five_channels(a, browser, checks):
    """A report of 5 channels: the last channel's step is drawn."""
    folder = os.path.join(a.out, "five-channels")
    subprocess.run([a.make_inputs, "quadratic", "5", folder], check=True)
    files = [os.path.join(folder, name) for name in ("BACK0.SPE", "Elements/BACKADS.SPE", "Comp/BACKADS.SPE")]
    report = os.path.join(a.out, "report-five.html")
    rows = list(csv.DictReader(run([a.specinfo, "--preview", "--csv"] + files + ["2"]).splitlines()))
    run([a.specinfo, "--preview", "--html", report] + files + ["2"])
    browser.call("Page.navigate", {"url": "file://" + os.path.abspath(report)})
    time.sleep(0.2)
    checks.check("5 channels: the report's script ran to its end", wait_ready(browser))
    browser.evaluate(PAGE_HELPERS)
    found = browser.evaluate("""(async () => {
        const u = window.specinfoPlot;
        await testDrawn();
        return {x: u.data[0], colours: [0, 1, 2, 3, 4].map(i => testPixel(u, testMiddle(u, i),
                                                                  u.valToPos(u.data[6][i], 'y', true)))};
    })()""")
    checks.check("5 channels: the axis reaches the end of the last channel",
                 len(found["x"]) == 6 and found["x"][-1] == f32(float(rows[-1]["high_keV"])), found["x"])
    checks.check("5 channels: each channel's step is drawn, the last one too",
                 all(abs(p[0] - RESULT_COLOUR[0]) <= 50 and abs(p[1] - RESULT_COLOUR[1]) <= 50 and p[3] > 200
                     for p in found["colours"]), found["colours"])
    browser.screenshot(os.path.join(a.out, "report-five.png"))


def check_large(a, browser, checks):
    """The report of three 65535-channel spectra on their own calibrations."""
    folder = os.path.join(a.out, "large-inputs")
    subprocess.run([a.make_inputs, "quadratic", "65535", folder], check=True)
    files = [os.path.join(folder, name) for name in ("BACK0.SPE", "Elements/BACKADS.SPE", "Comp/BACKADS.SPE")]
    report = os.path.join(a.out, "report-large.html")
    rows = run([a.specinfo, "--preview", "--csv"] + files + ["2"]).count("\n") - 1
    run([a.specinfo, "--preview", "--html", report] + files + ["2"])
    size = os.path.getsize(report)
    print("     large report: %d channels, %.2f MB" % (rows, size / 1e6))
    checks.check("large report: at most 1.5 MB", size <= 1.5e6, size)
    browser.call("Page.navigate", {"url": "file://" + os.path.abspath(report)})
    time.sleep(0.2)
    ready = wait_ready(browser, 600)
    drawn = browser.evaluate("window.specinfoDrawn") if ready else None
    lengths = browser.evaluate("window.specinfoPlot.data.map(a => a.length)") if ready else None
    checks.check("large report: %d points in each of the 7 series" % (rows + 1),
                 rows > 60000 and lengths == [rows + 1] * 7, lengths)
    # uPlot draws once the current task's promises have run: each time is
    # taken up to the next task.
    redraw = browser.evaluate("""(async () => {
        const u = window.specinfoPlot, next = () => new Promise(r => setTimeout(r, 0));
        let draws = 0;
        u.hooks.draw = (u.hooks.draw || []).concat([() => draws++]);
        const t0 = performance.now();
        u.setScale('x', {min: 500, max: 700});
        await next();
        u.setScale('x', {min: u.data[0][0], max: u.data[0][u.data[0].length - 1]});
        await next();
        return draws === 2 ? (performance.now() - t0) / 2 : -draws;
    })()""") if ready else -1
    print("     large report: first complete draw %.0f ms after navigation start (target 1500 ms); one redraw %.0f ms"
          % (drawn or -1, redraw))
    checks.check("large report: drawn within 6 s of navigation start (a loose limit for busy machines)",
                 drawn is not None and 0 < drawn < 6000, drawn)
    checks.check("large report: a zoom redraws within 2 s", 0 < redraw < 2000, redraw)
    checks.check("large report: no script error", not browser.errors(), browser.errors())
    browser.screenshot(os.path.join(a.out, "report-large.png"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--specinfo", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--browser", default="chromium")
    parser.add_argument("--lang", default="ru")
    parser.add_argument("--make-inputs")
    a = parser.parse_args()

    program = shutil.which(a.browser)
    if not program:
        print("SKIP no browser %s" % a.browser)
        return SKIP
    os.makedirs(a.out, exist_ok=True)
    files = [os.path.join(a.examples, name) for name in ("BACK0.SPE", "Elements/BACKADS.SPE", "Comp/BACKADS.SPE")]
    call = ["--lang", a.lang, "--preview", "--region", "600:700", "--region", "10:10.1"] + files + ["3"]
    report = os.path.join(a.out, "report.html")
    rows = list(csv.DictReader(run([a.specinfo, "--csv"] + call).splitlines()))
    sums = list(csv.DictReader(run([a.specinfo, "--csv-sums"] + call).splitlines()))
    text = run([a.specinfo] + call)
    empty_region = re.search(r"^  10 \.\. 10\.1 \S+: (.*)$", text, re.M).group(1)
    comp_rows = list(csv.DictReader(run([a.specinfo, "--csv", files[2]]).splitlines()))
    time_t3 = float(re.search(r"^  acq\. time +(\S+)", run([a.specinfo, "--lang", "en", files[2]]), re.M).group(1))
    run([a.specinfo, "--html", report] + call)
    n = len(rows)

    checks = Checks()
    profile = tempfile.mkdtemp(prefix="specinfo-browser-")
    browser = Browser(program, profile)
    try:
        browser.open("file://" + os.path.abspath(report))
        checks.check("the report's script ran to its end", wait_ready(browser))
        browser.evaluate(PAGE_HELPERS)
        errors = browser.evaluate("window.specinfoErrors")
        checks.check("no script error on the page", not errors and not browser.errors(), errors + browser.errors())
        browser.screenshot(os.path.join(a.out, "report.png"))
        check_series(browser, checks, rows, n)
        check_table(browser, checks, rows, sums, n, empty_region)
        # Around the Bi-214 line at 609 keV, and at 2000 keV, where counts
        # are few and the band is tall.
        tall = check_drawing(browser, checks, a.out, 590, 640)
        tall += check_drawing(browser, checks, a.out, 2000, 2040)
        checks.check("the band is tall enough to be seen in some channel", tall > 10, tall)
        check_lines(browser, checks, sums)
        check_log(browser, checks, rows, a.out)
        check_units(browser, checks, rows, time_t3)
        check_residual(browser, checks, rows, comp_rows)
        check_navigation(browser, checks, rows, a.out)
        check_png(browser, checks, a.out)
        checks.check("still no script error", not browser.errors(), browser.errors())
        if a.make_inputs:
            check_five_channels(a, browser, checks)
            check_large(a, browser, checks)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    print("screenshots in %s" % a.out)
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
