// The demo's calendar page: the month of the demo's day with that day
// marked, and the day's blocks, as the desktop calendar window shows them.
(function () {
  "use strict";
  var now = new Date();
  var day = window.PlumeboardDemoDay.snapshot(now);
  var pad = window.PlumeboardDemoDay.pad;

  document.getElementById("month").textContent = now.getFullYear() + "\ub144 " + (now.getMonth() + 1) + "\uc6d4";
  document.getElementById("today").textContent = day.dateLabel + " \u00b7 " + day.counts.completed + "/" +
    day.counts.total + " \uc644\ub8cc";

  var body = document.querySelector("#grid tbody");
  var first = new Date(now.getFullYear(), now.getMonth(), 1);
  var cursor = new Date(first.getFullYear(), first.getMonth(), 1 - first.getDay());
  for (var week = 0; week < 6; ++week) {
    var row = document.createElement("tr");
    for (var d = 0; d < 7; ++d) {
      var cell = document.createElement("td");
      cell.textContent = String(cursor.getDate());
      if (cursor.getMonth() !== now.getMonth()) cell.className = "other";
      else if (cursor.getDate() === now.getDate()) cell.className = "is-today";
      row.appendChild(cell);
      cursor.setDate(cursor.getDate() + 1);
    }
    body.appendChild(row);
    if (cursor.getMonth() !== now.getMonth() && cursor > first) break;
  }

  function clock(minute) { return pad(Math.floor(minute / 60)) + ":" + pad(minute % 60); }
  var list = document.getElementById("blocks");
  day.blocks.forEach(function (b) {
    var item = document.createElement("li");
    var dot = document.createElement("span");
    dot.className = "dot";
    dot.style.background = b.color;
    var time = document.createElement("span");
    time.className = "time";
    time.textContent = clock(b.startMinute) + "\u2013" + clock(b.endMinute);
    var title = document.createElement("span");
    title.textContent = b.title;
    if (b.done) title.className = "done";
    item.appendChild(dot);
    item.appendChild(time);
    item.appendChild(title);
    list.appendChild(item);
  });
  document.documentElement.dataset.day = day.dayKey;
  document.documentElement.dataset.state = "ready";
})();
