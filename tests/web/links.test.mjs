// Links that carry a pattern, and the page kept for offline use, in Debian's headless
// Chromium: a link copied from one page opens in another on the list screen with its pattern
// selected; a damaged or oversized link imports nothing and says why; after one visit the
// page plays with the network off, and a new build replaces the kept one.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { cp, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { SITE, serveSite, startBrowser, openGame, screenRows, waitForScreen } from "./harness.mjs";

let site, chrome;
before(async () => { site = await serveSite(); chrome = await startBrowser(); });
after(async () => { await chrome?.close(); site?.close(); });

const statusText = (page) => page.evaluate(() => document.getElementById("status").textContent);
const listedPatterns = (page) =>
  page.evaluate(() => window.Module.FS.readdir(".").filter((n) => /\.zol$/i.test(n)).sort());

// The live cells an RLE puts on the screen, as "row,column", from the place it records.
function rleCells(rle) {
  const [, row, col] = /top-left cell at row (\d+), column (\d+)/.exec(rle).map(Number);
  const body = rle.split("\n").filter((l) => !l.startsWith("#") && !l.startsWith("x")).join("");
  const cells = [];
  let r = row, c = col;
  for (const [, count, tag] of body.matchAll(/(\d*)([bo$!])/g)) {
    const n = count === "" ? 1 : Number(count);
    if (tag === "$") { r += n; c = col; }
    else if (tag === "o") { for (let i = 0; i < n; i++) cells.push(`${r},${c + i}`); c += n; }
    else c += n;
  }
  return cells;
}

test("Copy link gives a readable link; opened in a new page, its pattern is selected on the list and Enter runs it", async () => {
  await chrome.browser.defaultBrowserContext().overridePermissions(
    site.url.replace(/\/$/, ""), ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  const page = await openGame(chrome.browser, site.url);
  await page.select("#saved", "BEEHIVE.ZOL");
  await page.click("#copy-link");
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Copied"),
                             { polling: 20 });
  const link = await page.evaluate(() => navigator.clipboard.readText());
  // Only blanks, line ends and "#" are escaped; the title and the place are in it.
  assert.equal(link, site.url + "#name=BEEHIVE&rle=%23N+Beehive%0A%23C+ZOLT:+25-line+screen,+top-left+cell+" +
                     "at+row+11,+column+38%0Ax+=+4,+y+=+3,+rule+=+B3/S23%0Ab2o$o2bo$b2o!");
  await page.close();

  // The library's BEEHIVE.ZOL stays; the link's pattern takes the next free name.
  const opened = await openGame(chrome.browser, link);
  await waitForScreen(opened, "Games of Zolt");
  assert.match(await statusText(opened), /Imported as BEEHIVE2\.ZOL/);
  assert.equal(await opened.evaluate(() => location.hash), "", "a link taken is cleared from the address");
  const rows = await screenRows(opened);
  const row = rows.findIndex((r) => r.includes("BEEHIVE2"));
  const col = rows[row].indexOf("BEEHIVE2");
  const attrs = await opened.evaluate(() => window.zolt.screenAttrs());
  assert.equal(attrs[row][col], 0x4b, "the link's pattern is highlighted");
  assert.equal(attrs[4][3], 0x1b, "the first name is not");
  await opened.keyboard.press("Enter");
  await opened.waitForFunction(() => /Beehive.*Gen\./.test(window.zolt.screenText()[0]), { polling: 20 });
  const shown = [];
  (await screenRows(opened)).forEach((r, i) => {
    if (i > 0) for (let c = 0; c < r.length; c++) if (r[c] === "*") shown.push(`${i},${c}`);
  });
  const rle = decodeURIComponent(link.split("&rle=")[1].replace(/\+/g, " "));
  assert.deepEqual(shown.sort(), rleCells(rle).sort());
  await opened.close();
});

test("a damaged or oversized link imports nothing and says why", async () => {
  const reference = await openGame(chrome.browser, site.url);
  const before = await listedPatterns(reference);
  await reference.close();
  const cases = [
    { name: "a broken %-escape", fragment: "name=BROKEN&rle=x+=+1,+y+=+1%0Ao%E0%A!", says: /damaged/ },
    { name: "a damaged RLE", fragment: "name=DAMAGED&rle=x+=+3,+y+=+1%0A3q!", says: /not imported:\nzolt-convert: \S+:2: unexpected 'q'/ },
    { name: "a pattern larger than the screen", fragment: "name=WIDE&rle=x+=+500,+y+=+1%0A500o!",
      says: /not imported:\nzolt-convert: \S+: the pattern is 1 row by 500 columns; the 25-line screen has room/ },
    { name: "a link over 8192 characters", fragment: "name=LONG&rle=x+=+2,+y+=+1%0A" + "2b".repeat(5000) + "o!",
      says: /the link is 100\d\d characters long, and a link holds 8192 at most/ },
  ];
  for (const c of cases) {
    const page = await openGame(chrome.browser, site.url + "#" + c.fragment);
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("not imported"),
                               { polling: 20 });
    assert.match(await statusText(page), c.says, c.name);
    assert.deepEqual(await listedPatterns(page), before, c.name);
    assert.equal(await page.evaluate(() => location.hash), "#" + c.fragment, c.name + ": the link stays");
    assert.ok((await screenRows(page)).some((r) => r.includes("5. Terminate")), c.name + ": the menu stays");
    await page.close();
  }
});

test("a link opened while another is imported is taken once that one is done", async () => {
  const context = await chrome.browser.createBrowserContext();
  const page = await openGame(context, site.url);
  await page.evaluate(() => {
    location.hash = "name=FIRST&rle=x+=+1,+y+=+1%0Ao!";
    setTimeout(() => { location.hash = "name=SECOND&rle=x+=+2,+y+=+1%0A2o!"; }, 0);
  });
  await page.waitForFunction(() => /Imported as SECOND\.ZOL/.test(document.getElementById("status").textContent),
                             { polling: 20, timeout: 10000 });
  assert.match(await statusText(page), /Imported as FIRST\.ZOL.*\n[^]*Imported as SECOND\.ZOL/);
  assert.deepEqual((await listedPatterns(page)).filter((n) => /^(FIRST|SECOND)/.test(n)), ["FIRST.ZOL", "SECOND.ZOL"]);
  assert.equal(await page.evaluate(() => location.hash), "", "the address is cleared once both are taken");
  await context.close();
});

// Opens the page and waits until the service worker keeps the site and answers for the page.
async function openKept(url) {
  const page = await openGame(chrome.browser, url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { polling: 20 });
  return page;
}

test("after one visit the page loads and plays offline, and a browser may install it", async () => {
  const own = await serveSite();
  const page = await openKept(own.url);
  const cdp = await page.createCDPSession();
  assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, []);
  own.close();
  await page.setOfflineMode(true);
  await page.reload();
  await waitForScreen(page, "5. Terminate");
  // The network is really off: what the site does not hold cannot be had.
  assert.equal(await page.evaluate(() => fetch("nothing-here.txt").then(() => "fetched", () => "failed")),
               "failed");
  await page.keyboard.press("1");
  await waitForScreen(page, "Games of Zolt");
  await page.keyboard.press("Enter");
  await waitForScreen(page, "Gen.");
  await page.close();
});

test("a new build is taken at the first visit after it is served and used from the second", async () => {
  const dir = await mkdtemp(path.join(tmpdir(), "zolt-site-"));
  try {
    await cp(SITE, dir, { recursive: true });
    const own = await serveSite(dir);
    const page = await openKept(own.url);
    const caches = () => page.evaluate(() => caches.keys());
    const first = await caches();
    assert.equal(first.length, 1);
    // The browser's first check for a new build after it installed this one is over (it
    // comes seconds later, and a rebuild never comes as soon).
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    // The next build: another page, and sw.js with another build's hash.
    const sw = await readFile(path.join(dir, "sw.js"), "utf8");
    await writeFile(path.join(dir, "sw.js"), sw.replace(/^const BUILD = .*$/m, 'const BUILD = "next";'));
    const html = await readFile(path.join(dir, "index.html"), "utf8");
    await writeFile(path.join(dir, "index.html"), html.replace("<title>ZOLT</title>", "<title>ZOLT next</title>"));
    await page.reload();
    await waitForScreen(page, "5. Terminate");
    assert.equal(await page.title(), "ZOLT", "this visit is still the kept build");
    // The visit right after it opens the new build, whatever the browser's own check for
    // one does meanwhile; the kept build's files are then let go.
    await page.reload();
    await waitForScreen(page, "5. Terminate");
    assert.equal(await page.title(), "ZOLT next");
    await page.waitForFunction(async () => (await caches.keys()).join() === "zolt-next", { polling: 20, timeout: 5000 });
    await page.close();
    own.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});
