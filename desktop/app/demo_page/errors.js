// Loaded first: collects every error the page meets (uncaught exceptions,
// scripts that fail to load or parse, unhandled rejections) in
// window.__pbDemoErrors, which the program's poller reads with the state.
(function () {
  "use strict";
  var errors = [];
  Object.defineProperty(window, "__pbDemoErrors", { value: errors });
  window.addEventListener("error", function (e) {
    var where = e.filename ? " (" + e.filename + ":" + e.lineno + ")" : "";
    var target = e.target && e.target !== window && (e.target.src || e.target.href);
    errors.push(target ? "failed to load " + target : String(e.message) + where);
  }, true);
  window.addEventListener("unhandledrejection", function (e) {
    var r = e.reason;
    errors.push("unhandled rejection: " + (r && r.message ? r.message : String(r)));
  });
})();
