// The page's saved games across tabs, the store of earlier pages carried over, and imports:
// tabs of one browser context share its IndexedDB, as a user's tabs of the page do.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { ROOT, serveSite, startBrowser, openGame, waitForScreen, clickCell, exitStatus } from "./harness.mjs";

let site, chrome;
before(async () => { site = await serveSite(); chrome = await startBrowser(); });
after(async () => { await chrome?.close(); site?.close(); });

const screen = (page) => page.evaluate(() => window.zolt.screenText().join("\n"));

// The tab a step works in is brought to the front first: a tab in the background draws no
// frames and has its timers slowed to one a second, as a user's hidden tab has.
// Create a New Game, one cell drawn, and the play menu open.
async function createAndDraw(page) {
  await page.bringToFront();
  await page.keyboard.press("2");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
  await clickCell(page, 10, 40);
  await page.waitForFunction(() => window.zolt.screenText()[10][40] === "*", { polling: 20 });
  await clickCell(page, 0, 0, "right");
  await waitForScreen(page, "1. Play Game");
}

// The play menu's Save Game with the dialog's two lines typed; resolves once the dialog has
// closed (the overwrite question may follow), or at once when not closed.
async function typeSave(page, name, title, { closed = true } = {}) {
  await page.bringToFront();
  await page.keyboard.press("2");
  await waitForScreen(page, "filename:");
  await page.keyboard.type(name + "\r", { delay: 10 });
  await waitForScreen(page, "title:");
  await page.keyboard.type(title + "\r", { delay: 10 });
  if (closed) await page.waitForFunction(() => !window.zolt.screenText().join("\n").includes("title:"), { polling: 20 });
}

// A save through the dialog, once stored.
async function save(page, name, title) {
  const persisted = await page.evaluate(() => window.zolt.persisted);
  await typeSave(page, name, title);
  await page.waitForFunction((n) => window.zolt.persisted > n, { polling: 20 }, persisted);
}

const importText = (page, name, text) =>
  page.evaluate((n, t) => window.zolt.importFile(n, new TextEncoder().encode(t)), name, text);
const offered = (page) => page.$eval("#saved", (s) => [...s.options].map((o) => o.value));
const fileText = (page, name) =>
  page.evaluate((n) => new TextDecoder("latin1").decode(window.Module.FS.readFile(n)), name);

// The names on the list screen of a new tab, which reads the storage afresh.
async function listedInNewTab(context, names) {
  const page = await openGame(context, site.url);
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  for (const n of names) await waitForScreen(page, n);
  return page;
}

test("two tabs save through the dialog and import: nothing of either is lost, the list and the question see both",
     { timeout: 60000 }, async () => {
  const context = await chrome.browser.createBrowserContext();
  // Both tabs are open before either saves: each has the folder as it was then.
  const a = await openGame(context, site.url);
  const b = await openGame(context, site.url);
  await createAndDraw(a);
  await createAndDraw(b);
  await save(a, "AAA", "Tab A");
  // The download list follows this tab's save without being touched.
  await a.waitForFunction(() => [...document.getElementById("saved").options].some((o) => o.value === "AAA.ZOL"),
                          { polling: 20 });
  await save(b, "BBB", "Tab B");
  // ... and the other tab's, told by the channel.
  await a.bringToFront();
  await a.waitForFunction(() => [...document.getElementById("saved").options].some((o) => o.value === "BBB.ZOL"),
                          { polling: 20 });
  // Imports in both: b's takes a name free in every tab, and removes nothing.
  assert.match(await importText(a, "frog.cells", "!Name: Frog\n.OOO\nOOO.\n"), /^Imported as FROG\.ZOL/);
  await b.bringToFront();
  assert.match(await importText(b, "frog.cells", "!Name: Frog\nOO\n"), /^Imported as FROG2\.ZOL/);
  const fresh = await listedInNewTab(context, ["AAA", "BBB", "FROG", "FROG2"]);
  await fresh.close();
  // The same name after Create: b, which never saw AAA.ZOL, asks before replacing it.
  await typeSave(b, "AAA", "Tab B again");
  await waitForScreen(b, "AAA.ZOL already exits!");
  const persisted = await b.evaluate(() => window.zolt.persisted);
  await b.keyboard.press("y");
  await b.waitForFunction((n) => window.zolt.persisted > n, { polling: 20 }, persisted);
  const again = await listedInNewTab(context, ["AAA", "BBB"]);
  assert.match(await fileText(again, "AAA.ZOL"), /^C +Tab B again\d+$/);
  assert.match(await fileText(again, "BBB.ZOL"), /^C +Tab B\d+$/);
  await context.close();
});

test("two tabs saving one new name at once: one stores it, the other asks before replacing it",
     { timeout: 60000 }, async () => {
  const context = await chrome.browser.createBrowserContext();
  const tabs = [await openGame(context, site.url), await openGame(context, site.url)];
  for (const tab of tabs) {
    await createAndDraw(tab);
    // The tab's storing waits until both tabs have found the name free.
    await tab.evaluate(() => {
      const storage = window.zolt.storage, store = storage.store;
      const held = new Promise((resolve) => { window.release = resolve; });
      window.storing = false;
      storage.store = async (...args) => { window.storing = true; await held; return store.apply(storage, args); };
    });
  }
  // The screen shows the dialog's close only once the program waits again.
  await typeSave(tabs[0], "SAME", "Tab A", { closed: false });
  await typeSave(tabs[1], "SAME", "Tab B", { closed: false });
  for (const tab of tabs) await tab.waitForFunction(() => window.storing, { polling: 20 });
  await Promise.all(tabs.map((tab) => tab.evaluate(() => window.release())));
  // Each tab either stored its save or asks.
  const outcome = (tab) => tab.waitForFunction(() => {
    if (window.zolt.screenText().join("\n").includes("SAME.ZOL already exits!")) return "asked";
    return window.zolt.persisted > 0 ? "stored" : false;
  }, { polling: 20 }).then((h) => h.jsonValue());
  const outcomes = await Promise.all(tabs.map(outcome));
  assert.deepEqual([...outcomes].sort(), ["asked", "stored"]);
  const asker = tabs[outcomes.indexOf("asked")];
  const winner = outcomes.indexOf("stored") === 0 ? "Tab A" : "Tab B";
  const loser = winner === "Tab A" ? "Tab B" : "Tab A";
  let fresh = await listedInNewTab(context, ["SAME"]);
  assert.match(await fileText(fresh, "SAME.ZOL"), new RegExp("^C +" + winner + "\\d+$"));
  await fresh.close();
  // Y replaces it, as for any name taken.
  await asker.keyboard.press("y");
  await asker.waitForFunction(() => window.zolt.persisted > 0, { polling: 20 });
  await waitForScreen(asker, "1. Play Game");
  fresh = await listedInNewTab(context, ["SAME"]);
  assert.match(await fileText(fresh, "SAME.ZOL"), new RegExp("^C +" + loser + "\\d+$"));
  await context.close();
});

test("a save the storage refuses says so on the page and is never reported as saved", async () => {
  const context = await chrome.browser.createBrowserContext();
  const page = await openGame(context, site.url);
  await createAndDraw(page);
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = () => { throw new DOMException("the disk is full", "QuotaExceededError"); };
  });
  await typeSave(page, "LOST", "Lost", { closed: false });
  assert.equal(await exitStatus(page), 1);
  assert.match(await page.evaluate(() => window.zolt.exit.message), /LOST\.ZOL could not be written/);
  assert.match(await page.$eval("#status", (s) => s.textContent), /^Saving to the browser's storage failed: .*full/);
  assert.equal(await page.evaluate(() => window.zolt.persisted), 0);
  const fresh = await listedInNewTab(context, ["GLIDER"]);
  assert.ok(!(await screen(fresh)).includes("LOST"));
  await context.close();
});

// The page kept its files in Emscripten's IDBFS before: a database named "/zolt" whose store
// FILE_DATA has a record for every folder and file, keyed by path.
test("the files of the earlier page's store are carried over, the user's own versions kept", async () => {
  const context = await chrome.browser.createBrowserContext();
  const setup = await context.newPage();
  await setup.goto(site.url + "storage.js");  // the site's origin, without the page
  const glider = [...await readFile(path.join(ROOT, "patterns/library/25/GLIDER.ZOL"))];
  await setup.evaluate((bytes) => new Promise((resolve, reject) => {
    const r = indexedDB.open("/zolt", 21);
    r.onupgradeneeded = () => r.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp");
    r.onerror = () => reject(r.error);
    r.onsuccess = () => {
      const tx = r.result.transaction("FILE_DATA", "readwrite");
      const files = tx.objectStore("FILE_DATA");
      const when = new Date();
      const file = (text) => ({ timestamp: when, mode: 0o100644,
                                contents: typeof text === "string" ? new TextEncoder().encode(text) : new Uint8Array(text) });
      files.put({ timestamp: when, mode: 0o40755 }, "/zolt/25");
      files.put(file(bytes), "/zolt/25/OLDSAVE.ZOL");
      files.put(file(bytes.slice(0, -1).concat([0x39])), "/zolt/25/GLIDER.ZOL");  // the user's own
      files.put(file(""), "/zolt/25/.seeded");
      tx.oncomplete = () => { r.result.close(); resolve(); };
    };
  }), glider);
  await setup.close();
  const page = await listedInNewTab(context, ["OLDSAVE"]);
  // The library was copied into the folder once, by the earlier page; the user's GLIDER.ZOL stays.
  const text = await screen(page);
  assert.ok(!text.includes("BLOCK"), text);
  assert.equal((await fileText(page, "GLIDER.ZOL")).slice(-1), "9");
  // From the new store now, after a reload too.
  await page.reload();
  await waitForScreen(page, "5. Terminate");
  await page.keyboard.press("1");
  await waitForScreen(page, "OLDSAVE");
  await context.close();
});

test("imports name the user's file, take its name as title, and after the end say why they are not taken", async () => {
  const context = await chrome.browser.createBrowserContext();
  const page = await openGame(context, site.url);
  assert.equal(await importText(page, "bad.rle", "x = 3, y = 1\n3q!\n"),
               "zolt-convert: bad.rle:2: unexpected 'q' in the pattern (RLE holds run counts, b, o, $ and !)\n");
  assert.match(await importText(page, "frog.cells", ".OOO\nOOO.\n"), /^Imported as FROG\.ZOL/);
  assert.match(await fileText(page, "FROG.ZOL"), /^C +frog\d+$/);
  await page.keyboard.press("5");
  assert.equal(await exitStatus(page), 0);
  assert.equal(await importText(page, "late.rle", "o!\n"),
               "ZOLT has ended: the file cannot be imported until \"Start again\".");
  await context.close();
});
