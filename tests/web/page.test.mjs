// ZOLT's web page in Debian's headless Chromium: the program as the terminal plays it,
// driven with real pointer and key events over the canvas, read back through window.zolt.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { serveSite, startBrowser, openGame, screenRows, waitForScreen, clickCell, readmeCapture } from "./harness.mjs";

let site, chrome;
before(async () => { site = await serveSite(); chrome = await startBrowser(); });
after(async () => { await chrome?.close(); site?.close(); });

test("the title and the main menu are exactly the terminal's", async () => {
  const page = await openGame(chrome.browser, site.url);
  const rows = await screenRows(page);
  const expected = await readmeCapture("title");
  assert.deepEqual(rows.slice(0, expected.length), expected);
  assert.ok(rows.slice(expected.length).every((r) => r === ""));
  await page.close();
});
