#!/usr/bin/env python3
"""The HTML report of specinfo's preview in a real browser.

    report_in_browser.py --specinfo PATH --examples DIR --out DIR [--make-inputs PATH] [--browser chromium]

Writes the preview's CSV and HTML report of the example spectra, opens the
report in headless Chromium, driven over the DevTools protocol on a pipe
(standard library only), and checks that
  - the page raises no script error and logs no error;
  - the plot holds the expected seven series (energy, result, its band's two
    edges, Back0, BackAdsElem, BackAdsComp) with one point per CSV row, and
    the same energies and values as the CSV;
  - the table's numbers equal the CSV's: result channels = rows, total = the
    sum of the result column;
  - the log scale, the wheel zoom and the reset work;
and saves screenshots in the output folder. With --make-inputs, the same
for a report of 65535 channels (the most a result holds): all its points
plotted, and the times to draw it and to redraw it zoomed, which must stay
well under a second on an idle machine (the limits here are loose, for busy
ones). Exit code 0 when all pass, 77 (skipped) when no browser is installed.
"""
import argparse
import base64
import csv
import json
import math
import os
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


def close_to(a, b, relative=1e-9):
    return a is not None and b is not None and abs(a - b) <= relative * max(abs(a), abs(b), 1e-300)


def check_large(a, browser, checks):
    """The report of three 65535-channel spectra on their own calibrations."""
    folder = os.path.join(a.out, "large-inputs")
    subprocess.run([a.make_inputs, "quadratic", "65535", folder], check=True)
    files = [os.path.join(folder, name) for name in ("BACK0.SPE", "Elements/BACKADS.SPE", "Comp/BACKADS.SPE")]
    report = os.path.join(a.out, "report-large.html")
    rows = subprocess.run([a.specinfo, "--preview", "--csv"] + files + ["2"], check=True, capture_output=True,
                          text=True).stdout.count("\n") - 1
    subprocess.run([a.specinfo, "--preview", "--html", report] + files + ["2"], check=True, capture_output=True)
    started = time.time()
    browser.call("Page.navigate", {"url": "file://" + os.path.abspath(report)})
    for _ in range(600):
        if browser.evaluate("window.specinfoReady === true && document.readyState === 'complete'"):
            break
        time.sleep(0.05)
    loaded = time.time() - started
    lengths = browser.evaluate("window.specinfoPlot.data.map(a => a.length)")
    checks.check("large report: %d points in each of the 7 series" % rows, rows > 60000 and lengths == [rows] * 7,
                 lengths)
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
    })()""")
    print("     large report: loaded and drawn in %.2f s, one redraw %.0f ms" % (loaded, redraw))
    checks.check("large report: loaded and drawn within 15 s", loaded < 15, loaded)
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
    call = ["--lang", a.lang, "--preview", "--region", "600:700"] + files + ["3"]
    report = os.path.join(a.out, "report.html")
    table = subprocess.run([a.specinfo, "--csv"] + call, check=True, capture_output=True, text=True).stdout
    subprocess.run([a.specinfo, "--html", report] + call, check=True, capture_output=True)
    rows = list(csv.DictReader(table.splitlines()))
    columns = {name: [float(row[name]) for row in rows] for name in rows[0]}

    checks = Checks()
    profile = tempfile.mkdtemp(prefix="specinfo-browser-")
    browser = Browser(program, profile)
    try:
        browser.open("file://" + os.path.abspath(report))
        ready = False
        for _ in range(100):
            if browser.evaluate("window.specinfoReady === true"):
                ready = True
                break
            time.sleep(0.1)
        checks.check("the report's script ran to its end", ready)
        state = browser.evaluate("""(() => {
            const u = window.specinfoPlot;
            const cells = {};
            document.querySelectorAll('td[data-key]').forEach(td => cells[td.dataset.key] = td.textContent);
            return {
              errors: window.specinfoErrors,
              labels: u.series.map(s => s.label),
              lengths: u.data.map(a => a.length),
              x: u.data[0], result: u.data[1], upper: u.data[2], back0: u.data[4], elem: u.data[5],
              bands: u.bands.length, cells: cells,
              canvas: document.querySelectorAll('#plot canvas').length,
              scale: [u.scales.x.min, u.scales.x.max]
            };
        })()""")
        n = len(rows)
        checks.check("no script error on the page", not state["errors"] and not browser.errors(),
                     state["errors"] + browser.errors())
        checks.check("the plot is drawn on a canvas", state["canvas"] >= 1)
        checks.check("7 series: energy, result, band edges, Back0, BackAdsElem, BackAdsComp",
                     len(state["labels"]) == 7, state["labels"])
        checks.check("every series has one point per CSV row (%d)" % n,
                     state["lengths"] == [n] * 7, state["lengths"])
        checks.check("one uncertainty band", state["bands"] == 1)
        checks.check("energies equal the CSV's lower energies", state["x"] == columns["low_keV"])
        checks.check("result equals the CSV's result column", state["result"] == columns["result"])
        checks.check("band edge is result + sigma",
                     all(close_to(u, r + s, 1e-12) for u, r, s in zip(state["upper"], columns["result"],
                                                                      columns["sigma"])))
        checks.check("Back0 and BackAdsElem equal the CSV's scaled columns",
                     state["back0"] == columns["back0_scaled"] and state["elem"] == columns["back_ads_elem_scaled"])
        cells = state["cells"]
        checks.check("table: result channels = CSV rows", int(cells.get("channels", "-1")) == n, cells)
        total = math.fsum(columns["result"])
        checks.check("table: total = sum of the CSV's result column (%.10g)" % total,
                     close_to(float(cells.get("total", "nan")), total), cells.get("total"))
        region = math.fsum(r for r, low, high in zip(columns["result"], columns["low_keV"], columns["high_keV"])
                           if 600 <= (low + high) / 2 <= 700)
        checks.check("table: region total = the CSV's sum over 600..700 keV (%.10g)" % region,
                     close_to(float(cells.get("region", "nan")), region), cells.get("region"))
        checks.check("table: uncertainties given", all(cells.get(k, "").startswith("± ") for k in
                                                       ("total-sigma", "region-sigma")), cells)
        browser.screenshot(os.path.join(a.out, "report.png"))

        # Log scale, then the wheel zoom around 600 keV, then the reset.
        browser.evaluate("document.getElementById('log').click()")
        log = browser.evaluate("[window.specinfoPlot.scales.y.distr, window.specinfoPlot.data[1].filter(v => v === null).length]")
        negatives = sum(1 for v in columns["result"] if v <= 0)
        checks.check("log scale: counts of 0 or less left out (%d)" % negatives, log == [3, negatives], log)
        box = browser.evaluate("(() => { const r = window.specinfoPlot.over.getBoundingClientRect();"
                               " return [r.left, r.top, r.width, r.height]; })()")
        x = box[0] + box[2] * 0.2
        y = box[1] + box[3] * 0.5
        browser.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        for _ in range(4):
            browser.call("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0,
                                                      "deltaY": -120})
        time.sleep(0.3)
        zoomed = browser.evaluate("[window.specinfoPlot.scales.x.min, window.specinfoPlot.scales.x.max]")
        full = state["scale"]
        checks.check("wheel zooms in", zoomed[1] - zoomed[0] < 0.5 * (full[1] - full[0]), [zoomed, full])
        readout = browser.evaluate("document.getElementById('readout').textContent")
        checks.check("the cursor readout names the channel and the values with their uncertainty",
                     "±" in readout and len(readout.splitlines()) == 5, readout)
        browser.screenshot(os.path.join(a.out, "report-zoomed-log.png"))
        browser.evaluate("document.getElementById('reset').click()")
        reset = browser.evaluate("[window.specinfoPlot.scales.x.min, window.specinfoPlot.scales.x.max]")
        checks.check("reset shows the whole range again", reset[1] - reset[0] >= 0.99 * (full[1] - full[0]),
                     [reset, full])
        checks.check("still no script error", not browser.errors(), browser.errors())
        if a.make_inputs:
            check_large(a, browser, checks)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    print("screenshots in %s" % a.out)
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
