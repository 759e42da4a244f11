// ZOLT's web page in Debian's headless Chromium: the program as the terminal plays it,
// driven with real pointer and key events over the canvas, read back through window.zolt.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { ROOT, serveSite, startBrowser, openGame, screenRows, waitForScreen, clickCell, cellPoint, readmeCapture,
         pressCtrlC, exitStatus, pickByKeys } from "./harness.mjs";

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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const at = (rows, r, c) => (rows[r] ?? "")[c] ?? " ";

// Create a New Game, and the editor's blank screen up.
async function startCreate(page) {
  await page.keyboard.press("2");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
}

// Moves the pointer onto a cell and waits until the page shows it there (the cell's
// attribute is no longer the editor's blank 0x11).
async function pointerTo(page, row, col) {
  const p = await cellPoint(page, row, col);
  await page.mouse.move(p.x, p.y);
  await page.waitForFunction((r, c) => window.zolt.screenAttrs()[r][c] !== 0x11, { polling: 20 }, row, col);
}

// Create a New Game, a blinker drawn by three clicks on row 10, and the play menu open.
async function drawBlinker(page) {
  await startCreate(page);
  for (const col of [40, 41, 42]) await clickCell(page, 10, col);
  await page.waitForFunction(() => window.zolt.screenText()[10].slice(40, 43) === "***", { polling: 20 });
  await clickCell(page, 0, 0, "right");
  await waitForScreen(page, "1. Play Game");
}

test("a blinker drawn with clicks plays, alternates, keeps running after a speed key and stops on the right button", async () => {
  const page = await openGame(chrome.browser, site.url);
  await drawBlinker(page);
  await page.keyboard.press("1");
  await waitForScreen(page, "Gen.");
  const seen = new Set();
  for (let i = 0; i < 200 && seen.size < 2; i++) {
    const rows = await screenRows(page);
    const across = at(rows, 10, 40) === "*" && at(rows, 10, 42) === "*" && at(rows, 9, 41) !== "*";
    const down = at(rows, 9, 41) === "*" && at(rows, 11, 41) === "*" && at(rows, 10, 40) !== "*";
    if (across) seen.add("across");
    if (down) seen.add("down");
    await sleep(10);
  }
  assert.deepEqual([...seen].sort(), ["across", "down"]);
  // A speed key changes the pause and the run goes on: the counter moves on after it.
  const generation = () => page.evaluate(() => Number(window.zolt.screenText()[0].match(/Gen\. *(\d+)/)[1]));
  const before = await generation();
  await page.keyboard.press(">");
  await page.waitForFunction((g) => Number(window.zolt.screenText()[0].match(/Gen\. *(\d+)/)[1]) > g + 2,
                             { polling: 20 }, before);
  assert.ok(!(await screenRows(page)).join("\n").includes("run ZOLT again"));
  // The run looks at the buttons once a generation, after its pause: the button is held
  // until it has seen it.
  const p = await cellPoint(page, 12, 70);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down({ button: "right" });
  await waitForScreen(page, "Would you like to run ZOLT again?");
  await page.mouse.up({ button: "right" });
  await page.keyboard.press("n");
  assert.equal(await exitStatus(page), 0);
  assert.equal(await page.$eval("#ended", (e) => e.hidden), false);
  await page.close();
});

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

test("Esc at the main menu rings the bell; Ctrl-C at the run-again question is the page's copy, and N then ends ZOLT", async () => {
  const page = await openGame(chrome.browser, site.url);
  const before = await screenRows(page);
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.zolt.bells === 1, { polling: 20 });
  // As every key does there, it blanks the row of "5. Terminate"; nothing else changes.
  const expected = before.map((r) => r.includes("5. Terminate") ? r.replace("5. Terminate", "            ") : r);
  assert.deepEqual(await screenRows(page), expected);
  await startCreate(page);
  await clickCell(page, 0, 0, "right");
  await waitForScreen(page, "1. Play Game");
  await page.keyboard.press("1");
  await waitForScreen(page, "Would you like to run ZOLT again?");
  await pressCtrlC(page);
  // Ctrl-C never reaches the program: the question still waits, and N answers it.
  await page.keyboard.press("n");
  assert.equal(await exitStatus(page), 0);
  await page.close();
});

// The main menu as painted, pixel for pixel, against a checked-in picture, so that the font
// and the colours cannot drift unseen. The cursor's cell is left out: it blinks.
// ZOLT_UPDATE_PICTURES=1 writes the picture anew.
test("the painted main menu matches its picture", async () => {
  const page = await openGame(chrome.browser, site.url);
  await sleep(300);  // a paint after the last frame
  const picture = path.join(import.meta.dirname, "main-menu.png");
  if (process.env.ZOLT_UPDATE_PICTURES === "1") {
    const url = await page.$eval("#screen", (c) => c.toDataURL("image/png"));
    await writeFile(picture, Buffer.from(url.split(",")[1], "base64"));
  }
  const reference = "data:image/png;base64," + (await readFile(picture)).toString("base64");
  const differing = await page.evaluate(async (ref) => {
    const canvas = document.getElementById("screen");
    const image = new Image();
    image.src = ref;
    await image.decode();
    if (image.width !== canvas.width || image.height !== canvas.height) return -1;
    const other = document.createElement("canvas");
    other.width = image.width;
    other.height = image.height;
    const ctx = other.getContext("2d");
    ctx.drawImage(image, 0, 0);
    const want = ctx.getImageData(0, 0, other.width, other.height).data;
    const got = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const cellW = canvas.width / 80, cellH = canvas.height / window.zolt.lines;
    const cur = window.zolt.cursor();
    let n = 0;
    for (let y = 0; y < canvas.height; y++) {
      for (let x = 0; x < canvas.width; x++) {
        if (Math.floor(y / cellH) === cur.row && Math.floor(x / cellW) === cur.col) continue;
        const i = (y * canvas.width + x) * 4;
        if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) n++;
      }
    }
    return n;
  }, reference);
  assert.equal(differing, 0, "pixels differing from tests/web/main-menu.png (-1: another size)");
  await page.close();
});

test("Ctrl-C at the main menu does not end ZOLT in the page; Terminate does, with status 0", async () => {
  const page = await openGame(chrome.browser, site.url);
  await pressCtrlC(page);
  await page.keyboard.press("5");
  assert.equal(await exitStatus(page), 0);
  await page.close();
});

// In the page Ctrl-C is the browser's copy and never reaches the save dialog's field, which
// Ctrl-U clears, as in the terminal. Keys typed faster than they are read are all kept: a
// 40-character name saves its first 35.
test("Ctrl-C in the save dialog leaves the field and the game; Ctrl-U clears the field", async () => {
  const page = await openGame(chrome.browser, site.url);
  await drawBlinker(page);
  await page.keyboard.press("2");
  await waitForScreen(page, "filename:");
  await page.keyboard.type("WRONGNAME");
  await waitForScreen(page, "WRONGNAME");
  await pressCtrlC(page);
  await page.keyboard.press("Z");
  await waitForScreen(page, "WRONGNAMEZ");
  await page.keyboard.down("Control");
  await page.keyboard.press("u");
  await page.keyboard.up("Control");
  await page.waitForFunction(() => !window.zolt.screenText().join("").includes("WRONG"), { polling: 20 });
  const typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  await page.keyboard.type(typed + "\r" + "title\r");
  await page.waitForFunction(() => !window.zolt.screenText().join("").includes("Specify"), { polling: 20 });
  const names = await page.evaluate(() => window.Module.FS.readdir("."));
  assert.ok(names.includes(typed.slice(0, 35) + ".ZOL"), names.join(" "));
  await page.keyboard.press("2");
  await waitForScreen(page, "filename:");
  // On the empty field too, Ctrl-C leaves the game as it is: the dialog takes the next name.
  await pressCtrlC(page);
  await page.keyboard.type("AFTER\r" + "title\r");
  await page.waitForFunction(() => window.Module.FS.readdir(".").includes("AFTER.ZOL"), { polling: 20 });
  assert.equal(await page.evaluate(() => window.zolt.exit), null);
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

test("the screen the program leaves is painted before the end notice", async () => {
  // Terminate on the main menu; N to the question after a run.
  const ends = {
    terminate: async (page) => page.keyboard.press("5"),
    "no more runs": async (page) => {
      await drawBlinker(page);
      await page.keyboard.press("1");
      await waitForScreen(page, "Gen.");
      await page.keyboard.press("x");
      await waitForScreen(page, "Would you like to run ZOLT again?");
      await page.keyboard.press("n");
    },
  };
  for (const [how, end] of Object.entries(ends)) {
    const page = await openGame(chrome.browser, site.url);
    await end(page);
    assert.equal(await exitStatus(page), 0, how);
    assert.ok((await screenRows(page)).every((r) => r === ""), how);
    // Every pixel of the canvas is the blank screen's, but the cursor's cell.
    const colours = await page.evaluate(() => {
      const c = document.getElementById("screen");
      const data = new Uint32Array(c.getContext("2d").getImageData(0, 0, c.width, c.height).data.buffer);
      const { row, col } = window.zolt.cursor();
      const cellHeight = c.height / window.zolt.lines;
      const seen = new Set();
      data.forEach((p, i) => {
        const x = i % c.width, y = Math.floor(i / c.width);
        if (Math.floor(x / 8) !== col || Math.floor(y / cellHeight) !== row) seen.add(p);
      });
      return seen.size;
    });
    assert.equal(colours, 1, how);
    await page.close();
  }
});

// The colony's lines as the program drew them: the live cells ("*"), the cells drawn through
// the console stream (0x1F: each flipped cell, live or not, as in the terminal), and the
// cells that are neither drawn nor the blank 0x11 fill. The cell under the mouse pointer
// (pointer: [row, column]) keeps its character but not its attribute.
async function colonyCells(page, pointer) {
  const { rows, attrs } = await page.evaluate(() => ({
    rows: window.zolt.screenText(), attrs: window.zolt.screenAttrs() }));
  const live = [], drawn = [], other = [];
  for (let r = 1; r < rows.length; r++) {
    for (let c = 0; c < 80; c++) {
      const ch = rows[r][c], attr = attrs[r][c];
      if (ch === "*") live.push([r, c]);
      if (pointer && pointer[0] === r && pointer[1] === c) continue;
      if (attr === 0x1f && (ch === "*" || ch === " ")) drawn.push([r, c]);
      else if (attr !== 0x11 || ch !== " ") other.push([r, c, ch, attr]);
    }
  }
  return { live, drawn, other };
}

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

// Keys that come in one task, as a key held down or a burst of keydowns sends them.
async function keyBurst(page, keys) {
  await page.evaluate((ks) => {
    for (const key of ks) document.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
  }, keys);
}

test("a burst of keys is taken whole on the list screen and in the editor", async () => {
  const page = await openGame(chrome.browser, site.url);
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  // 20 downs from the first name reach the band's last, row 24.
  await keyBurst(page, Array(20).fill("ArrowDown"));
  await page.waitForFunction(() => window.zolt.screenAttrs()[24][3] === 0x4b, { polling: 20 });
  await keyBurst(page, ["Escape"]);
  await waitForScreen(page, "5. Terminate");
  // 20 rights and a Space from line 1, column 0 flip the cell in column 20.
  await startCreate(page);
  await keyBurst(page, [...Array(20).fill("ArrowRight"), " "]);
  await page.waitForFunction(() => window.zolt.screenText()[1][20] === "*", { polling: 20 });
  assert.equal(await page.evaluate(() => window.zolt.bells), 0);
  await page.close();
});

test("a drag that leaves the screen lets go where the pointer stopped, not on the edge cell", async () => {
  const page = await openGame(chrome.browser, site.url);
  await startCreate(page);
  // Pressed on row 10, column 40, then dragged right past the canvas (the page holds the
  // pointer while a button is down) and let go there.
  const p = await cellPoint(page, 10, 40);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await sleep(30);
  const box = await page.evaluate(() => {
    const b = document.getElementById("screen").getBoundingClientRect();
    return { right: b.right, bottom: b.bottom };
  });
  await page.mouse.move(box.right + 40, p.y);
  await sleep(30);
  await page.mouse.up();
  await page.waitForFunction(() => window.zolt.screenText()[10][40] === "*", { polling: 20 });
  // So does one dragged below the last line: on its own row, not on the last.
  const q = await cellPoint(page, 20, 10);
  await page.mouse.move(q.x, q.y);
  await page.mouse.down();
  await page.mouse.move(q.x, box.bottom + 40);
  await sleep(30);
  await page.mouse.up();
  await page.waitForFunction(() => window.zolt.screenText()[20][10] === "*", { polling: 20 });
  await pointerTo(page, 15, 70);
  const { live } = await colonyCells(page, [15, 70]);
  assert.deepEqual(live, [[10, 40], [20, 10]]);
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
