// The soak's page work, run once in the demo page as the body of an async
// function (pb-bench-desktop --script): a widget snapshot stored every 2 s, the
// edge overlay's snapshot sent every second with a few page calls beside it.
// After soakMs (defined by the harness before this text) it answers the
// counts.
const pb = window.__PB__;
const nonce = "soak-" + Date.now().toString(36);
let generation = 0, stores = 0, updates = 0, calls = 0, failures = 0, lastError = "";
const failed = (e) => { failures += 1; lastError = String(e); };
const pad = (n) => (n < 10 ? "0" : "") + n;
const dayKey = (d) => d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());

function widgetSnapshot() {
  const now = new Date();
  const minute = now.getHours() * 60 + now.getMinutes();
  const block = (id, start, end, done, inProgress, title, color) => ({
    id, noteId: "n-" + id, taskId: "t-" + id, title, noteTitle: "\uc624\ub298 \ud560 \uc77c",
    startMinute: start, endMinute: end, done, inProgress, inherited: false, color });
  return {
    version: 1, generatedAtMs: now.getTime(),
    timezone: Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC",
    dayKey: dayKey(now), dateLabel: (now.getMonth() + 1) + "\uc6d4 " + now.getDate() + "\uc77c", locale: "ko",
    counts: { total: 3, completed: 1, inProgress: 1, scheduledMinutes: 150 },
    blocks: [
      block("b1", Math.max(0, minute - 60), Math.max(1, minute - 30), true, false, "\uc544\uce68 \uac80\ud1a0", "#4F7CFF"),
      block("b2", minute, Math.min(1439, minute + 30), false, true, "\ub514\uc790\uc778 \ub9ac\ubdf0 " + stores, "#E35D70"),
      block("b3", Math.min(1438, minute + 60), Math.min(1439, minute + 120), false, false, "\uc8fc\uac04 \uacc4\ud68d", "#2FB38A")
    ],
    unscheduled: [{ id: "u1", noteId: "n-u1", taskId: "t-u1", title: "\uba54\uc77c \uc815\ub9ac", done: false }],
    deepLink: "plumeboard://calendar?view=timegrid&day=" + dayKey(now)
  };
}

function overlaySnapshot() {
  const now = new Date();
  generation += 1;
  const task = (n, text, state, label) => ({ noteId: "soak-note-" + n, taskId: "soak-task-" + n, text,
    noteTitle: "\uc81c\ud488 \ub178\ud2b8", state, statusLabel: label });
  return {
    version: 1, sessionNonce: nonce, generation, asOf: now.getTime(), dayKey: dayKey(now),
    dateLabel: (now.getMonth() + 1) + "\uc6d4 " + now.getDate() + "\uc77c", accentColor: "#4F7CFF",
    counts: { todo: 2, inProgress: 1, retrying: 0, completed: generation % 3, ended: 0 },
    activeTasks: [
      task(1, "\uc8fc\uac04 \ubcf4\uace0\uc11c " + generation, "in_progress", "\uc9c4\ud589 \uc911"),
      task(2, "\ub514\uc790\uc778 \ub9ac\ubdf0 \uc900\ube44", "todo", "\ud560 \uc77c"),
      task(3, "\uba54\uc77c \uc815\ub9ac", "todo", "\ud560 \uc77c")
    ],
    completedTasks: []
  };
}

await pb.invoke("mac_notch_begin_session", { sessionNonce: nonce });
setInterval(() => {
  pb.invoke("widget_set_snapshot", { snapshot: widgetSnapshot() }).then(() => { stores += 1; }, failed);
}, 2000);
const commands = ["get_app_zoom", "widget_capability", "desktop_notify_permission", "get_app_zoom", "widget_capability"];
setInterval(() => {
  pb.invoke("mac_notch_set_snapshot", { snapshot: overlaySnapshot() }).then(() => { updates += 1; }, failed);
  for (const command of commands) pb.invoke(command, {}).then(() => { calls += 1; }, failed);
}, 1000);
await new Promise((resolve) => setTimeout(resolve, soakMs));
return JSON.stringify({ stores, updates, calls, failures, lastError });
