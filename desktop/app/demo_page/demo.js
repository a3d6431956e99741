// The demo page: calls a handful of the program's commands through the
// shell's bridge (window.__PB__), shows each answer, and reports "ready" on
// the <html> element (data-state) once every call has answered.
(function () {
  "use strict";
  var bridge = window.__PB__;
  var rows = document.querySelector("#answers tbody");
  var zoomOut = document.getElementById("zoom");

  function show(command, ok, value) {
    var tr = document.createElement("tr");
    tr.dataset.command = command;
    var name = document.createElement("td");
    name.textContent = command;
    var result = document.createElement("td");
    result.className = ok ? "ok" : "err";
    result.textContent = ok ? "ok" : "error";
    var answer = document.createElement("td");
    var code = document.createElement("code");
    code.textContent = ok ? JSON.stringify(value) : String(value);
    answer.appendChild(code);
    tr.append(name, result, answer);
    rows.appendChild(tr);
  }

  function call(command, args) {
    return bridge.invoke(command, args).then(
      function (value) { show(command, true, value); return value; },
      function (error) { show(command, false, error); return undefined; });
  }

  function pad(n) { return (n < 10 ? "0" : "") + n; }

  // A small demo day for the widgets: three blocks and one unscheduled task.
  function demoSnapshot() {
    var now = new Date();
    var day = now.getFullYear() + "-" + pad(now.getMonth() + 1) + "-" + pad(now.getDate());
    function block(id, start, end, done, inProgress, title, color) {
      return { id: id, noteId: "n-" + id, taskId: "t-" + id, title: title, noteTitle: "\uc624\ub298 \ud560 \uc77c",
               startMinute: start, endMinute: end, done: done, inProgress: inProgress, inherited: false,
               color: color };
    }
    return {
      version: 1,
      generatedAtMs: now.getTime(),
      timezone: Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC",
      dayKey: day,
      dateLabel: (now.getMonth() + 1) + "\uc6d4 " + now.getDate() + "\uc77c",
      locale: "ko",
      counts: { total: 3, completed: 1, inProgress: 1, scheduledMinutes: 210 },
      blocks: [
        block("b1", 540, 600, true, false, "\uc544\uce68 \uac80\ud1a0", "#4F7CFF"),
        block("b2", 660, 750, false, true, "\ub514\uc790\uc778 \ub9ac\ubdf0", "#E35D70"),
        block("b3", 840, 900, false, false, "\uc8fc\uac04 \uacc4\ud68d", "#2FB38A")
      ],
      unscheduled: [{ id: "u1", noteId: "n-u1", taskId: "t-u1", title: "\uba54\uc77c \uc815\ub9ac", done: false }],
      deepLink: "plumeboard://calendar?view=timegrid&day=" + day
    };
  }

  function setZoom(value) {
    if (typeof value === "number") zoomOut.textContent = value.toFixed(2);
  }

  function step(delta) {
    return bridge.invoke("get_app_zoom", {}).then(function (zoom) {
      if (typeof zoom !== "number") return undefined;
      return bridge.invoke("set_app_zoom", { zoom: Math.round((zoom + delta) * 100) / 100 }).then(setZoom);
    });
  }

  if (!bridge) {
    show("bridge", false, "the shell's bridge is missing");
    ready();
    return;
  }
  document.getElementById("zoom-in").addEventListener("click", function () { step(0.1); });
  document.getElementById("zoom-out").addEventListener("click", function () { step(-0.1); });
  bridge.listen("pb-app-zoom-changed", setZoom);

  function ready() {
    document.getElementById("state").textContent = "ready";
    document.documentElement.dataset.state = "ready";
  }

  call("get_app_zoom", {})
    .then(setZoom)
    .then(function () { return call("desktop_notify_permission", {}); })
    .then(function () { return call("widget_capability", {}); })
    .then(function () { return call("widget_set_snapshot", { snapshot: demoSnapshot() }); })
    .then(function () { return call("desktop_location", {}); })
    .then(ready, ready);
})();
