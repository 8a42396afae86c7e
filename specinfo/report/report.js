// The report's plot: the computed background with its band of one standard
// uncertainty, the inputs scaled to the result's time and the result file's
// current content, on the result's energy axis. Data come from the page's
// "data" block: x holds the channels' lower energies, xEnd the upper energy
// of the last; every series has one value per channel.
(function () {
  "use strict";
  var d = JSON.parse(document.getElementById("data").textContent);
  var t = d.texts;
  var n = d.x.length;
  var upper = d.result.map(function (v, i) { return v + d.sigma[i]; });
  var lower = d.result.map(function (v, i) { return v - d.sigma[i]; });
  var log = false;
  var plot = null;
  var readout = document.getElementById("readout");
  var full = { min: n ? d.x[0] : 0, max: n ? d.xEnd : 1 };

  // On a log scale only positive counts have a place.
  function shown(values) {
    return log ? values.map(function (v) { return v > 0 ? v : null; }) : values;
  }

  function number(v, digits) {
    return v == null || !isFinite(v) ? "-" : Number(v.toPrecision(digits)).toString();
  }

  function showReadout(u) {
    var i = u.cursor.idx;
    if (i == null) {
      readout.textContent = "\u00a0";
      return;
    }
    var high = i + 1 < n ? d.x[i + 1] : d.xEnd;
    var lines = [
      number(d.x[i], 6) + " .. " + number(high, 6) + " " + t.keV + ", " + t.channel + " " + i,
      t.result + ": " + number(d.result[i], 7) + " \u00b1 " + number(d.sigma[i], 4),
      t.back0 + ": " + number(d.back0[i], 7) + " \u00b1 " + number(d.back0Sigma[i], 4),
      t.elem + ": " + number(d.elem[i], 7) + " \u00b1 " + number(d.elemSigma[i], 4),
      t.comp + ": " + number(d.comp[i], 7) + " \u00b1 " + number(Math.sqrt(Math.max(d.comp[i], 0)), 4)
    ];
    readout.textContent = lines.join("\n");
  }

  // Zoom by the wheel around the energy under the cursor; out to the whole
  // range at most.
  function wheelZoom() {
    return {
      hooks: {
        ready: function (u) {
          u.over.addEventListener("wheel", function (e) {
            e.preventDefault();
            var rect = u.over.getBoundingClientRect();
            var at = u.posToVal(e.clientX - rect.left, "x");
            var min = u.scales.x.min, max = u.scales.x.max;
            var factor = e.deltaY < 0 ? 0.75 : 1 / 0.75;
            var newMin = at - (at - min) * factor, newMax = at + (max - at) * factor;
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

  function width() { return Math.max(600, document.getElementById("plot").clientWidth || 900); }

  function build() {
    var range = plot ? { min: plot.scales.x.min, max: plot.scales.x.max } : full;
    if (plot) plot.destroy();
    var step = uPlot.paths.stepped({ align: 1 });
    var options = {
      width: width(),
      height: 460,
      scales: {
        x: { time: false, range: function (u, min, max) { return [min, max]; } },
        y: { distr: log ? 3 : 1, log: 10 }
      },
      axes: [{ label: t.energyAxis }, { label: t.countsAxis, size: 70 }],
      series: [
        { label: t.energyAxis, value: function (u, v) { return number(v, 6); } },
        { label: t.result, stroke: "#c0392b", width: 1.5, paths: step },
        { label: t.band + " +", stroke: "rgba(192,57,43,0.3)", width: 0.5, paths: step },
        { label: t.band + " -", stroke: "rgba(192,57,43,0.3)", width: 0.5, paths: step },
        { label: t.back0, stroke: "#2e86c1", width: 1, paths: step },
        { label: t.elem, stroke: "#27ae60", width: 1, paths: step },
        { label: t.comp, stroke: "#7f8c8d", width: 1, paths: step }
      ],
      bands: [{ series: [2, 3], fill: "rgba(192,57,43,0.18)" }],
      cursor: { drag: { x: true, y: false } },
      hooks: { setCursor: [showReadout] },
      plugins: [wheelZoom()]
    };
    var data = [d.x, shown(d.result), shown(upper), shown(lower), shown(d.back0), shown(d.elem), shown(d.comp)];
    plot = new uPlot(options, data, document.getElementById("plot"));
    if (range.min !== full.min || range.max !== full.max) plot.setScale("x", range);
    window.specinfoPlot = plot;
  }

  function setLog(on) {
    log = on;
    document.getElementById("log").className = on ? "on" : "";
    document.getElementById("linear").className = on ? "" : "on";
    build();
  }

  document.getElementById("log").addEventListener("click", function () { setLog(true); });
  document.getElementById("linear").addEventListener("click", function () { setLog(false); });
  document.getElementById("reset").addEventListener("click", function () { plot.setScale("x", full); });
  if (n > 0) build();
  window.specinfoReset = function () { plot.setScale("x", full); };
  window.specinfoReady = true;
})();
