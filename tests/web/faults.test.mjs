// Faults of the page that a new user meets: Ctrl-C, the browser's copy, must copy the
// screen and leave the game running (Terminate still ends it).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { serveSite, startBrowser, openGame, waitForScreen, pressCtrlC, exitStatus } from "./harness.mjs";

let site, chrome;
before(async () => {
  site = await serveSite();
  chrome = await startBrowser();
  await chrome.browser.defaultBrowserContext().overridePermissions(
      new URL(site.url).origin, ["clipboard-read", "clipboard-sanitized-write"]);
});
after(async () => { await chrome?.close(); site?.close(); });

const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

test("Ctrl-C copies the screen's text, 80 columns a line, and the game goes on until Terminate", async () => {
  const page = await openGame(chrome.browser, site.url);
  await page.evaluate(() => navigator.clipboard.writeText("before"));
  await pressCtrlC(page);
  await page.waitForFunction(async () => (await navigator.clipboard.readText()) !== "before", { polling: 20 });
  const copied = (await clipboard(page)).split("\n");
  assert.deepEqual(copied, await page.evaluate(() => window.zolt.screenText()));
  assert.equal(copied.length, 25);
  assert.ok(copied.every((line) => line.length === 80));
  assert.ok(copied.some((line) => line.includes("5. Terminate")));
  assert.equal(await page.evaluate(() => window.zolt.exit), null);
  // The program never saw it: the menu takes its keys as before, and the next copy is of the
  // screen shown then.
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  await pressCtrlC(page);
  await page.waitForFunction(async () => (await navigator.clipboard.readText()).includes("Games of Zolt"),
                             { polling: 20 });
  await page.keyboard.press("Escape");
  await waitForScreen(page, "5. Terminate");
  await page.keyboard.press("5");
  assert.equal(await exitStatus(page), 0);
  await page.close();
});
