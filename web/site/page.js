// The page's side of ZOLT: paints the program's frames on the canvas with the VGA fonts,
// queues pointer and key events for the program, wakes it when they come, keeps the saved
// games in IndexedDB (through storage.js), and offers import, download, the choice of 25 or 43 lines and a new
// start once the program has ended. The saved games are storage.js's. window.zolt is also
// what the browser tests read.
"use strict";

(() => {
  // A 0xRRGGBB colour as ImageData holds it: bytes R, G, B, A in memory, a little-endian word.
  const pixel = (c) => (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | (c >> 16)) >>> 0;
  const COLUMNS = 80;
  // The cursor's and blinking characters' half periods, as a VGA shows them at 70 frames a second.
  const CURSOR_BLINK_MS = 114;
  const TEXT_BLINK_MS = 229;

  const lines = localStorage.getItem("zolt-lines") === "43" ? 43 : 25;
  const canvas = document.getElementById("screen");
  canvas.dataset.lines = String(lines);
  // The displayed box keeps the page's shape whatever mode a frame is in, as the PC's
  // monitor did when the display switched between 25 and 43 lines.
  canvas.style.setProperty("--ratio", String((COLUMNS * 8) / (lines * (lines === 43 ? 8 : 16))));
  // A desynchronized canvas reaches the screen without a main-thread frame of the page, so a
  // blink of the cursor costs little more than painting its cell.
  const ctx = canvas.getContext("2d", { alpha: false, desynchronized: true });
  let image = null;
  let pixels = null;
  const status = document.getElementById("status");

  // The fonts by cell height: 8 x 16 always, 8 x 8 too on the 43-line page.
  const fonts = {};
  let font = null;          // 256 glyphs of cellHeight rows, for the mode painted
  let cellHeight = 16;
  let glyphs = null;        // the Unicode form of every code, for screenText()
  let look = null;          // every attribute's foreground and background pixel, and its blink
  let cells = new Uint8Array(COLUMNS * lines * 2);
  let cursor = { row: 0, col: 0, visible: false };
  let shownLines = lines;
  let framePending = false;
  let blinkTimer = 0;
  // What the canvas shows: the cells (null before the first paint), the text blink phase,
  // and the cell with the cursor drawn (-1 for none).
  let painted = null;
  let paintedTextOn = true;
  let paintedCursor = -1;

  // What the page queues for the program, by kind; web_device.cpp's page_input gives the same
  // numbers.
  const INPUT_KIND = Object.freeze({ NONE: 0, KEY: 1, MOUSE: 2, IMPORT: 3 });
  const queue = [];
  let wake = null;
  const channel = new MessageChannel();
  const soon = [];
  channel.port1.onmessage = () => soon.shift()?.();

  // What the page's other scripts do when the program shows a frame (zolt.watchFrames).
  const frameWatchers = [];
  const zolt = {
    tallDisplay: lines === 43,
    lines,
    shownLines: lines,
    bells: 0,
    persisted: 0,
    frames: 0,
    exit: null,        // { status, message } once the program has ended
    INPUT_KIND,

    takeInput() { return queue.shift(); },
    waitInput(ms) {
      return new Promise((resolve) => {
        let timer = 0;
        const done = () => { if (wake === done) wake = null; clearTimeout(timer); resolve(); };
        wake = done;
        if (ms === 0) { soon.push(done); channel.port2.postMessage(0); }
        else if (ms > 0) timer = setTimeout(done, ms);
      });
    },
    show(ptr, n, row, col, visible) {
      cells = Module.HEAPU8.slice(ptr, ptr + COLUMNS * n * 2);
      shownLines = n;
      zolt.shownLines = n;
      cursor = { row, col, visible: !!visible };
      zolt.frames++;
      schedulePaint();
      for (const watch of frameWatchers) watch();
    },
    bell() {
      zolt.bells++;
      canvas.classList.add("bell");
      setTimeout(() => canvas.classList.remove("bell"), 100);
    },
    setGlyphs(table) { glyphs = table; },
    setPalette(fg, bg, blinks) {
      look = { fg: fg.map(pixel), bg: bg.map(pixel), blinks };
      schedulePaint();
    },
    ended(code, message) {
      // The screen the program left comes to the canvas first, under the notice.
      if (framePending) paint();
      zolt.exit = { status: code, message };
      // In a player's words: the status is for the tests and the console.
      document.getElementById("end-status").textContent =
        code === 0 ? "ZOLT has ended." : "ZOLT has ended because of an error:";
      document.getElementById("end-message").textContent = message.trim();
      document.getElementById("ended").hidden = false;
      document.getElementById("again").focus();
      endImports();
    },

    // The screen as the program last showed it: rows of text and of attribute bytes.
    screenText() {
      const rows = [];
      if (!glyphs) return rows;
      for (let r = 0; r < shownLines; r++) {
        let s = "";
        for (let c = 0; c < COLUMNS; c++) s += glyphs[cells[(r * COLUMNS + c) * 2]];
        rows.push(s);
      }
      return rows;
    },
    screenAttrs() {
      const rows = [];
      for (let r = 0; r < shownLines; r++) {
        const a = [];
        for (let c = 0; c < COLUMNS; c++) a.push(cells[(r * COLUMNS + c) * 2 + 1]);
        rows.push(a);
      }
      return rows;
    },
    cursor() { return cursor; },
    // The cell under a point of the page, by the mode of the screen shown.
    cellAt(x, y) {
      const box = canvas.getBoundingClientRect();
      return { col: Math.floor(((x - box.left) * COLUMNS) / box.width),
               row: Math.floor(((y - box.top) * modeOf(shownLines).rows) / box.height) };
    },
    // Paints the whole screen again (the page's layout changed).
    repaint() { painted = null; schedulePaint(); },
  };
  window.zolt = zolt;
  zolt.watchFrames = (watch) => frameWatchers.push(watch);
  // The page's other scripts queue input for the program through this.
  zolt.send = (e) => push(e);

  function push(e) {
    queue.push(e);
    wake?.();
  }

  // The text mode a frame of n lines is shown in: a 25-line screen fills the canvas in the
  // 8 x 16 font, a 43-line one in 8 x 8, as the PC's display switched between them.
  function modeOf(n) {
    if (lines === 43 && n <= 25 && fonts[16]) return { rows: 25, cellHeight: 16 };
    return { rows: lines, cellHeight: lines === 43 ? 8 : 16 };
  }

  // Sizes the canvas's backing store for the mode (the displayed box stays as it is).
  function setMode(mode) {
    font = fonts[mode.cellHeight];
    cellHeight = mode.cellHeight;
    if (image && canvas.height === mode.rows * mode.cellHeight) return;
    canvas.width = COLUMNS * 8;
    canvas.height = mode.rows * mode.cellHeight;
    image = ctx.createImageData(canvas.width, canvas.height);
    pixels = new Uint32Array(image.data.buffer);
    painted = null;
  }

  function schedulePaint() {
    if (!framePending) { framePending = true; requestAnimationFrame(paint); }
  }

  // Paints what differs from the canvas: cells that changed, blinking characters when their
  // phase turned, the cursor's cell when it moved or its phase turned. An idle screen is
  // painted only at the blink rates, one cell at a time, and not at all without a cursor or
  // blinking characters.
  function paint() {
    framePending = false;
    clearTimeout(blinkTimer);
    const mode = modeOf(shownLines);
    if (!fonts[mode.cellHeight] || !look) return;
    setMode(mode);
    const rows = mode.rows;
    const now = performance.now();
    const textOn = Math.floor(now / TEXT_BLINK_MS) % 2 === 0;
    const cursorOn = Math.floor(now / CURSOR_BLINK_MS) % 2 === 0;
    const cursorCell = cursor.visible && cursorOn && cursor.row < shownLines && cursor.col < COLUMNS
      ? cursor.row * COLUMNS + cursor.col : -1;
    const all = painted === null || painted.length !== cells.length;
    const textTurned = textOn !== paintedTextOn;
    const cursorMoved = cursorCell !== paintedCursor;
    const width = canvas.width;
    let top = rows, bottom = -1, left = COLUMNS, right = -1;
    let blinking = false;
    for (let i = 0; i < shownLines * COLUMNS; i++) {
      const ch = cells[2 * i], attr = cells[2 * i + 1];
      const blinks = look.blinks[attr];
      if (blinks) blinking = true;
      if (!all && ch === painted[2 * i] && attr === painted[2 * i + 1] && !(textTurned && blinks) &&
          !(cursorMoved && (i === cursorCell || i === paintedCursor))) continue;
      const r = Math.floor(i / COLUMNS), c = i % COLUMNS;
      top = Math.min(top, r); bottom = Math.max(bottom, r);
      left = Math.min(left, c); right = Math.max(right, c);
      const bg = look.bg[attr];
      let fg = look.fg[attr];
      if (blinks && !textOn) fg = bg;
      const g = ch * cellHeight;
      let p = r * cellHeight * width + c * 8;
      for (let y = 0; y < cellHeight; y++, p += width) {
        const bits = i === cursorCell && y >= cellHeight - 2 ? 0xff : font[g + y];
        for (let x = 0; x < 8; x++) pixels[p + x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
    // Below a screen of fewer lines than the canvas (the 25-line list on the 43-line page),
    // the rows are dark (the background of attribute 0), as a terminal of 43 lines shows them.
    if (all && shownLines < rows) {
      pixels.fill(look.bg[0], shownLines * cellHeight * width);
      top = Math.min(top, shownLines); bottom = rows - 1; left = 0; right = COLUMNS - 1;
    }
    painted = cells;
    paintedTextOn = textOn;
    paintedCursor = cursorCell;
    if (bottom >= 0) {
      ctx.putImageData(image, 0, 0, left * 8, top * cellHeight, (right - left + 1) * 8,
                       (bottom - top + 1) * cellHeight);
    }
    // The next turn of a phase that shows: the cursor's, or the blinking characters'.
    let next = Infinity;
    if (cursor.visible) next = CURSOR_BLINK_MS - (now % CURSOR_BLINK_MS);
    if (blinking) next = Math.min(next, TEXT_BLINK_MS - (now % TEXT_BLINK_MS));
    if (next !== Infinity) blinkTimer = setTimeout(paint, next + 1);
  }

  // The pointer over the canvas, as the cell under it and the buttons held (the driver's
  // bits: 1 left, 2 right, 4 middle, which are also the browser's). A finger's gestures are
  // touch.js's.
  function pointer(e) {
    if (e.pointerType === "touch") return;
    const { col, row } = zolt.cellAt(e.clientX, e.clientY);
    push({ kind: INPUT_KIND.MOUSE, col, row, buttons: e.buttons & 7 });
  }
  canvas.addEventListener("pointermove", pointer);
  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType === "touch") return;
    canvas.setPointerCapture(e.pointerId);
    canvas.focus();
    e.preventDefault();
    pointer(e);
  });
  canvas.addEventListener("pointerup", pointer);
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  document.addEventListener("keydown", (e) => {
    const t = e.target;
    if (t instanceof HTMLButtonElement || t instanceof HTMLInputElement || t instanceof HTMLSelectElement) return;
    if (e.metaKey || zolt.exit) return;
    // Tab is the browser's: it moves the keyboard focus between the screen and the controls,
    // and no screen of the game reads it.
    if (e.key === "Tab" && !e.ctrlKey && !e.altKey) return;
    e.preventDefault();
    if (e.ctrlKey && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "c") { copyScreen(); return; }
    // AltGr comes as Ctrl and Alt held together on some systems; its character is what counts.
    const altGraph = e.getModifierState("AltGraph");
    push({ kind: INPUT_KIND.KEY, key: e.key, ctrl: e.ctrlKey && !altGraph, alt: e.altKey && !altGraph });
  });

  // Ctrl-C is the browser's copy: the screen's text goes to the clipboard, 80 columns a row,
  // and the program never sees it (Terminate on the main menu ends ZOLT). Through the copy
  // event, which a page served without TLS may use too; the Clipboard API if that fails.
  function copyScreen() {
    const text = zolt.screenText().join("\n");
    const put = (e) => { e.clipboardData.setData("text/plain", text); e.preventDefault(); };
    document.addEventListener("copy", put);
    let copied = false;
    try { copied = document.execCommand("copy"); } finally { document.removeEventListener("copy", put); }
    if (!copied) navigator.clipboard?.writeText(text).catch(() => {});
  }

  // Import, download, lines, start again.
  const FS = () => Module.FS;
  const importInput = document.getElementById("import-file");
  document.getElementById("import").addEventListener("click", () => importInput.click());
  importInput.addEventListener("change", async () => {
    const file = importInput.files[0];
    importInput.value = "";
    if (!file) return;
    try {
      status.textContent = await importFile(file.name, new Uint8Array(await file.arrayBuffer()));
    } catch (err) {
      status.textContent = "The import failed: " + err;
    }
    canvas.focus();
  });
  // Imports the program has yet to answer, by id. Each has a temporary file of its own, so
  // that files chosen one after the other are all converted, each answer reaching its own.
  const importsInFlight = new Map();
  let lastImportId = 0;
  // The program answers import number id between its waits.
  zolt.imported = (id, said) => {
    const resolve = importsInFlight.get(id);
    importsInFlight.delete(id);
    resolve?.(said);
  };
  // Once the program has ended nothing takes an import: those waiting, and any later one,
  // are told so.
  const AFTER_END = "ZOLT has ended: the file cannot be imported until \"Start again\".";
  function endImports() {
    for (const resolve of importsInFlight.values()) resolve(AFTER_END);
    importsInFlight.clear();
  }
  // Converts a file by the program's converter into the working directory; returns what
  // the converter said. select: the next pick starts on the pattern (a link's).
  async function importFile(name, bytes, { select = false } = {}) {
    if (zolt.exit) return AFTER_END;
    const id = ++lastImportId;
    // The converter knows the format by the ending; the name itself is only a suggestion.
    const dot = name.lastIndexOf(".");
    const path = "/tmp/import" + id + (dot >= 0 ? name.slice(dot).toLowerCase().replace(/[^.a-z0-9]/g, "") : "");
    FS().writeFile(path, bytes);
    const said = await new Promise((resolve) => {
      importsInFlight.set(id, resolve);
      push({ kind: INPUT_KIND.IMPORT, id, path, name, select });
    });
    FS().unlink(path);
    return said;
  }
  zolt.importFile = importFile;
  const downloads = document.getElementById("saved");
  // The saved patterns offered are the files the program's list shows, by the program's own
  // rule (zolt_is_listed_pattern in web/main.cpp): no hidden ones, no folders.
  // Not through ccall, which answers with a promise while the program waits for input.
  const isListedPattern = (name) => {
    const M = Module;
    const top = M.stackSave();
    try {
      if (!M._zolt_is_listed_pattern(M.allocateUTF8OnStack(name))) return false;
    } finally {
      M.stackRestore(top);
    }
    try { return FS().isFile(FS().stat(name).mode); } catch { return false; }
  };
  // The program has stored the library and entered its folder before the first list (the
  // storage's waits let the run go on before then).
  let folderReady = false;
  zolt.folderReady = () => { folderReady = true; refreshDownloads(); };
  function refreshDownloads() {
    if (!folderReady) return;
    const names = FS().readdir(".").filter(isListedPattern).sort();
    downloads.replaceChildren(...names.map((n) => new Option(n, n)));
  }
  downloads.addEventListener("focus", refreshDownloads);
  // Saves in this tab and in others change the list without the user touching it. Told of a
  // save in this tab while the program still commits it, the list waits for its turn.
  const storageChanged = () => setTimeout(refreshDownloads, 0);
  zolt.storage = window.ZoltStorage.connect({
    fs: FS,
    report: (text) => { status.textContent = text; },
    stored: () => { zolt.persisted++; storageChanged(); },
    changed: storageChanged,
  });
  document.getElementById("download").addEventListener("click", () => {
    const name = downloads.value;
    if (!name) return;
    const blob = new Blob([FS().readFile(name)], { type: "application/octet-stream" });
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  });
  const linesChoice = document.getElementById("lines");
  linesChoice.value = String(lines);
  linesChoice.addEventListener("change", () => {
    localStorage.setItem("zolt-lines", linesChoice.value);
    location.reload();
  });
  document.getElementById("again").addEventListener("click", () => location.reload());

  async function fetchFont(height) {
    const response = await fetch("font8x" + height + ".bin");
    if (!response.ok) throw new Error("font8x" + height + ".bin: " + response.status);
    return new Uint8Array(await response.arrayBuffer());
  }
  // A turned phone or a resized window lays the canvas out anew: paint it whole.
  window.addEventListener("resize", () => zolt.repaint());
  // The canvas has its size before the first frame, so the page's layout never shifts.
  setMode(modeOf(lines));

  window.Module = {
    zolt,
    canvas,
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
    preRun: [() => {
      const M = window.Module;
      M.addRunDependency("zolt-setup");
      M.FS.mkdir("/zolt");
      const heights = lines === 43 ? [8, 16] : [16];
      let waiting = 1 + heights.length;
      const ready = () => { if (--waiting === 0) M.removeRunDependency("zolt-setup"); };
      zolt.storage.open().then(ready);
      for (const h of heights) {
        fetchFont(h).then((f) => { fonts[h] = f; zolt.repaint(); ready(); },
                          (err) => { status.textContent = "The font could not be loaded: " + err; ready(); });
      }
    }],
  };
  const script = document.createElement("script");
  script.src = "zolt.js";
  // The program, its data and the font are most of what the page fetches: they load once the
  // page has painted, so that it shows at once on a slow network.
  requestAnimationFrame(() => setTimeout(() => document.body.appendChild(script)));
})();
