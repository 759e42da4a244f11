// The page for everyone: no axe-core violation (with the help open too), the help from the
// program's own text, a hidden text mirror of the screen that keeps a calm pace, and focus
// that shows.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { serveSite, startBrowser, openGame, waitForScreen } from "./harness.mjs";

const AXE = await readFile(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

let site, chrome;
before(async () => { site = await serveSite(); chrome = await startBrowser(); });
after(async () => { await chrome?.close(); site?.close(); });

async function axeViolations(page) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: AXE });
  return page.evaluate(async () => (await window.axe.run(document)).violations.map(
      (v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`));
}

test("axe finds no violation on the main menu page, nor with the help open", async () => {
  const page = await openGame(chrome.browser, site.url);
  await page.waitForFunction(() => window.zolt.mirrorUpdates > 0, { polling: 20 });
  assert.deepEqual(await axeViolations(page), []);
  await page.click("#help-open");
  await page.waitForFunction(() => document.getElementById("help").open, { polling: 20 });
  assert.deepEqual(await axeViolations(page), []);
  await page.close();
});

test("the help lists the program's keys and the touch gestures; while open it keeps the keys, Escape closes it", async () => {
  const page = await openGame(chrome.browser, site.url);
  await page.click("#help-open");
  await page.waitForFunction(() => document.getElementById("help").open, { polling: 20 });
  const help = await page.$eval("#help", (d) => d.innerText);
  for (const line of ["Keys:", "  list screen  the mouse points and clicks",
                      "  running      > or . slows down", "long press", "two fingers", "Ctrl-C copies"])
    assert.ok(help.includes(line), `the help lacks "${line}":\n${help}`);
  // A key for the game while the help is open goes nowhere: had "1" opened the list, the "4"
  // below would ring its bell there instead of opening the instructions.
  await page.keyboard.press("1");
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => !document.getElementById("help").open, { polling: 20 });
  await page.waitForFunction(() => document.activeElement.id === "screen", { polling: 20 });
  await page.keyboard.press("4");
  await waitForScreen(page, "(* any key continues *)");
  assert.equal(await page.evaluate(() => window.zolt.bells), 0);
  await page.close();
});

test("the text mirror follows the screen, row for row, at most once a second", async () => {
  const page = await openGame(chrome.browser, site.url);
  const mirror = () => page.$$eval("#mirror > div", (rows) => rows.map((r) => r.textContent));
  await page.waitForFunction(() => document.getElementById("mirror").textContent.includes("5. Terminate"),
                             { polling: 20 });
  assert.deepEqual(await mirror(), (await page.evaluate(() => window.zolt.screenText())).map((r) => r.trimEnd()));
  // Hidden from sight, in the tree for a reader.
  const box = await page.$eval("#mirror", (m) => { const r = m.getBoundingClientRect(); return r.width * r.height; });
  assert.ok(box <= 1);
  // A run shows hundreds of frames a second; the mirror takes them in once a second.
  await page.keyboard.press("2");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
  for (const key of [" ", "ArrowRight", " ", "ArrowRight", " ", "Enter"]) await page.keyboard.press(key);
  await waitForScreen(page, "1. Play Game");
  await page.keyboard.press("1");
  await waitForScreen(page, "Gen.");
  await page.keyboard.press("<");
  const start = await page.evaluate(() => ({ updates: window.zolt.mirrorUpdates, frames: window.zolt.frames,
                                             t: performance.now() }));
  await page.waitForFunction((n) => window.zolt.mirrorUpdates >= n + 3, { polling: 20 }, start.updates);
  const end = await page.evaluate(() => ({ updates: window.zolt.mirrorUpdates, frames: window.zolt.frames,
                                           t: performance.now() }));
  assert.ok(end.updates - start.updates <= (end.t - start.t) / 1000 + 1,
            `${end.updates - start.updates} updates in ${(end.t - start.t).toFixed(0)} ms`);
  assert.ok(end.frames - start.frames > 2 * (end.updates - start.updates));
  assert.match((await mirror())[0], /Gen\. *\d+/);
  await page.close();
});

test("keyboard focus shows on the controls and the screen", async () => {
  const page = await openGame(chrome.browser, site.url);
  const outlines = [];
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press("Tab");
    outlines.push(await page.evaluate(() => {
      const e = document.activeElement;
      return `${e.id || e.tagName}: ${getComputedStyle(e).outlineStyle}`;
    }));
  }
  assert.ok(outlines.every((o) => !o.endsWith(": none")), outlines.join("\n"));
  assert.equal(outlines[0], "screen: solid");
  // Back on the screen, the keys are the game's again.
  await page.keyboard.down("Shift");
  for (let i = 1; i < outlines.length; i++) await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  await page.close();
});
