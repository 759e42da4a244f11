// The screen's text for a screen reader: a hidden live region with one line a row, brought up
// to date at most once a second and only when the program showed a new frame, so that a
// reader is not flooded during a run and an idle page does no work at all.
"use strict";

(() => {
  const zolt = window.zolt;
  const mirror = document.getElementById("mirror");
  const CALM_MS = 1000;
  const lines = [];
  let timer = 0;
  let last = -Infinity;
  let seen = -1;
  zolt.mirrorUpdates = 0;

  function update() {
    timer = 0;
    if (zolt.frames === seen) return;
    seen = zolt.frames;
    last = performance.now();
    const rows = zolt.screenText().map((r) => r.trimEnd());
    while (lines.length < rows.length) lines.push(mirror.appendChild(document.createElement("div")));
    while (lines.length > rows.length) lines.pop().remove();
    // Only the rows that changed are touched: those are what a reader announces.
    rows.forEach((r, i) => { if (lines[i].textContent !== r) lines[i].textContent = r; });
    zolt.mirrorUpdates++;
  }

  zolt.watchFrames(() => {
    if (!timer) timer = setTimeout(update, Math.max(0, last + CALM_MS - performance.now()));
  });
})();
