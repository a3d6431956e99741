// The demo page's today's tasks: begins an overlay session, sends a snapshot
// of three demo tasks, and lists the actions and anchor drops the overlay
// sends back. Reports "ready" on the <html> element (data-overlay) once the
// snapshot is in.
(function () {
  "use strict";
  var bridge = window.__PB__;
  var list = document.getElementById("overlay-events");
  var status = document.getElementById("overlay-state");
  if (!bridge || !list || !status) return;

  var nonce = "demo-" + Date.now().toString(36);
  var generation = 0;

  function pad(n) { return (n < 10 ? "0" : "") + n; }

  function task(n, text, note, state, label) {
    return { noteId: "demo-note-" + n, taskId: "demo-task-" + n, text: text, noteTitle: note,
             state: state, statusLabel: label };
  }

  function snapshot() {
    var now = new Date();
    generation += 1;
    return {
      version: 1,
      sessionNonce: nonce,
      generation: generation,
      asOf: now.getTime(),
      dayKey: now.getFullYear() + "-" + pad(now.getMonth() + 1) + "-" + pad(now.getDate()),
      dateLabel: (now.getMonth() + 1) + "\uc6d4 " + now.getDate() + "\uc77c",
      accentColor: "#4F7CFF",
      counts: { todo: 2, inProgress: 1, retrying: 0, completed: 0, ended: 0 },
      activeTasks: [
        task(1, "\uc8fc\uac04 \ubcf4\uace0\uc11c \uc4f0\uae30", "\uc81c\ud488 \ub178\ud2b8", "in_progress",
             "\uc9c4\ud589 \uc911"),
        task(2, "\ub514\uc790\uc778 \ub9ac\ubdf0 \uc900\ube44", "\ud300 \ub178\ud2b8", "todo", "\ud560 \uc77c"),
        task(3, "\uba54\uc77c \uc815\ub9ac", "\uc624\ub298 \ud560 \uc77c", "todo", "\ud560 \uc77c")
      ],
      completedTasks: []
    };
  }

  function received(kind, payload) {
    var li = document.createElement("li");
    li.dataset.kind = kind;
    var name = document.createElement("strong");
    name.textContent = kind;
    var code = document.createElement("code");
    code.textContent = typeof payload === "string" ? payload : JSON.stringify(payload);
    li.append(name, " ", code);
    list.appendChild(li);
    document.documentElement.dataset.overlayEvents = String(list.children.length);
  }

  function done(text) {
    status.textContent = text;
    document.documentElement.dataset.overlay = "ready";
  }

  bridge.listen("pb-mac-notch-action", function (payload) { received("action", payload); });
  bridge.listen("pb-mac-notch-anchor", function (payload) { received("anchor", payload); });

  bridge.invoke("mac_notch_begin_session", { sessionNonce: nonce })
    .then(function () { return bridge.invoke("mac_notch_set_snapshot", { snapshot: snapshot() }); })
    .then(function () { done("\uc624\ub298 \ud560 \uc77c 3\uac1c\ub97c \ud654\uba74 \uac00\uc7a5\uc790\ub9ac\uc5d0 \ubcf4\ub0c8\uc5b4\uc694"); },
          function (error) { done("error: " + String(error)); });
})();
