// What the browser tests share: a static server for the built site, Debian's Chromium
// started headless through puppeteer-core, the page's test hook (window.zolt) read as
// text, and the steps of the page's tests (drawing a pattern, the pointer, the colony read
// back).
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const ROOT = path.resolve(import.meta.dirname, "../..");
export const SITE = process.env.ZOLT_WEB_SITE ?? path.join(ROOT, "build-web/site");

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".bin": "application/octet-stream" };

// Serves the site on a free port of localhost; resolves to { url, close }.
export async function serveSite(dir = SITE) {
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(dir, name === "/" ? "index.html" : name);
    if (!file.startsWith(dir)) { res.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": TYPES[path.extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch { res.writeHead(404).end(); }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

function chromiumPath() {
  if (process.env.ZOLT_CHROMIUM) return process.env.ZOLT_CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
}

// Chromium, headless, with an empty profile of its own (and so empty IndexedDB).
export async function startBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), "zolt-chromium-"));
  const args = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), args, headless: true });
  return {
    browser,
    async close() { await browser.close(); rmSync(profile, { recursive: true, force: true }); },
  };
}

// The screen rows with trailing blanks removed.
export async function screenRows(page) {
  return (await page.evaluate(() => window.zolt.screenText())).map((r) => r.trimEnd());
}

// Waits until the screen shows text (or a predicate of the rows holds).
export async function waitForScreen(page, text, timeout = 10000) {
  await page.waitForFunction((t) => window.zolt?.screenText && window.zolt.screenText().join("\n").includes(t),
                             { timeout, polling: 20 }, text);
}

// Opens the page and waits for the main menu.
export async function openGame(browser, url, { viewport = { width: 1300, height: 900 } } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on("pageerror", (e) => console.error("page error:", e));
  await page.goto(url);
  await waitForScreen(page, "5. Terminate");
  return page;
}

// The page position of the centre of a screen cell.
export async function cellPoint(page, row, col) {
  return page.evaluate((r, c) => {
    const box = document.getElementById("screen").getBoundingClientRect();
    const lines = window.zolt.lines;
    return { x: box.left + ((c + 0.5) * box.width) / 80, y: box.top + ((r + 0.5) * box.height) / lines };
  }, row, col);
}

export async function clickCell(page, row, col, button = "left") {
  const p = await cellPoint(page, row, col);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down({ button });
  await new Promise((r) => setTimeout(r, 30));
  await page.mouse.up({ button });
  await new Promise((r) => setTimeout(r, 30));
}

// The README's copy of a captured screen, as rows.
export async function readmeCapture(name) {
  const readme = await readFile(path.join(ROOT, "README.md"), "utf8");
  const m = readme.match(new RegExp("<!-- capture: " + name + " -->\\n```text\\n([\\s\\S]*?)```"));
  return m[1].replace(/\n$/, "").split("\n");
}

// Ctrl-C, as the keyboard sends it: in the page, the copy of the screen's text.
export async function pressCtrlC(page) {
  await page.keyboard.down("Control");
  await page.keyboard.press("c");
  await page.keyboard.up("Control");
}

// Waits for the program to end and gives its exit status.
export async function exitStatus(page) {
  await page.waitForFunction(() => window.zolt.exit !== null, { polling: 20 });
  return (await page.evaluate(() => window.zolt.exit)).status;
}

// Picks a name on the list screen with the keys: from the first name, right to its band and
// down to its row. The bands' names start at columns 3, 14, 27, 40, 53 and 66, from row 4.
export async function pickByKeys(page, name) {
  const rows = await page.evaluate(() => window.zolt.screenText());
  const word = new RegExp("\\b" + name + "\\b");
  const row = rows.findIndex((r) => word.test(r));
  const band = row < 4 ? -1 : [3, 14, 27, 40, 53, 66].indexOf(rows[row].search(word));
  if (band < 0) throw new Error(name + " is not on the list:\n" + rows.join("\n"));
  await page.keyboard.press("Home");
  for (let i = 0; i < band; i++) await page.keyboard.press("ArrowRight");
  for (let i = 4; i < row; i++) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Create a New Game, and the editor's blank screen up.
export async function startCreate(page) {
  await page.keyboard.press("2");
  await page.waitForFunction(() => window.zolt.screenText().every((r) => r.trim() === ""), { polling: 20 });
}

// Moves the pointer onto a cell and waits until the page shows it there (the cell's
// attribute is no longer the editor's blank 0x11).
export async function pointerTo(page, row, col) {
  const p = await cellPoint(page, row, col);
  await page.mouse.move(p.x, p.y);
  await page.waitForFunction((r, c) => window.zolt.screenAttrs()[r][c] !== 0x11, { polling: 20 }, row, col);
}

// Create a New Game, a blinker drawn by three clicks on row 10, and the play menu open.
export async function drawBlinker(page) {
  await startCreate(page);
  for (const col of [40, 41, 42]) await clickCell(page, 10, col);
  await page.waitForFunction(() => window.zolt.screenText()[10].slice(40, 43) === "***", { polling: 20 });
  await clickCell(page, 0, 0, "right");
  await waitForScreen(page, "1. Play Game");
}

// The colony's lines as the program drew them: the live cells ("*"), the cells drawn through
// the console stream (0x1F: each flipped cell, live or not, as in the terminal), and the
// cells that are neither drawn nor the blank 0x11 fill. The cell under the mouse pointer
// (pointer: [row, column]) keeps its character but not its attribute.
export async function colonyCells(page, pointer) {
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
