// Figures of ZOLT's web page in Debian's headless Chromium, served locally: page load to the
// complete main menu, the bytes a browser transfers (gzip-compressed, as a server sends
// them), key response (the first key of every screen too), idle CPU at the main menu and in
// the editor, and generations per second at pause 0 (the Gosper gun from the library, and the
// ash of zolt_terminal_bench's soup), the heap after large imports, axe-core's violations,
// and Lighthouse's scores with its mobile and its desktop settings on the site served as
// tools/web says. Run by bench/run after tools/web; uses the browser tests' harness, their
// pinned puppeteer-core and axe-core, and the pinned Lighthouse of bench/web.
import { spawn } from "node:child_process";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { SITE, serveSite, startBrowser, openGame, waitForScreen, pickByKeys } from "../tests/web/harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const rows = [];
const row = (figure, measured, goal, pass) =>
  rows.push([figure, measured, goal, pass ? "PASS" : "FAIL"]);

// Transferred size: every file of the site, each compressed as a server would.
let raw = 0, packed = 0;
for (const name of readdirSync(SITE)) {
  const file = path.join(SITE, name);
  if (!statSync(file).isFile()) continue;
  const bytes = readFileSync(file);
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
row("transferred size, gzip", `${(packed / 1024).toFixed(0)} KiB (${(raw / 1024).toFixed(0)} KiB raw)`,
    "< 400 KB", packed < 400 * 1000);

const site = await serveSite();
const chrome = await startBrowser();

// Key response: from a key's keydown in the page to the first frame painted after the
// program showed its answer (the screen's cells or cursor changed, or, during a run, the text
// expected appeared). The first key of every screen counts, each on a page of its own.
async function armKeyTimer(page) {
  await page.evaluate(() => {
    const z = window.zolt;
    const state = () => z.screenText().join("\n") + z.screenAttrs().join() + JSON.stringify(z.cursor());
    const timer = { start: 0, end: 0, before: "", expect: null };
    window.__keyTimer = timer;
    window.addEventListener("keydown", (e) => {
      if (timer.start && !timer.end) return;  // the answer of the key before is still due
      timer.start = e.timeStamp;
      timer.end = 0;
      timer.before = state();
    }, true);
    const show = z.show;
    z.show = (...args) => {
      show(...args);
      if (!timer.start || timer.end) return;
      const answered = timer.expect ? z.screenText().join("\n").includes(timer.expect) : state() !== timer.before;
      if (answered) { timer.end = -1; requestAnimationFrame(() => { timer.end = performance.now(); }); }
    };
  });
}

// Presses key and gives the milliseconds until the page showed the answer.
async function timedKey(page, key, expect = null) {
  await page.evaluate((x) => { Object.assign(window.__keyTimer, { start: 0, end: 0, expect: x }); }, expect);
  await page.keyboard.press(key);
  try {
    await page.waitForFunction(() => window.__keyTimer.end > 0, { polling: 5, timeout: 10000 });
  } catch (e) {
    const rows = await page.evaluate(() => window.zolt.screenText());
    throw new Error(`no answer to ${key} (${expect ?? "any change"}) on:\n${rows.join("\n")}`, { cause: e });
  }
  return page.evaluate(() => window.__keyTimer.end - window.__keyTimer.start);
}

// One road through every screen, its first key on each marked.
const ROAD = [
  ["main menu", "1", "Games of Zolt"], ["list screen", "ArrowDown"],
  ...Array(8).fill([null, "ArrowDown"]), ...Array(8).fill([null, "ArrowUp"]),
  [null, "Escape", "5. Terminate"], ["main menu again", "4"],
  ...Array(6).fill(["instruction page", "x"]),
  ["main menu again", "2"], ["editor", "ArrowRight"],
  ...[" ", "ArrowRight", " ", "ArrowRight", " ", "ArrowDown", "ArrowUp"].map((k) => [null, k]),
  [null, "Enter", "1. Play Game"], ["play menu", "2", "filename:"], ["save dialog", "A"],
  [null, "second letter"], [null, "Enter", "title:"], [null, "t"], [null, "Enter"],
  [null, "1", "Gen."], ["run", "x", "run ZOLT again"], ["run-again question", "y", "5. Terminate"],
];
// A run looks at the keys once a generation, after its pause: at the starting pause of 10
// ticks (549 ms) a key answers when the pause is over. Odd trials stop the run there, a
// figure of its own; even trials first take the pause to 0 with '<' and stop it then.
const PAUSE_10_MS = (10 * 65536 * 1000) / 1193182;
const pausedStops = [];
const keyTimes = [], firstTimes = new Map();
for (let trial = 0; trial < 5; trial++) {
  const page = await openGame(chrome.browser, site.url);
  await armKeyTimer(page);
  for (const [first, key, expect] of ROAD) {
    // An instruction page's key is the first of the next page; the last one leads back to the menu.
    if (first === "instruction page" && (await page.evaluate(() => window.zolt.screenText().join("").includes("5. Terminate")))) continue;
    if (first === "run" && trial % 2 === 1) {
      pausedStops.push(await timedKey(page, key, expect));
      continue;
    }
    if (first === "run") {
      await page.keyboard.press("<");
      await page.waitForFunction(() => Number(window.zolt.screenText()[0].match(/Gen\. *(\d+)/)?.[1] ?? 0) > 50,
                                 { polling: 20 });
    }
    // A name of its own for every trial's save: the saves of the trials before stay in storage.
    const ms = await timedKey(page, key === "second letter" ? "BCDEFGHIJ"[trial] : key, expect);
    keyTimes.push(ms);
    if (first) firstTimes.set(first, Math.max(firstTimes.get(first) ?? 0, ms));
  }
  await page.close();
}
const p99 = [...keyTimes].sort((a, b) => a - b)[Math.ceil(keyTimes.length * 0.99) - 1];
row("key response p99", `${p99.toFixed(0)} ms of ${keyTimes.length} keys`, "< 50 ms", p99 < 50);
const slowestFirst = Math.max(...firstTimes.values());
row("first key of every screen, slowest", `${slowestFirst.toFixed(0)} ms`, "< 50 ms", slowestFirst < 50);
const pausedStop = Math.max(...pausedStops);
row("stop key at pause 10, slowest", `${pausedStop.toFixed(0)} ms`, `< ${(PAUSE_10_MS + 50).toFixed(0)} ms (the pause + 50)`,
    pausedStop < PAUSE_10_MS + 50);
for (const [screen, ms] of firstTimes) row(`  first key: ${screen}`, `max ${ms.toFixed(0)} ms`, "", true);

// Load to the complete main menu: the menu's last row drawn, from navigation start.
const loads = [];
for (let i = 0; i < 7; i++) {
  const page = await chrome.browser.newPage();
  await page.goto(site.url);
  await waitForScreen(page, "5. Terminate");
  loads.push(await page.evaluate(() => performance.now()));
  await page.close();
}
row("page load to the main menu", `median ${median(loads).toFixed(0)} ms`, "< 300 ms",
    median(loads) < 300);

// Idle CPU: the page's main-thread task time over a few seconds of doing nothing.
async function idleShare(page, seconds) {
  const before = await page.metrics();
  await sleep(seconds * 1000);
  const after = await page.metrics();
  return (after.TaskDuration - before.TaskDuration) / seconds;
}
const page = await openGame(chrome.browser, site.url);
await sleep(500);
const menuIdle = await idleShare(page, 5);
row("idle CPU: main menu", `${(menuIdle * 100).toFixed(2)} % of a core`, "< 2 %", menuIdle < 0.02);
await page.keyboard.press("2");
await page.waitForFunction(() => !window.zolt.screenText().join("").includes("Options"));
await sleep(500);
const editorIdle = await idleShare(page, 5);
row("idle CPU: editor", `${(editorIdle * 100).toFixed(2)} % of a core`, "< 2 %",
    editorIdle < 0.02);
await page.close();

// Generations per second at pause 0: the gun picked from the list, one '<' to pause 0.
const run = await openGame(chrome.browser, site.url);
await run.keyboard.press("1");
await waitForScreen(run, "Games of Zolt");
await pickByKeys(run, "GOSPER");
await run.waitForFunction(() => /Gosper/i.test(window.zolt.screenText()[0]), { polling: 20 });
await waitForScreen(run, "Gen.");
await run.keyboard.press("<");
const generation = () =>
  run.evaluate(() => Number(window.zolt.screenText()[0].match(/Gen\. *(\d+)/)?.[1] ?? 0));
await sleep(500);
const g0 = await generation(), t0 = Date.now();
await sleep(3000);
const rate = ((await generation()) - g0) / ((Date.now() - t0) / 1000);
row("pause 0 in the page: generations/s", rate.toFixed(0), "(native: zolt_terminal_bench)", rate > 0);
await run.close();

// The same on zolt_terminal_bench's soup (2 cells in 5 over the tall screen, std::mt19937
// seed 1), which burns out in a few thousand generations: what follows is its ash, still
// lifes and blinkers. Its native figure is zolt_terminal_bench's "run at pause 0".
function mt19937(seed) {
  const mt = new Uint32Array(624);
  let next = 624;
  mt[0] = seed;
  for (let k = 1; k < 624; k++) mt[k] = Math.imul(1812433253, mt[k - 1] ^ (mt[k - 1] >>> 30)) + k;
  return () => {
    if (next === 624) {
      for (let k = 0; k < 624; k++) {
        const y = (mt[k] & 0x80000000) | (mt[(k + 1) % 624] & 0x7fffffff);
        mt[k] = mt[(k + 397) % 624] ^ (y >>> 1) ^ (y & 1 ? 0x9908b0df : 0);
      }
      next = 0;
    }
    let y = mt[next++];
    y ^= y >>> 11;
    y ^= (y << 7) & 0x9d2c5680;
    y ^= (y << 15) & 0xefc60000;
    return (y ^ (y >>> 18)) >>> 0;
  };
}
{
  const rng = mt19937(1);
  let soup = "E" + " ".repeat(36) + "SOUP";  // a pattern file of the tall screen, titled SOUP
  for (let r = 1; r <= 42; r++)
    for (let c = 0; c < 80; c++)
      if (rng() % 5 < 2) soup += String(r).padStart(2, "0") + String(c).padStart(2, "0");
  const ash = await openGame(chrome.browser, site.url);
  await ash.evaluate(() => localStorage.setItem("zolt-lines", "43"));
  await ash.reload();
  await waitForScreen(ash, "5. Terminate");
  await ash.evaluate((t) => window.zolt.importFile("SOUP.ZOL", new TextEncoder().encode(t)), soup);
  await ash.keyboard.press("1");
  await waitForScreen(ash, "Games of Zolt");
  await pickByKeys(ash, "SOUP");
  await waitForScreen(ash, "Gen.");
  await ash.keyboard.press("<");
  const at = () =>
    ash.evaluate(() => Number(window.zolt.screenText()[0].match(/Gen\. *(\d+)/)?.[1] ?? 0));
  await sleep(2000);
  const a0 = await at(), s0 = Date.now();
  await sleep(5000);
  const ashRate = ((await at()) - a0) / ((Date.now() - s0) / 1000);
  row("pause 0 in the page, soup ash: generations/s", ashRate.toFixed(0),
      "(native: zolt_terminal_bench run)", ashRate > 0);
  await ash.evaluate(() => localStorage.removeItem("zolt-lines"));
  await ash.close();
}

// The program's heap after importing 16 MiB of blank lines, of comments and of dead cells:
// memory grows with the cells kept, not with the lines read. A WebAssembly heap never
// shrinks, so its size after the imports is their peak.
const imports = await openGame(chrome.browser, site.url);
const heap = () => imports.evaluate(() => window.Module.HEAPU8.buffer.byteLength);
const heapBefore = await heap();
const SIXTEEN_MIB = 16 << 20;
for (const [name, line] of [["blank.cells", "\n"], ["notes.rle", "#C a comment\n"],
                            ["dead.cells", ".".repeat(79) + "\n"]]) {
  await imports.evaluate(
      (n, l, size) => window.zolt.importFile(n, new TextEncoder().encode(l.repeat(Math.floor(size / l.length)))),
      name, line, SIXTEEN_MIB);
}
const heapAfter = await heap();
const mib = (b) => (b / (1 << 20)).toFixed(0);
row("heap after 16 MiB imports", `${mib(heapAfter)} MiB (${mib(heapBefore)} before)`, "< 64 MB",
    heapAfter < 64e6);
await imports.close();

// A tap to its drawn cell: on an emulated phone, in the editor, from the finger's lift to the
// animation frame in which the page paints the cell's "*" (a tap flips its cell on the release).
{
  const phone = await chrome.browser.newPage();
  await phone.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
                        userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
  await phone.goto(site.url);
  await waitForScreen(phone, "5. Terminate");
  await phone.tap('#keys button[data-key="2"]');
  await phone.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
  const taps = [];
  for (let i = 0; i < 40; i++) {
    const row = 3 + (i % 20), col = 10 + 30 * Math.floor(i / 20);
    await phone.evaluate((r, c) => { window.tapPainted = new Promise((resolve) => {
      const canvas = document.getElementById("screen");
      canvas.addEventListener("pointerup", (e) => {
        const lifted = e.timeStamp;
        const look = () => {
          // Frames are painted in the animation frame after they come, behind this callback.
          if (window.zolt.screenText()[r][c] === "*") resolve(performance.now() - lifted);
          else requestAnimationFrame(look);
        };
        look();
      }, { once: true });
    }); }, row, col);
    const p = await phone.evaluate((r, c) => {
      const b = document.getElementById("screen").getBoundingClientRect();
      return { x: b.left + ((c + 0.5) * b.width) / 80, y: b.top + ((r + 0.5) * b.height) / 25 };
    }, row, col);
    await phone.touchscreen.tap(p.x, p.y);
    taps.push(await phone.evaluate(() => window.tapPainted));
  }
  const sorted = [...taps].sort((a, b) => a - b);
  const p99 = sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.99) - 1)];
  row("a tap to its drawn cell (phone)", `median ${median(taps).toFixed(0)} ms, p99 ${p99.toFixed(0)} ms`,
      "< 50 ms", p99 < 50);
  await phone.close();
}

// axe-core on the main menu page, and with the help open.
const axeSource = readFileSync(createRequire(path.join(process.cwd(), "package.json")).resolve("axe-core/axe.min.js"), "utf8");
const audited = await openGame(chrome.browser, site.url);
const violations = async () => {
  await audited.addScriptTag({ content: axeSource });
  return audited.evaluate(async () => (await window.axe.run(document)).violations.map((v) => v.id));
};
const axeFound = [...(await violations())];
await audited.click("#help-open");
axeFound.push(...(await violations()).map((id) => "help open: " + id));
row("axe-core violations (menu, help open)", axeFound.length ? axeFound.join(", ") : "none", "none",
    axeFound.length === 0);
await audited.close();

await chrome.close();
site.close();

// Lighthouse on the site as tools/web serves it (python3 -m http.server, which does not
// compress), with its mobile and its desktop settings.
const freePort = () => new Promise((resolve) => {
  const probe = createServer().listen(0, "127.0.0.1", () => { const { port } = probe.address(); probe.close(() => resolve(port)); });
});
let lighthouse = null;
try {
  lighthouse = await import("./web/lighthouse.mjs");
} catch (e) {
  row("Lighthouse", "not installed: npm ci in bench/web", "100 in each", false);
}
if (lighthouse) {
  const port = await freePort();
  const server = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1"], { cwd: SITE, stdio: "ignore" });
  try {
    const url = `http://127.0.0.1:${port}/`;
    for (let i = 0; i < 100; i++) {
      try { if ((await fetch(url)).ok) break; } catch { await sleep(50); }
    }
    const results = await lighthouse.lighthouseScores(url);
    for (const [settings, { scores, failing }] of Object.entries(results)) {
      const all = Object.values(scores).every((x) => x === 100);
      row(`Lighthouse 12.2.3, ${settings}`, lighthouse.CATEGORIES.map((c) => scores[c]).join(" / "),
          "100 / 100 / 100 / 100", all);
      for (const f of failing) console.log(`Lighthouse ${settings}: ${f}`);
    }
  } finally {
    server.kill();
  }
}

console.log("(Lighthouse: performance / accessibility / best practices / SEO)");
console.log("figure".padEnd(38) + "measured".padEnd(30) + "goal".padEnd(30) + "result");
for (const r of rows) console.log(r[0].padEnd(38) + r[1].padEnd(30) + r[2].padEnd(30) + r[3]);
process.exitCode = rows.every((r) => r[3] === "PASS") ? 0 : 1;
