// The screen stays awake while a colony runs: a screen wake lock is held from the run's first
// generations until the run-again question, and let go in the menus, the editor and while the
// page is hidden (the browser lets it go then too; it is taken again when the page shows
// during a run). A run is what its screen shows: the generation counter at the top right and
// no run-again question. Where the browser has no wake lock, or refuses one, the screen
// dims as the device decides.
"use strict";

(() => {
  const zolt = window.zolt;
  // Frames come by the hundred during a run: the screen is looked at this often at most.
  const LOOK_MS = 250;
  let timer = 0;
  let lock = null;
  let asking = false;

  const running = () => {
    if (zolt.exit) return false;
    const rows = zolt.screenText();
    return /Gen\. *-?\d+/.test(rows[0]?.slice(70) ?? "") && !rows.some((r) => r.includes("run ZOLT again"));
  };
  const wanted = () => document.visibilityState === "visible" && running();

  async function look() {
    timer = 0;
    const want = wanted();
    if (!want && lock) {
      const held = lock;
      lock = null;
      held.release().catch(() => {});
    } else if (want && !lock && !asking && navigator.wakeLock) {
      asking = true;
      try {
        const held = await navigator.wakeLock.request("screen");
        held.addEventListener("release", () => { if (lock === held) lock = null; });
        lock = held;
      } catch {
        // Refused (a battery saver, no permission): the run goes on all the same.
      } finally {
        asking = false;
      }
      // The run may have ended while the browser was asked.
      if (lock && !wanted()) look();
    }
  }

  zolt.watchFrames(() => { if (!timer) timer = setTimeout(look, LOOK_MS); });
  document.addEventListener("visibilitychange", () => { clearTimeout(timer); look(); });
})();
