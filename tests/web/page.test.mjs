// ZOLT's web page in Debian's headless Chromium: the program as the terminal plays it,
// driven with real pointer and key events over the canvas, read back through window.zolt.
// The page's pattern files are page-files.test.mjs's, so that the two run side by side.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { serveSite, startBrowser, openGame, screenRows, waitForScreen, clickCell, cellPoint, readmeCapture,
         pressCtrlC, exitStatus, sleep, startCreate, pointerTo, drawBlinker, colonyCells } from "./harness.mjs";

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
const at = (rows, r, c) => (rows[r] ?? "")[c] ?? " ";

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

test("a drag that leaves the screen takes the pointer to the edge and the click is let go", async () => {
  const page = await openGame(chrome.browser, site.url);
  await startCreate(page);
  // Pressed on row 10, column 40, then dragged right past the canvas (the page holds the
  // pointer while a button is down) and let go there: the pointer stops on the screen's edge,
  // as the PC's driver keeps it, so the click has left its cell and flips nothing, neither
  // where it began nor on the edge.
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
  // So does one dragged below the last line.
  const q = await cellPoint(page, 20, 10);
  await page.mouse.move(q.x, q.y);
  await page.mouse.down();
  await page.mouse.move(q.x, box.bottom + 40);
  await sleep(30);
  await page.mouse.up();
  // A click after them flips its cell once both drags have been taken.
  await clickCell(page, 5, 5);
  await page.waitForFunction(() => window.zolt.screenText()[5][5] === "*", { polling: 20 });
  await pointerTo(page, 15, 70);
  const { live } = await colonyCells(page, [15, 70]);
  assert.deepEqual(live, [[5, 5]]);
  await page.close();
});
