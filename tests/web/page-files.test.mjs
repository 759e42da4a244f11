// ZOLT's web page in Debian's headless Chromium, its pattern files: saved, reloaded, loaded,
// edited, imported and downloaded, and the Lines control that chooses the library shown;
// driven with real pointer and key events over the canvas, read back through window.zolt.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { ROOT, serveSite, startBrowser, openGame, screenRows, waitForScreen, clickCell, exitStatus, pickByKeys,
         sleep, pointerTo, drawBlinker, colonyCells } from "./harness.mjs";

let site, chrome;
before(async () => { site = await serveSite(); chrome = await startBrowser(); });
after(async () => { await chrome?.close(); site?.close(); });

test("a saved pattern is in the list after the page is reloaded", async () => {
  const page = await openGame(chrome.browser, site.url);
  await drawBlinker(page);
  await page.keyboard.press("2");
  await waitForScreen(page, "filename:");
  await page.keyboard.type("MYBLINK\r", { delay: 10 });
  await waitForScreen(page, "title:");
  const persisted = await page.evaluate(() => window.zolt.persisted);
  await page.keyboard.type("My blinker ", { delay: 10 });
  // AltGr's characters come with Ctrl and Alt held on some systems; they are typed all the same.
  await page.evaluate(() => document.getElementById("screen").dispatchEvent(new KeyboardEvent(
    "keydown", { key: "@", ctrlKey: true, altKey: true, modifierAltGraph: true, bubbles: true })));
  await waitForScreen(page, "My blinker @");
  await page.keyboard.press("Enter");
  await page.waitForFunction((n) => window.zolt.persisted > n, { polling: 20 }, persisted);
  await page.reload();
  await waitForScreen(page, "5. Terminate");
  await page.keyboard.press("1");
  await waitForScreen(page, "MYBLINK");
  await page.close();
});

test("an imported RLE file is converted, listed and loads; a damaged one is refused with the converter's message", async () => {
  const page = await openGame(chrome.browser, site.url);
  const importText = (name, text) =>
    page.evaluate((n, t) => window.zolt.importFile(n, new TextEncoder().encode(t)), name, text);
  // The list has been scanned once already: the imports must show up on it all the same.
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  await page.keyboard.press("Escape");
  await waitForScreen(page, "1. Load a Game From Disk");
  assert.match(await importText("bad.rle", "x = 3, y = 1\n3q!\n"), /^zolt-convert: /);
  // The library has a GLIDER.ZOL, which stays; the import takes the next free name.
  assert.match(await importText("glider.rle", "#N Glider\nx = 3, y = 3\nbo$2bo$3o!\n"),
               /^Imported as GLIDER2\.ZOL/);
  // The other formats go through the same converter: Life 1.05, plaintext and Life 1.06.
  assert.match(await importText("rotor.lif", "#Life 1.05\n#N\n#P 0 0\n***\n"), /^Imported as ROTOR\.ZOL/);
  assert.match(await importText("frog.cells", "!Name: Frog\n.OOO\nOOO.\n"), /^Imported as FROG\.ZOL/);
  assert.match(await importText("square.life", "#Life 1.06\n0 0\n1 0\n0 1\n1 1\n"),
               /^Imported as SQUARE\.ZOL/);
  await page.keyboard.press("1");
  for (const name of ["GLIDER2", "ROTOR", "FROG", "SQUARE"]) await waitForScreen(page, name);
  await page.close();
});

// The typical road: Create, draw, save, play, stop, run again, Load, pick, run, end.
test("the typical road, from Create to Load and a second run", async () => {
  const page = await openGame(chrome.browser, site.url);
  await drawBlinker(page);
  await page.keyboard.press("2");
  await waitForScreen(page, "filename:");
  await page.keyboard.type("ROAD\r", { delay: 10 });
  await waitForScreen(page, "title:");
  await page.keyboard.type("Road\r", { delay: 10 });
  await page.waitForFunction(() => !window.zolt.screenText().join("\n").includes("title:"),
                             { polling: 20 });
  await page.keyboard.press("1");
  await waitForScreen(page, "Gen.");
  await page.keyboard.press("x");
  await waitForScreen(page, "Would you like to run ZOLT again?");
  await page.keyboard.press("y");
  await waitForScreen(page, "5. Terminate");
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  await pickByKeys(page, "ROAD");
  await page.waitForFunction(() => /Road.*Gen\./.test(window.zolt.screenText()[0]), { polling: 20 });
  await page.keyboard.press("x");
  await waitForScreen(page, "Would you like to run ZOLT again?");
  await page.keyboard.press("n");
  assert.equal(await exitStatus(page), 0);
  await page.close();
});

test("Edit draws over a loaded pattern: clicks flip cells and the screen shows the result", async () => {
  const page = await openGame(chrome.browser, site.url);
  await page.keyboard.press("3");
  await waitForScreen(page, "Games of Zolt");
  await pickByKeys(page, "BLOCK");
  await page.waitForFunction(() => /^ +Block *$/.test(window.zolt.screenText()[0]), { polling: 20 });
  const block = [[12, 39], [12, 40], [13, 39], [13, 40]];
  await page.waitForFunction(() => window.zolt.screenText()[13].slice(39, 41) === "**", { polling: 20 });
  assert.deepEqual((await colonyCells(page)).live, block);
  // One cell of the block off, two new ones on.
  await clickCell(page, 12, 39);
  await clickCell(page, 8, 20);
  await clickCell(page, 8, 21);
  await page.waitForFunction(() => window.zolt.screenText()[8].slice(20, 22) === "**", { polling: 20 });
  await pointerTo(page, 20, 70);  // the pointer off the cells
  const { live, drawn, other } = await colonyCells(page, [20, 70]);
  assert.deepEqual(live, [[8, 20], [8, 21], [12, 40], [13, 39], [13, 40]]);
  assert.deepEqual(drawn, [[8, 20], [8, 21], [12, 39], [12, 40], [13, 39], [13, 40]]);
  assert.deepEqual(other, []);
  assert.match((await screenRows(page))[0], /^ {35}Block$/);
  // The right button ends drawing; the play menu opens over the edited pattern.
  await clickCell(page, 0, 0, "right");
  await waitForScreen(page, "1. Play Game");
  await page.close();
});

// A page of its own, in a browser context with empty storage: for tests that depend on
// what is saved or chosen, whatever the other tests left.
async function openFresh(options = {}) {
  const context = await chrome.browser.createBrowserContext(options);
  const page = await openGame(context, site.url);
  return { page, context };
}

test("the Download button gives the bytes of the pattern file the program saved", async () => {
  const dir = await mkdtemp(path.join(tmpdir(), "zolt-download-"));
  const { page, context } = await openFresh({ downloadBehavior: { policy: "allow", downloadPath: dir } });
  await drawBlinker(page);
  await page.keyboard.press("2");
  await waitForScreen(page, "filename:");
  await page.keyboard.type("FETCHME\r", { delay: 10 });
  await waitForScreen(page, "title:");
  await page.keyboard.type("Fetch me\r", { delay: 10 });
  await page.waitForFunction(() => !window.zolt.screenText().join("\n").includes("title:"), { polling: 20 });
  const saved = Buffer.from(await page.evaluate(() => Array.from(window.Module.FS.readFile("FETCHME.ZOL"))));
  // The list of saved patterns is read again when it takes the focus, as a click gives it.
  await page.focus("#saved");
  await page.select("#saved", "FETCHME.ZOL");
  await page.click("#download");
  // The browser writes the file under its own name only once it is complete.
  const file = path.join(dir, "FETCHME.ZOL");
  for (let i = 0; i < 200 && !existsSync(file); i++) await sleep(25);
  assert.deepEqual(await readFile(file), saved);
  assert.match(saved.toString("latin1"), /^C {32}Fetch me\d+$/);
  await context.close();
  await rm(dir, { recursive: true, force: true });
});

test("a file taken by the Import button is converted and listed by the next Load, the list having been shown before", async () => {
  const dir = await mkdtemp(path.join(tmpdir(), "zolt-import-"));
  const file = path.join(dir, "spinner.rle");
  await writeFile(file, "#N Spinner\nx = 3, y = 1\n3o!\n");
  const { page, context } = await openFresh();
  // The first Load scans the folder; Esc goes back to the menu.
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  assert.ok(!(await screenRows(page)).join("\n").includes("SPINNER"));
  await page.keyboard.press("Escape");
  await waitForScreen(page, "5. Terminate");
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#import")]);
  await chooser.accept([file]);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Imported as SPINNER.ZOL"),
                             { polling: 20 });
  assert.ok(await page.$eval("#saved", (s) => [...s.options].some((o) => o.value === "SPINNER.ZOL")));
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  await pickByKeys(page, "SPINNER");
  await page.waitForFunction(() => /Spinner.*Gen\./.test(window.zolt.screenText()[0]), { polling: 20 });
  await context.close();
  await rm(dir, { recursive: true, force: true });
});

// Two files chosen one after the other are both in flight before the program takes either:
// each has its own temporary file (the same ending here) and its own answer.
test("two imports in flight are each converted and each answered", { timeout: 30000 }, async () => {
  const { page, context } = await openFresh();
  const said = await page.evaluate(() => {
    const bytes = (t) => new TextEncoder().encode(t);
    return Promise.all([
      window.zolt.importFile("first.rle", bytes("#N First\nx = 1, y = 1\no!\n")),
      window.zolt.importFile("bad.rle", bytes("x = 3, y = 1\n3q!\n")),
      window.zolt.importFile("second.rle", bytes("#N Second\nx = 2, y = 1\n2o!\n")),
    ]);
  });
  assert.match(said[0], /^Imported as FIRST\.ZOL/);
  assert.match(said[1], /^zolt-convert: .*unexpected 'q'/);
  assert.match(said[2], /^Imported as SECOND\.ZOL/);
  const { first, second, temporary } = await page.evaluate(() => {
    const FS = window.Module.FS;
    const text = (n) => new TextDecoder("latin1").decode(FS.readFile(n));
    return { first: text("FIRST.ZOL"), second: text("SECOND.ZOL"),
             temporary: FS.readdir("/tmp").filter((n) => n.startsWith("import")) };
  });
  assert.match(first, /^C +First\d+$/);
  assert.match(second, /^C +Second\d+$/);
  assert.deepEqual(temporary, []);
  await page.keyboard.press("1");
  for (const name of ["FIRST", "SECOND"]) await waitForScreen(page, name);
  await context.close();
});

// The page offers for download what the program's list shows: a hidden pattern file or a
// folder with a pattern's name is on neither.
test("the Download list holds the listed patterns only, no hidden file and no folder", async () => {
  const { page, context } = await openFresh();
  await page.evaluate(() => {
    const FS = window.Module.FS;
    FS.writeFile(".x.ZOL", FS.readFile("GLIDER.ZOL"));
    FS.writeFile(".hidden.zol", FS.readFile("GLIDER.ZOL"));
    FS.mkdir("FOLDER.ZOL");
  });
  await page.focus("#saved");
  const offered = await page.$eval("#saved", (s) => [...s.options].map((o) => o.value));
  const library = (await readdir(path.join(ROOT, "patterns/library/25"))).filter((n) => n.endsWith(".ZOL")).sort();
  assert.deepEqual(offered, library);
  await context.close();
});

test("the Lines control switches to 43 lines in the 8x8 font, with the 43-line library, and back to 25", async () => {
  const { page, context } = await openFresh();
  const shape = () => page.evaluate(() => {
    const c = document.getElementById("screen");
    return { width: c.width, height: c.height, rows: window.zolt.screenText().length };
  });
  assert.deepEqual(await shape(), { width: 640, height: 25 * 16, rows: 25 });
  await Promise.all([page.waitForNavigation(), page.select("#lines", "43")]);
  await waitForScreen(page, "5. Terminate");
  assert.deepEqual(await shape(), { width: 640, height: 43 * 8, rows: 43 });
  // The list is a screen of 25 lines: it fills the canvas in the 8 x 16 font, as the PC's
  // display switched to a 25-line mode did, in a box of the same size on the page.
  const box = () => page.$eval("#screen", (c) => c.getBoundingClientRect().toJSON());
  const menuBox = await box();
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  await page.waitForFunction(() => document.getElementById("screen").height === 25 * 16, { polling: 20 });
  assert.deepEqual(await shape(), { width: 640, height: 25 * 16, rows: 25 });
  assert.deepEqual(await box(), menuBox);
  // The 43-line library's block lies lower than the 25-line one's: rows 21 and 22.
  await pickByKeys(page, "BLOCK");
  await waitForScreen(page, "Gen.");
  const rows = await screenRows(page);
  assert.deepEqual(rows.map((r, i) => [i, r]).filter(([, r]) => r.includes("*")),
                   [[21, " ".repeat(39) + "**"], [22, " ".repeat(39) + "**"]]);
  await page.keyboard.press("x");
  await waitForScreen(page, "Would you like to run ZOLT again?");
  await page.keyboard.press("n");
  await page.waitForFunction(() => window.zolt.exit !== null, { polling: 20 });
  await Promise.all([page.waitForNavigation(), page.select("#lines", "25")]);
  await waitForScreen(page, "5. Terminate");
  assert.deepEqual(await shape(), { width: 640, height: 25 * 16, rows: 25 });
  await context.close();
});
