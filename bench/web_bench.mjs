// Figures of ZOLT's web page in Debian's headless Chromium, served locally: page load to the
// complete main menu, the bytes a browser transfers (gzip-compressed, as a server sends
// them), idle CPU at the main menu and in the editor, and generations per second at pause 0
// (the Gosper gun from the library), and the heap after large imports. Run by bench/run after tools/web; uses the browser
// tests' harness and their pinned puppeteer-core.
import { readdirSync, readFileSync, statSync } from "node:fs";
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

await chrome.close();
site.close();

console.log("figure".padEnd(38) + "measured".padEnd(30) + "goal".padEnd(30) + "result");
for (const r of rows) console.log(r[0].padEnd(38) + r[1].padEnd(30) + r[2].padEnd(30) + r[3]);
process.exitCode = rows.every((r) => r[3] === "PASS") ? 0 : 1;
