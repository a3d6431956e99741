// The demo page: calls a handful of the program's commands through the
// shell's bridge (window.__PB__), shows each answer, and reports "ready" on
// the <html> element (data-state) once every call has answered. Errors the
// page meets are collected by errors.js.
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

  function setZoom(value) {
    if (typeof value === "number") zoomOut.textContent = value.toFixed(2);
  }

  function step(delta) {
    return bridge.invoke("get_app_zoom", {}).then(function (zoom) {
      if (typeof zoom !== "number") return undefined;
      return bridge.invoke("set_app_zoom", { zoom: Math.round((zoom + delta) * 100) / 100 }).then(setZoom);
    });
  }

  // What the last run left in the website data (a cookie and a local-storage
  // value), shown and kept on <html> (data-remembered); then this run's.
  function remember() {
    var cookie = (document.cookie.match(/(?:^|; )pb-demo-run=([^;]*)/) || [])[1] || null;
    var stored = null;
    try { stored = window.localStorage.getItem("pb-demo-run"); } catch (e) { stored = null; }
    var found = { cookie: cookie, storage: stored };
    document.documentElement.dataset.remembered = JSON.stringify(found);
    document.getElementById("remembered").textContent =
      "\uc9c0\ub09c \uc2e4\ud589\uc5d0\uc11c \ub0a8\uc740 \uac12: " + JSON.stringify(found);
    var run = String(Date.now());
    document.cookie = "pb-demo-run=" + run + "; max-age=31536000; path=/";
    try { window.localStorage.setItem("pb-demo-run", run); } catch (e) { /* no storage */ }
  }
  remember();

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
    .then(function () { return call("widget_set_snapshot", { snapshot: window.PlumeboardDemoDay.snapshot(new Date()) }); })
    .then(function () { return call("desktop_location", {}); })
    .then(ready, ready);
})();
