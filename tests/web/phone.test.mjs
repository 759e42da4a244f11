// ZOLT's web page on an emulated phone (390 x 844, touch, device pixel ratio 3): played by
// taps, long presses, the on-screen keys and the device's keyboard, and laid out to fit.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { serveSite, startBrowser, waitForScreen, screenRows, exitStatus } from "./harness.mjs";

let site, chrome;
before(async () => { site = await serveSite(); chrome = await startBrowser(); });
after(async () => { await chrome?.close(); site?.close(); });

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// A phone's page in a context of its own (empty storage), at the main menu.
// setup: what runs in the page before its scripts (the browser's APIs stubbed).
async function openPhone({ lines = 25, setup = null } = {}) {
  const context = await chrome.browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: PHONE,
                       userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Mobile Safari/537.36" });
  const errors = [];
  page.on("pageerror", (e) => { errors.push(e); console.error("page error:", e); });
  if (lines === 43) await page.evaluateOnNewDocument(() => localStorage.setItem("zolt-lines", "43"));
  if (setup) await page.evaluateOnNewDocument(setup);
  await page.goto(site.url);
  await waitForScreen(page, "5. Terminate");
  return { page, context, errors };
}

// The centre of a cell of the screen shown, in page coordinates.
const cellPoint = (page, row, col) => page.evaluate((r, c) => {
  const box = document.getElementById("screen").getBoundingClientRect();
  const rows = window.zolt.shownLines > 25 ? 43 : 25;
  return { x: box.left + ((c + 0.5) * box.width) / 80, y: box.top + ((r + 0.5) * box.height) / rows };
}, row, col);

async function tap(page, row, col) {
  const p = await cellPoint(page, row, col);
  await page.touchscreen.tap(p.x, p.y);
}

// A finger held on a cell until the screen shows text, then lifted.
async function longPress(page, row, col, until) {
  const p = await cellPoint(page, row, col);
  await page.touchscreen.touchStart(p.x, p.y);
  await waitForScreen(page, until);
  await page.touchscreen.touchEnd();
}

// A tap on the first place the screen shows text (a menu line, the Y or N of a question).
// at: the column within the text (its middle when not given).
async function tapText(page, text, at = Math.floor(text.length / 2)) {
  const rows = await screenRows(page);
  const row = rows.findIndex((r) => r.includes(text));
  assert.ok(row >= 0, text + " is not on the screen:\n" + rows.join("\n"));
  await tap(page, row, rows[row].indexOf(text) + at);
}

const onScreenKey = (page, key) => page.tap(`#keys button[data-key="${key}"]`);
const liveCells = async (page) => (await screenRows(page)).flatMap(
  (r, row) => [...r].flatMap((ch, col) => (row > 0 && ch === "*" ? [[row, col]] : [])));

test("on a phone, by taps alone: Create, cells drawn by taps, a long press to the play menu, a save by both keyboards, a run stopped by a long press", async () => {
  const { page, context } = await openPhone();
  // The screen spans the width, nothing scrolls sideways, the keys stand below the screen.
  const layout = await page.evaluate(() => ({
    screen: document.getElementById("screen").getBoundingClientRect().toJSON(),
    keys: document.getElementById("keys").getBoundingClientRect().toJSON(),
    scrollWidth: document.documentElement.scrollWidth, innerWidth,
    touchAction: getComputedStyle(document.getElementById("screen")).touchAction }));
  assert.equal(layout.innerWidth, 390);
  assert.equal(layout.scrollWidth, 390);
  assert.deepEqual([layout.screen.left, layout.screen.width], [0, 390]);
  assert.equal(layout.screen.height, 390 / 1.6);
  assert.ok(layout.keys.top >= layout.screen.bottom && layout.keys.bottom <= 844, JSON.stringify(layout));
  assert.equal(layout.touchAction, "none");

  await tapText(page, "2. Create a New Game");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
  for (const col of [40, 41, 42]) await tap(page, 10, col);
  await page.waitForFunction(() => window.zolt.screenText()[10].slice(40, 43) === "***", { polling: 20 });
  // The long press is the right button alone: the cell under it stays as it was.
  await longPress(page, 15, 20, "1. Play Game");
  assert.deepEqual(await liveCells(page), [[10, 40], [10, 41], [10, 42]]);

  // The save dialog's field: the device's keyboard comes up for it (the text field has the
  // focus), and both keyboards type into it.
  await tapText(page, "2. Save Game");
  await waitForScreen(page, "filename:");
  await page.waitForFunction(() => document.activeElement?.id === "line-field", { polling: 20 });
  await page.keyboard.type("PHONX");
  await waitForScreen(page, "filename: PHONX");
  await onScreenKey(page, "Backspace");
  await page.keyboard.type("E");
  await waitForScreen(page, "filename: PHONE");
  assert.equal(await page.$eval("#line-field", (f) => f.value), "PHONE");
  await onScreenKey(page, "Enter");
  await waitForScreen(page, "title:");
  // An autocorrection replaces a whole word, a composition ends in one: the program gets
  // the text as the field ends up with it.
  await page.keyboard.type("Tset");
  await waitForScreen(page, "title: Tset");
  await page.$eval("#line-field", (f) => {
    f.value = "Test";
    f.dispatchEvent(new InputEvent("input", { inputType: "insertReplacementText", bubbles: true }));
  });
  await page.keyboard.sendCharacter(" tap");
  await waitForScreen(page, "title: Test tap");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.Module.FS.readdir(".").includes("PHONE.ZOL"), { polling: 20 });
  const saved = await page.evaluate(() => new TextDecoder().decode(window.Module.FS.readFile("PHONE.ZOL")));
  assert.match(saved, /^C +Test tap\d+$/);
  // Once the line input is over the field lets go of the focus (and so the keyboard).
  await page.waitForFunction(() => document.activeElement?.id !== "line-field", { polling: 20 });
  assert.equal(await page.$eval("#line-field", (f) => f.value), "");

  await waitForScreen(page, "1. Play Game");
  await tapText(page, "1. Play Game");
  await waitForScreen(page, "Gen.");
  await longPress(page, 20, 60, "Would you like to run ZOLT again?");
  await tapText(page, "Y/N", 2);
  assert.equal(await exitStatus(page), 0);
  await context.close();
});

test("on the 43-line page a 25-line screen fills the canvas in the 8 x 16 font, and taps map by its lines", async () => {
  const { page, context } = await openPhone({ lines: 43 });
  const box = () => page.$eval("#screen", (c) => c.getBoundingClientRect().toJSON());
  const menuBox = await box();
  assert.deepEqual(await page.$eval("#screen", (c) => [c.width, c.height]), [640, 344]);
  await onScreenKey(page, "1");
  await waitForScreen(page, "Games of Zolt");
  await page.waitForFunction(() => document.getElementById("screen").height === 400, { polling: 20 });
  assert.deepEqual(await box(), menuBox, "the displayed box keeps its size and shape");
  // Every cell of the list is its 8 x 16 glyph, row by row: check the first row's title and
  // a cell of the last row.
  const mismatches = await page.evaluate(async () => {
    const font = new Uint8Array(await (await fetch("font8x16.bin")).arrayBuffer());
    const canvas = document.getElementById("screen");
    const px = canvas.getContext("2d").getImageData(0, 0, 640, 400).data;
    const rows = window.zolt.screenText();
    let bad = 0, checked = 0;
    for (const [r, text] of [[0, rows[0]], [24, rows[24]]]) {
      for (let c = 0; c < 80; c++) {
        // Code page 437 has ASCII's printable characters at their ASCII codes.
        const code = text.charCodeAt(c);
        if (code > 126 || code <= 32) continue;
        checked++;
        // The glyph's set bits are one colour and its clear bits another.
        const colour = (x, y) => { const i = ((r * 16 + y) * 640 + c * 8 + x) * 4; return px[i] * 65536 + px[i + 1] * 256 + px[i + 2]; };
        const on = new Set(), off = new Set();
        for (let y = 0; y < 16; y++) for (let x = 0; x < 8; x++)
          ((font[code * 16 + y] & (0x80 >> x)) ? on : off).add(colour(x, y));
        if (on.size !== 1 || off.size !== 1 || [...on][0] === [...off][0]) bad++;
      }
    }
    return { bad, checked };
  });
  assert.ok(mismatches.checked > 5, JSON.stringify(mismatches));
  assert.equal(mismatches.bad, 0);
  // A tap on a name of the list picks that name: the point is read in the list's 25 lines.
  const rows = await screenRows(page);
  const row = rows.findIndex((r) => /\bGLIDER\b/.test(r));
  await tap(page, row, rows[row].search(/\bGLIDER\b/) + 2);
  await page.waitForFunction(() => /Glider/i.test(window.zolt.screenText()[0]), { polling: 20 });
  await page.waitForFunction(() => document.getElementById("screen").height === 344, { polling: 20 });
  await context.close();
});

test("a finger slid during a run holds the left button: the pause shortens while it stays down", async () => {
  const { page, context } = await openPhone();
  await onScreenKey(page, "1");
  await waitForScreen(page, "Games of Zolt");
  const rows = await screenRows(page);
  const row = rows.findIndex((r) => /\bGLIDER\b/.test(r));
  await tap(page, row, rows[row].search(/\bGLIDER\b/) + 2);
  await waitForScreen(page, "Gen.");
  const generation = () => page.evaluate(() => Number(window.zolt.screenText()[0].match(/Gen\. *(\d+)/)[1]));
  const p = await cellPoint(page, 20, 40);
  await page.touchscreen.touchStart(p.x, p.y);
  await page.touchscreen.touchMove(p.x + 30, p.y);
  // At the run's first pause (10 ticks, 0.55 s) 40 generations would take 22 s; held, the
  // pause is 0 after one generation.
  const from = await generation();
  await page.waitForFunction((g) => Number(window.zolt.screenText()[0].match(/Gen\. *(\d+)/)[1]) > g + 40,
                             { polling: 20, timeout: 10000 }, from);
  await page.touchscreen.touchEnd();
  await context.close();
});

// Two fingers on the screen, each from its point to another in steps, then lifted.
async function twoFingers(page, from, to, steps = 8) {
  const touches = [];
  for (const p of from) touches.push(await page.touchscreen.touchStart(p.x, p.y));
  for (let i = 1; i <= steps; i++) {
    for (let f = 0; f < 2; f++) {
      await touches[f].move(from[f].x + ((to[f].x - from[f].x) * i) / steps,
                            from[f].y + ((to[f].y - from[f].y) * i) / steps);
    }
  }
  for (const t of touches) await t.end();
}
// Fingers spread from d apart to d * ratio apart, across a point.
const spreadAt = (p, d, ratio) => [[{ x: p.x - d / 2, y: p.y }, { x: p.x + d / 2, y: p.y }],
                                   [{ x: p.x - (d * ratio) / 2, y: p.y }, { x: p.x + (d * ratio) / 2, y: p.y }]];
const zoomOf = (page) => page.evaluate(() => window.zolt.zoom);

test("two fingers that move zoom and pan the screen alone; a tap flips the cell under it at any zoom; still fingers are the right button; a double tap or the 1× key shows the whole screen", async () => {
  const { page, context } = await openPhone();
  await onScreenKey(page, "2");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
  const keysBefore = await page.$eval("#keys", (k) => k.getBoundingClientRect().toJSON());

  await twoFingers(page, ...spreadAt(await cellPoint(page, 12, 40), 40, 8));
  // Up to 6 times: a cell 29 px wide. Nothing was drawn, drawing goes on, and only the
  // screen grew: the page keeps its scale, its width and its keys.
  assert.equal(await zoomOf(page), 6);
  const cellWidth = await page.$eval("#screen", (c) => c.getBoundingClientRect().width / 80);
  assert.ok(cellWidth >= 20, `a cell is ${cellWidth} px wide`);
  assert.deepEqual(await liveCells(page), []);
  assert.ok(!(await screenRows(page)).join("").includes("Play Game"));
  const page1 = await page.evaluate(() => ({ scale: visualViewport.scale, width: document.documentElement.scrollWidth,
                                             view: document.getElementById("view").getBoundingClientRect().width }));
  assert.deepEqual(page1, { scale: 1, width: 390, view: 390 });
  assert.deepEqual(await page.$eval("#keys", (k) => k.getBoundingClientRect().toJSON()), keysBefore);

  // A tap at this zoom flips the cell under the finger, and its neighbour's tap its own.
  await tap(page, 12, 40);
  await tap(page, 12, 41);
  await page.waitForFunction(() => window.zolt.screenText()[12].slice(40, 42) === "**", { polling: 20 });
  // Both fingers moved the same way: the screen moves with them, the zoom stays.
  const before = await cellPoint(page, 12, 40);
  await twoFingers(page, [{ x: 150, y: 100 }, { x: 250, y: 100 }], [{ x: 110, y: 80 }, { x: 210, y: 80 }]);
  const after = await cellPoint(page, 12, 40);
  assert.equal(await zoomOf(page), 6);
  assert.deepEqual([Math.round(after.x - before.x), Math.round(after.y - before.y)], [-40, -20]);
  await tap(page, 12, 42);
  await page.waitForFunction(() => window.zolt.screenText()[12].slice(40, 43) === "***", { polling: 20 });

  // A double tap: the first tap is a click, the second shows the whole screen.
  await tap(page, 13, 41);
  await tap(page, 13, 41);
  await page.waitForFunction(() => window.zolt.zoom === 1, { polling: 20, timeout: 2000 });
  assert.equal(await page.$eval("#screen", (c) => c.getBoundingClientRect().width), 390);
  await page.waitForFunction(() => window.zolt.screenText()[13][41] === "*", { polling: 20 });
  // The 1× key too.
  assert.equal(await page.$eval("#zoom-out", (b) => b.disabled), true);
  await twoFingers(page, ...spreadAt(await cellPoint(page, 12, 40), 60, 2));
  assert.ok(Math.abs((await zoomOf(page)) - 2) < 0.2, String(await zoomOf(page)));
  await page.tap("#zoom-out");
  await page.waitForFunction(() => window.zolt.zoom === 1, { polling: 20 });

  // Two fingers lifted without moving are the right button: drawing ends, the cells stay.
  const p = await cellPoint(page, 20, 30);
  await twoFingers(page, [p, { x: p.x + 60, y: p.y }], [p, { x: p.x + 60, y: p.y }], 1);
  await waitForScreen(page, "1. Play Game");
  assert.deepEqual(await liveCells(page), [[12, 40], [12, 41], [12, 42], [13, 41]]);
  await context.close();
});

test("the on-screen Home, End, PgUp and PgDn move the editor's cursor 8 cells and the list to its ends; every key is 44 px or more and none covers the screen, upright or sideways", async () => {
  const { page, context } = await openPhone();
  const layout = () => page.evaluate(() => {
    const view = document.getElementById("view").getBoundingClientRect();
    const keys = [...document.querySelectorAll("#keys button")].map((b) => {
      const r = b.getBoundingClientRect();
      return { key: b.textContent, w: r.width, h: r.height, covers: r.left < view.right && r.right > view.left &&
               r.top < view.bottom && r.bottom > view.top, out: r.right > innerWidth || r.bottom > innerHeight };
    });
    const hint = document.getElementById("turn-hint").getBoundingClientRect();
    return { keys, scrollWidth: document.documentElement.scrollWidth, innerWidth, hint: hint.height > 0 };
  });
  // Upright, a hint says that turning the phone gives a larger screen.
  for (const [viewport, hint] of [[PHONE, true], [{ ...PHONE, width: 844, height: 390 }, false]]) {
    await page.setViewport(viewport);
    const shown = await layout();
    const bad = shown.keys.filter((k) => k.w < 44 || k.h < 44 || k.covers || k.out);
    assert.deepEqual(bad, [], `${viewport.width} x ${viewport.height}`);
    assert.ok(shown.keys.length >= 21);
    assert.equal(shown.scrollWidth, shown.innerWidth);
    assert.equal(shown.hint, hint);
  }
  await page.setViewport(PHONE);

  await onScreenKey(page, "1");
  await waitForScreen(page, "Games of Zolt");
  const attrs = () => page.evaluate(() => JSON.stringify(window.zolt.screenAttrs()));
  // Each on-screen key does what the keyboard's does.
  await onScreenKey(page, "End");
  const atEnd = await attrs();
  await page.keyboard.press("Home");
  await page.waitForFunction((a) => JSON.stringify(window.zolt.screenAttrs()) !== a, { polling: 20 }, atEnd);
  const atHome = await attrs();
  await page.keyboard.press("End");
  await page.waitForFunction((a) => JSON.stringify(window.zolt.screenAttrs()) === a, { polling: 20 }, atEnd);
  await onScreenKey(page, "Home");
  await page.waitForFunction((a) => JSON.stringify(window.zolt.screenAttrs()) === a, { polling: 20 }, atHome);

  await onScreenKey(page, "Escape");
  await waitForScreen(page, "5. Terminate");
  await onScreenKey(page, "2");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
  // The pointer is the editor's cursor: Space flips the cell under it. Flipped at its start,
  // then 8 down, 8 right, 8 up, and back 8 left onto the first, which goes again.
  await onScreenKey(page, " ");
  await page.waitForFunction(() => window.zolt.screenText().join("").includes("*"), { polling: 20 });
  const [[row, col]] = await liveCells(page);
  const flips = [[row, col]];
  for (const [key, at] of [["PageDown", [row + 8, col]], ["End", [row + 8, col + 8]], ["PageUp", [row, col + 8]],
                           ["Home", [row, col]]]) {
    await onScreenKey(page, key);
    await onScreenKey(page, " ");
    flips.push(at);
  }
  const expected = [[row + 8, col], [row + 8, col + 8], [row, col + 8]].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  await page.waitForFunction((n) => window.zolt.screenText().join("").split("*").length - 1 === n,
                             { polling: 20, timeout: 3000 }, 3).catch(() => {});
  assert.deepEqual(await liveCells(page), expected, JSON.stringify(flips));
  await context.close();
});

// What lies wider than the phone's width, and the page's width.
const overflow = (page) => page.evaluate(() => ({
  scrollWidth: document.documentElement.scrollWidth,
  wider: [...document.querySelectorAll("body *")].filter((e) => !e.closest("#view")).filter((e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.right > innerWidth + 0.5;
  }).map((e) => e.id || e.tagName),
}));
const statusText = (page) => page.$eval("#status", (s) => s.textContent);
const tapLinkOf = async (page, name) => {
  await page.select("#saved", name);
  await page.tap("#copy-link");
};

test("no action of the panel makes the page wider than the phone: long links and names wrap, a link is shown shortened and copied whole", async () => {
  const { page, context } = await openPhone();
  await context.overridePermissions(new URL(site.url).origin, ["clipboard-read", "clipboard-sanitized-write"]);
  const fits = async (what) => assert.deepEqual(await overflow(page), { scrollWidth: 390, wider: [] }, what);
  await fits("at the start");
  await page.tap("#help-open");
  await page.waitForFunction(() => document.getElementById("help").open, { polling: 20 });
  await fits("with the help open");
  await page.keyboard.press("Escape");
  for (const name of ["GLIDER.ZOL", "GOSPER.ZOL"]) {
    await tapLinkOf(page, name);
    await page.waitForFunction(() => /^Copied/.test(document.getElementById("status").textContent), { polling: 20 });
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(link, await page.evaluate(() => window.zolt.lastLink));
    assert.match(link, /#name=GOSPER&rle=|#name=GLIDER&rle=/);
    const shown = await statusText(page);
    assert.ok(shown.endsWith("…") && shown.length < 200 && link.startsWith(shown.split("\n")[1].slice(0, -1)), shown);
    await fits("after a link to " + name);
    await page.evaluate(() => navigator.clipboard.writeText(""));
  }
  // Where the clipboard refuses, the whole link stands in a field of the panel's width.
  await page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error("refused")); });
  await tapLinkOf(page, "GOSPER.ZOL");
  await page.waitForFunction(() => !document.getElementById("link-text").hidden, { polling: 20 });
  assert.equal(await page.$eval("#link-text", (f) => f.value), await page.evaluate(() => window.zolt.lastLink));
  await fits("with the link to copy by hand");

  const dir = await mkdtemp(path.join(tmpdir(), "zolt-import-"));
  try {
    const long = path.join(dir, "a-glider-whose-file-name-runs-on-and-on-without-a-single-break-" + "x".repeat(60) + ".rle");
    await writeFile(long, "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
    const broken = path.join(dir, "broken-" + "y".repeat(120) + ".rle");
    await writeFile(broken, "x = 3, y = 3, rule = B36/S23\nbo$2bo$3o!\n");
    for (const file of [long, broken]) {
      const before = await statusText(page);
      await (await page.$("#import-file")).uploadFile(file);
      await page.waitForFunction((b) => document.getElementById("status").textContent !== b, { polling: 20 }, before);
      await fits("after importing " + path.basename(file) + ": " + (await statusText(page)));
    }
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  await page.tap("#download");
  await fits("after a download");
  await page.tap("#keys-toggle");
  await fits("without the keys");
  await page.tap("#keys-toggle");
  await fits("with the keys again");
  await page.select("#lines", "43");
  await page.waitForNavigation();
  await waitForScreen(page, "5. Terminate");
  await fits("on the 43-line page");
  await context.close();
});

// A browser with the system's share sheet and an offer to install the page, stubbed.
function shareAndInstall() {
  window.shared = [];
  navigator.share = async (data) => { window.shared.push(data); };
  window.prompted = 0;
  window.offerInstall = () => {
    const offer = new Event("beforeinstallprompt", { cancelable: true });
    offer.prompt = async () => { window.prompted++; };
    offer.userChoice = Promise.resolve({ outcome: "accepted", platform: "web" });
    dispatchEvent(offer);
  };
  addEventListener("load", () => window.offerInstall());
}

test("the share sheet, where the browser has one, shares the link: \"Share link\"; an offer to install shows Install, which asks the browser, gone once installed or in the app", async () => {
  const { page, context } = await openPhone({ setup: shareAndInstall });
  assert.equal(await page.$eval("#copy-link", (b) => b.textContent), "Share link");
  await tapLinkOf(page, "GLIDER.ZOL");
  await page.waitForFunction(() => window.shared.length === 1, { polling: 20 });
  const [shared] = await page.evaluate(() => window.shared);
  assert.deepEqual(shared, { title: "Glider (ZOLT)", url: await page.evaluate(() => window.zolt.lastLink) });
  assert.ok(shared.url.startsWith(site.url + "#name=GLIDER&rle="), shared.url);
  assert.match(await statusText(page), /^Shared a link to GLIDER\.ZOL/);

  await page.waitForFunction(() => !document.getElementById("install").hidden, { polling: 20 });
  await page.tap("#install");
  await page.waitForFunction(() => window.prompted === 1, { polling: 20 });
  await page.waitForFunction(() => document.getElementById("install").hidden, { polling: 20 });
  // Offered again, then installed another way (the browser's menu): the button goes.
  await page.evaluate(() => window.offerInstall());
  assert.equal(await page.$eval("#install", (b) => b.hidden), false);
  await page.evaluate(() => dispatchEvent(new Event("appinstalled")));
  assert.equal(await page.$eval("#install", (b) => b.hidden), true);
  await context.close();

  // In the installed app, or without a share sheet: no Install, and "Copy link" copies.
  const app = await openPhone({ setup: () => {
    delete Navigator.prototype.share;
    const own = window.matchMedia.bind(window);
    window.matchMedia = (q) => (q.includes("display-mode: standalone") ? { matches: true, media: q } : own(q));
    addEventListener("load", () => {
      const offer = new Event("beforeinstallprompt", { cancelable: true });
      offer.prompt = async () => {};
      dispatchEvent(offer);
    });
  } });
  await app.page.waitForFunction(() => document.readyState === "complete", { polling: 20 });
  assert.equal(await app.page.$eval("#install", (b) => b.hidden), true);
  assert.equal(await app.page.$eval("#copy-link", (b) => b.textContent), "Copy link");
  await app.context.close();
});

// A screen wake lock, stubbed: what the page asked for and let go, in order.
function stubWakeLock() {
  window.wake = [];
  Object.defineProperty(navigator, "wakeLock", { configurable: true, value: { request: async (type) => {
    const lock = new EventTarget();
    lock.release = async () => { window.wake.push("release"); lock.dispatchEvent(new Event("release")); };
    window.wake.push("request " + type);
    return lock;
  } } });
  Object.defineProperty(document, "visibilityState", { configurable: true,
                                                       get: () => (window.hidden ? "hidden" : "visible") });
}

async function runGlider(page) {
  await onScreenKey(page, "1");
  await waitForScreen(page, "Games of Zolt");
  await tapText(page, "GLIDER", 2);
  await waitForScreen(page, "Gen.");
}

test("a run holds a screen wake lock: let go at the run-again question, in the menus and while hidden, taken again when shown; no error without one", async () => {
  const { page, context } = await openPhone({ setup: stubWakeLock });
  const wake = (n) => page.waitForFunction((k) => window.wake.length === k, { polling: 20, timeout: 5000 }, n)
    .then(() => page.evaluate(() => window.wake));
  await runGlider(page);
  assert.deepEqual(await wake(1), ["request screen"]);
  const visibility = (hidden) => page.evaluate((h) => {
    window.hidden = h;
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await visibility(true);
  assert.deepEqual(await wake(2), ["request screen", "release"]);
  await visibility(false);
  assert.deepEqual(await wake(3), ["request screen", "release", "request screen"]);
  await onScreenKey(page, "Escape");
  await waitForScreen(page, "Would you like to run ZOLT again?");
  assert.deepEqual(await wake(4), ["request screen", "release", "request screen", "release"]);
  // The menus and the editor hold none.
  await onScreenKey(page, "y");
  await waitForScreen(page, "5. Terminate");
  await onScreenKey(page, "2");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
  await new Promise((r) => setTimeout(r, 600));
  assert.equal((await page.evaluate(() => window.wake)).length, 4);
  await context.close();

  const bare = await openPhone({ setup: () => { delete Navigator.prototype.wakeLock; } });
  await runGlider(bare.page);
  await bare.page.waitForFunction(() => Number(window.zolt.screenText()[0].match(/Gen\. *(\d+)/)[1]) > 2, { polling: 20 });
  assert.deepEqual(bare.errors, []);
  await bare.context.close();
});

test("the end says so in a player's words, with a failure's message, and offers to start again", async () => {
  const { page, context } = await openPhone();
  await onScreenKey(page, "5");
  assert.equal(await exitStatus(page), 0);
  const dialog = () => page.evaluate(() => ["end-status", "end-message", "again"].map(
    (id) => document.getElementById(id).textContent));
  assert.deepEqual(await dialog(), ["ZOLT has ended.", "", "Start again"]);
  await page.tap("#again");
  await page.waitForNavigation();
  await waitForScreen(page, "5. Terminate");
  // A save the storage refuses ends ZOLT with status 1 and says why.
  await onScreenKey(page, "2");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
  await onScreenKey(page, " ");
  await onScreenKey(page, "Enter");
  await waitForScreen(page, "1. Play Game");
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = () => { throw new DOMException("the disk is full", "QuotaExceededError"); };
  });
  await onScreenKey(page, "2");
  await waitForScreen(page, "filename:");
  await page.keyboard.type("LOST\r");
  await waitForScreen(page, "title:");
  await page.keyboard.type("Lost\r");
  assert.equal(await exitStatus(page), 1);
  const [said, message, again] = await dialog();
  assert.equal(said, "ZOLT has ended because of an error:");
  assert.match(message, /LOST\.ZOL could not be written/);
  assert.equal(again, "Start again");
  await context.close();
});
