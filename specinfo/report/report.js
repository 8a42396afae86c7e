// The report's plots: the computed background on top with its filled band of
// one standard uncertainty, the inputs scaled to the result's time and the
// result file's current content under it, on the result's energy axis; the
// lab's lines and their windows marked; under it the change against the
// current content in units of the uncertainty. The series come packed in the
// "series" block (specinfo/SeriesPacking.h), described by the "data" block:
// x holds the channels' boundaries (one more than channels), every other
// series one value per channel.
(function () {
  "use strict";
  var d = JSON.parse(document.getElementById("data").textContent);
  var t = d.texts;
  var n = d.channels;
  var readout = document.getElementById("readout");
  var colors = {
    result: "#c0392b", band: "rgba(192,57,43,0.28)", back0: "rgba(41,128,185,0.55)",
    elem: "rgba(39,174,96,0.6)", comp: "#555", residual: "#6c3483", window: "rgba(243,156,18,0.13)",
    line: "rgba(110,110,110,0.9)"
  };
  var log = false;
  var units = "channel";
  var s = null;      // the decoded series
  var shown = null;  // what the main plot draws, in the current units
  var plot = null, residualPlot = null;
  var full = { min: 0, max: 1 };

  // ----- Unpacking: base64, the browser's inflate, byte planes to float32.
  function inflate(text) {
    var binary = atob(text.trim());
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
    return new Response(stream).arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
  }

  function unpack(bytes) {
    var out = {}, at = 0;
    d.series.forEach(function (layout) {
      var words = new Uint32Array(layout.count);
      for (var plane = 0; plane < layout.bytes; plane++) {
        var shift = 24 - 8 * plane;
        for (var i = 0; i < layout.count; i++) words[i] |= bytes[at + i] << shift;
        at += layout.count;
      }
      out[layout.name] = new Float32Array(words.buffer);
    });
    return out;
  }

  // ----- Numbers as the text writes them: a value to the precision of its
  // uncertainty (two significant digits of it).
  function rounded(value, sigma) {
    if (value == null || !isFinite(value)) return ["-", "-"];
    if (!(sigma > 0) || !isFinite(sigma)) return [Number(value.toPrecision(7)).toString(), "0"];
    var exponent = Math.floor(Math.log10(sigma)) - 1;
    if (Math.round(sigma / Math.pow(10, exponent)) >= 100) exponent++;
    var step = Math.pow(10, exponent), decimals = Math.max(0, -exponent);
    var v = Math.round(value / step) * step;
    return [(v === 0 ? 0 : v).toFixed(decimals), (Math.round(sigma / step) * step).toFixed(decimals)];
  }

  function number(v, digits) {
    return v == null || !isFinite(v) ? "-" : Number(v.toPrecision(digits)).toString();
  }

  // ----- The series in the current units, each with the last channel's
  // value repeated at the closing boundary so that its step is drawn.
  function factor(i) {
    if (units === "second") return 1 / d.time;
    if (units === "keV") return 1 / (s.x[i + 1] - s.x[i]);
    return 1;
  }

  function scaled(values) {
    var out = new Array(n + 1);
    for (var i = 0; i <= n; i++) {
      var j = i < n ? i : n - 1;
      out[i] = values[j] * factor(j);
    }
    return out;
  }

  function makeShown() {
    var result = scaled(s.result), sigma = scaled(s.sigma);
    var upper = result.map(function (v, i) { return v + sigma[i]; });
    var lower = result.map(function (v, i) { return v - sigma[i]; });
    var v = { result: result, upper: upper, lower: lower, back0: scaled(s.back0), elem: scaled(s.elem),
              comp: scaled(s.comp), nonPositive: 0, bottom: null };
    if (log) {
      // The axis from the positive data; the band's lower edge, where it is
      // at or below 0, down to the axis; channels of the result at or below
      // 0 marked at the bottom.
      var least = Infinity;
      [result, upper, v.back0, v.elem, v.comp].forEach(function (a) {
        for (var i = 0; i < a.length; i++) if (a[i] > 0 && a[i] < least) least = a[i];
      });
      v.bottom = isFinite(least) ? Math.pow(10, Math.floor(Math.log10(least))) : 1;
      var positive = function (a) { return a.map(function (x) { return x > 0 ? x : null; }); };
      v.marks = result.map(function (x, i) { return x > 0 || i === n ? null : v.bottom; });
      for (var i = 0; i < n; i++) if (!(result[i] > 0)) v.nonPositive++;
      v.lower = lower.map(function (x) { return x > v.bottom ? x : v.bottom; });
      v.result = positive(result);
      v.upper = upper.map(function (x) { return x > 0 ? x : v.bottom; });
      v.back0 = positive(v.back0);
      v.elem = positive(v.elem);
      v.comp = positive(v.comp);
    }
    v.residual = new Array(n + 1);
    for (var i = 0; i <= n; i++) {
      var j = i < n ? i : n - 1;
      v.residual[i] = s.sigma[j] > 0 ? (s.result[j] - s.comp[j]) / s.sigma[j] : null;
    }
    return v;
  }

  // ----- The readout under the cursor.
  function showReadout(u) {
    var i = u.cursor.idx;
    if (i == null || !shown) {
      readout.textContent = "\u00a0";
      return;
    }
    var j = i < n ? i : n - 1;
    var raw = { result: s.result[j] * factor(j), sigma: s.sigma[j] * factor(j) };
    var pair = function (value, sigma) { var r = rounded(value, sigma); return r[0] + " \u00b1 " + r[1]; };
    var lines = [
      number(s.x[j], 6) + " .. " + number(s.x[j + 1], 6) + " " + t.keV + ", " + t.channel + " " + j,
      t.result + ": " + pair(raw.result, raw.sigma),
      t.back0 + ": " + pair(s.back0[j] * factor(j), s.back0Sigma[j] * factor(j)),
      t.elem + ": " + pair(s.elem[j] * factor(j), s.elemSigma[j] * factor(j)),
      t.comp + ": " + rounded(s.comp[j] * factor(j), raw.sigma)[0],
      t.residual + ": " + (shown.residual[j] == null ? "-" : shown.residual[j].toFixed(1))
    ];
    readout.textContent = lines.join("\n");
  }

  // ----- Zoom by the wheel around the energy under the cursor; out to the
  // whole range at most.
  function wheelZoom() {
    return {
      hooks: {
        ready: function (u) {
          u.over.addEventListener("wheel", function (e) {
            e.preventDefault();
            var rect = u.over.getBoundingClientRect();
            var at = u.posToVal(e.clientX - rect.left, "x");
            var min = u.scales.x.min, max = u.scales.x.max;
            var f = e.deltaY < 0 ? 0.75 : 1 / 0.75;
            var newMin = at - (at - min) * f, newMax = at + (max - at) * f;
            if (newMax - newMin >= full.max - full.min) {
              newMin = full.min;
              newMax = full.max;
            }
            if (newMin < full.min) { newMax += full.min - newMin; newMin = full.min; }
            if (newMax > full.max) { newMin -= newMax - full.max; newMax = full.max; }
            u.setScale("x", { min: newMin, max: newMax });
          }, { passive: false });
        }
      }
    };
  }

  // Steps where a channel is wide enough to see; where channels are denser
  // than pixels, the line through them, which the library thins to what
  // each pixel column shows.
  function adaptivePaths() {
    var step = uPlot.paths.stepped({ align: 1 }), line = uPlot.paths.linear();
    return function (u, seriesIdx, idx0, idx1) {
      return (idx1 - idx0) * 2 > u.bbox.width ? line(u, seriesIdx, idx0, idx1) : step(u, seriesIdx, idx0, idx1);
    };
  }

  // The lab's lines: their windows shaded under the series, a dashed mark at
  // each line's energy, and its name over the plot.
  function drawWindows(u) {
    var ctx = u.ctx, top = u.bbox.top, height = u.bbox.height;
    ctx.save();
    d.lines.forEach(function (line) {
      var x0 = u.valToPos(line.low, "x", true), x1 = u.valToPos(line.high, "x", true);
      if (x1 < u.bbox.left || x0 > u.bbox.left + u.bbox.width) return;
      ctx.fillStyle = colors.window;
      ctx.fillRect(x0, top, Math.max(1, x1 - x0), height);
    });
    ctx.restore();
  }

  function drawLineNames(u) {
    var ctx = u.ctx, pr = window.devicePixelRatio || 1, top = u.bbox.top;
    ctx.save();
    ctx.font = Math.round(11 * pr) + "px sans-serif";
    ctx.textBaseline = "top";
    d.lines.forEach(function (line, k) {
      var x = u.valToPos(line.energy, "x", true);
      if (x < u.bbox.left || x > u.bbox.left + u.bbox.width) return;
      ctx.strokeStyle = colors.line;
      ctx.lineWidth = pr;
      ctx.setLineDash([3 * pr, 3 * pr]);
      ctx.beginPath();
      ctx.moveTo(Math.round(x) + 0.5, top);
      ctx.lineTo(Math.round(x) + 0.5, top + u.bbox.height);
      ctx.stroke();
      ctx.fillStyle = "#333";
      ctx.fillText(line.name, x + 3 * pr, top + (2 + 13 * (k % 3)) * pr);
    });
    ctx.restore();
  }

  function width() { return Math.max(600, document.getElementById("plot").clientWidth || 900); }

  var drawn = { main: false, residual: false };
  function noteDrawn(which) {
    if (drawn[which]) return;
    drawn[which] = true;
    if (drawn.main && drawn.residual && window.specinfoDrawn == null) {
      window.specinfoDrawn = performance.now();
      window.specinfoReady = true;
    }
  }

  function unitsLabel() {
    return units === "second" ? t.perSecond : units === "keV" ? t.perKeV : t.perChannel;
  }

  function syncX(from, to) {
    if (!to) return;
    var min = from.scales.x.min, max = from.scales.x.max;
    if (to.scales.x.min !== min || to.scales.x.max !== max) to.setScale("x", { min: min, max: max });
  }

  function buildMain(range) {
    var paths = adaptivePaths();
    var series = [
      { label: t.energyAxis, value: function (u, v) { return number(v, 6); } },
      { label: t.band, stroke: colors.band, fill: colors.band, width: 0, paths: paths, points: { show: false } },
      { label: t.band, stroke: colors.band, width: 0, paths: paths, points: { show: false } },
      { label: t.back0, stroke: colors.back0, width: 1, paths: paths, points: { show: false } },
      { label: t.elem, stroke: colors.elem, width: 1, paths: paths, points: { show: false } },
      { label: t.comp, stroke: colors.comp, width: 1, dash: [5, 4], paths: paths, points: { show: false } },
      { label: t.result, stroke: colors.result, width: 2, paths: paths, points: { show: false } }
    ];
    var data = [Array.from(s.x), shown.upper, shown.lower, shown.back0, shown.elem, shown.comp, shown.result];
    if (log) {
      series.push({ label: t.nonPositive.replace("%d", shown.nonPositive), stroke: colors.result,
                    fill: colors.result, paths: function () { return null; },
                    points: { show: true, size: 7, width: 1, stroke: colors.result, fill: colors.result } });
      data.push(shown.marks);
    }
    var options = {
      width: width(),
      height: 440,
      scales: {
        x: { time: false, range: function (u, min, max) { return [min, max]; } },
        y: log ? { distr: 3, log: 10, range: function (u, min, max) {
          return uPlot.rangeLog(Math.max(min == null ? shown.bottom : min, shown.bottom),
                                max == null ? shown.bottom * 10 : max, 10, true);
        } } : { distr: 1 }
      },
      axes: [{ label: t.energyAxis }, { label: unitsLabel(), size: 80 }],
      series: series,
      bands: [{ series: [1, 2], fill: colors.band }],
      legend: { live: false },
      cursor: { drag: { x: true, y: false }, sync: { key: "specinfo" } },
      hooks: {
        setCursor: [showReadout],
        drawAxes: [drawWindows],
        draw: [drawLineNames, function () { noteDrawn("main"); }],
        setScale: [function (u, key) { if (key === "x") syncX(u, residualPlot); }],
        // The band's two edges are one entry of the legend.
        setSeries: [function (u, i, opts) { if (i === 1 && opts.show != null) u.setSeries(2, { show: opts.show }); }]
      },
      plugins: [wheelZoom()]
    };
    plot = new uPlot(options, data, document.getElementById("plot"));
    // The legend may leave out the energy's entry.
    var entries = plot.root.querySelectorAll(".u-legend .u-series");
    var lowerEdge = entries[2 - (series.length - entries.length)];
    if (lowerEdge) lowerEdge.style.display = "none";
    if (range.min !== full.min || range.max !== full.max) plot.setScale("x", range);
    window.specinfoPlot = plot;
  }

  function buildResidual(range) {
    var options = {
      width: width(),
      height: 170,
      scales: {
        x: { time: false, range: function (u, min, max) { return [min, max]; } },
        y: { range: function (u, min, max) {
          var m = Math.max(3, Math.abs(min || 0), Math.abs(max || 0)) * 1.05;
          return [-m, m];
        } }
      },
      // The same room for the y axis as the plot above, so that energies
      // stand one above the other; its unit is the uncertainty.
      axes: [{ label: t.energyAxis }, { label: "\u03c3", size: 80 }],
      series: [{ label: t.energyAxis }, { label: t.residual, stroke: colors.residual, width: 1,
                                          paths: adaptivePaths(), points: { show: false } }],
      legend: { show: false },
      cursor: { drag: { x: true, y: false }, sync: { key: "specinfo" } },
      hooks: {
        setCursor: [showReadout],
        drawAxes: [function (u) {
          // 0, and 2 uncertainties either way.
          var ctx = u.ctx, pr = window.devicePixelRatio || 1;
          ctx.save();
          [0, 2, -2].forEach(function (v) {
            var y = Math.round(u.valToPos(v, "y", true)) + 0.5;
            ctx.strokeStyle = v === 0 ? "#777" : "#bbb";
            ctx.lineWidth = pr;
            ctx.setLineDash(v === 0 ? [] : [4 * pr, 4 * pr]);
            ctx.beginPath();
            ctx.moveTo(u.bbox.left, y);
            ctx.lineTo(u.bbox.left + u.bbox.width, y);
            ctx.stroke();
          });
          ctx.restore();
        }],
        draw: [function () { noteDrawn("residual"); }],
        setScale: [function (u, key) { if (key === "x") syncX(u, plot); }]
      },
      plugins: [wheelZoom()]
    };
    residualPlot = new uPlot(options, [Array.from(s.x), shown.residual], document.getElementById("residual"));
    if (range.min !== full.min || range.max !== full.max) residualPlot.setScale("x", range);
    window.specinfoResidual = residualPlot;
  }

  function build() {
    var range = plot ? { min: plot.scales.x.min, max: plot.scales.x.max } : full;
    if (plot) plot.destroy();
    if (residualPlot) residualPlot.destroy();
    plot = residualPlot = null;
    shown = makeShown();
    buildMain(range);
    buildResidual(range);
  }

  function choose(group, id) {
    document.querySelectorAll("#" + group + " button").forEach(function (b) {
      b.className = b.id === id ? "on" : "";
    });
  }

  function setLog(on) {
    log = on;
    choose("scale", on ? "log" : "linear");
    build();
  }

  function setUnits(which, id) {
    units = which;
    choose("units", id);
    build();
  }

  function showWindow(row) {
    var low = Number(row.dataset.low), high = Number(row.dataset.high), w = high - low;
    document.querySelectorAll("#lines tbody tr").forEach(function (r) { r.classList.toggle("shown", r === row); });
    plot.setScale("x", { min: Math.max(full.min, low - 2 * w), max: Math.min(full.max, high + 2 * w) });
  }

  function reset() {
    document.querySelectorAll("#lines tbody tr").forEach(function (r) { r.classList.remove("shown"); });
    plot.setScale("x", full);
  }

  // ----- The picture: title, plot, residual panel and legend on white.
  function picture() {
    var pr = window.devicePixelRatio || 1;
    var main = plot.ctx.canvas, lower = residualPlot.ctx.canvas;
    var entries = [];
    plot.series.forEach(function (series, i) {
      if (i > 0 && i !== 2 && series.show) entries.push({ label: series.label, color: i === 1 ? colors.band : series._stroke });
    });
    var title = 34 * pr, legend = 26 * pr;
    var canvas = document.createElement("canvas");
    canvas.width = Math.max(main.width, lower.width);
    canvas.height = title + main.height + lower.height + legend;
    var ctx = canvas.getContext("2d");
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = "#222";
    ctx.font = "bold " + Math.round(15 * pr) + "px sans-serif";
    ctx.textBaseline = "middle";
    ctx.fillText(document.title, 10 * pr, title / 2);
    ctx.drawImage(main, 0, title);
    ctx.drawImage(lower, 0, title + main.height);
    ctx.font = Math.round(12 * pr) + "px sans-serif";
    var x = 10 * pr, y = title + main.height + lower.height + legend / 2;
    entries.forEach(function (e) {
      ctx.fillStyle = e.color;
      ctx.fillRect(x, y - 5 * pr, 18 * pr, 10 * pr);
      ctx.fillStyle = "#222";
      ctx.fillText(e.label, x + 24 * pr, y);
      x += 24 * pr + ctx.measureText(e.label).width + 18 * pr;
    });
    return canvas;
  }

  function savePng() {
    var name = decodeURIComponent(location.pathname.split("/").pop() || "report").replace(/\.html?$/i, "") + ".png";
    picture().toBlob(function (blob) {
      var a = document.createElement("a");
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
    }, "image/png");
  }

  function start(series) {
    s = series;
    full = { min: s.x[0], max: s.x[n] };
    build();
    document.getElementById("log").addEventListener("click", function () { setLog(true); });
    document.getElementById("linear").addEventListener("click", function () { setLog(false); });
    document.getElementById("per-channel").addEventListener("click", function () { setUnits("channel", "per-channel"); });
    document.getElementById("per-second").addEventListener("click", function () { setUnits("second", "per-second"); });
    document.getElementById("per-kev").addEventListener("click", function () { setUnits("keV", "per-kev"); });
    document.getElementById("reset").addEventListener("click", reset);
    document.getElementById("png").addEventListener("click", savePng);
    document.querySelectorAll("#lines tbody tr").forEach(function (row) {
      row.addEventListener("click", function () { showWindow(row); });
    });
    window.addEventListener("resize", function () {
      plot.setSize({ width: width(), height: 440 });
      residualPlot.setSize({ width: width(), height: 170 });
    });
    window.specinfoReset = reset;
    window.specinfoPicture = picture;
    window.specinfoShown = function () { return shown; };
  }

  if (n > 0) {
    inflate(document.getElementById("series").textContent).then(unpack).then(start).catch(function (e) {
      window.specinfoErrors.push(String(e));
      readout.textContent = String(e);
    });
  } else {
    // A refused call, or a run that stops: nothing to plot.
    document.querySelectorAll("#controls, #hint, .panel-title").forEach(function (e) { e.style.display = "none"; });
    window.specinfoReady = true;
  }
})();
