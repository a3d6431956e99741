// The demo's day, shared by the demo page (the widgets' snapshot) and its
// calendar page: three blocks and one unscheduled task on the given date.
(function () {
  "use strict";
  function pad(n) { return (n < 10 ? "0" : "") + n; }

  function snapshot(now) {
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

  Object.defineProperty(window, "PlumeboardDemoDay", { value: Object.freeze({ snapshot: snapshot, pad: pad }) });
})();
