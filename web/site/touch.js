// Phones and tablets: a finger's gestures over the canvas become the mouse reports the
// program reads, on-screen keys give the keys each screen reads, and a text field brings up
// the device's own keyboard while the program's line input (the save dialog's) waits.
// Loaded after page.js, whose window.zolt it uses.
//
// The gestures: a tap is a left click on its cell; a finger held still LONG_PRESS_MS, or two
// fingers put down and lifted or held without moving, is the right button (it ends drawing
// and stops a run, which looks at the buttons once a generation); a finger that slides is
// the left button held from where it started until it lifts (in a run it shortens the
// pause, as the left button held does). Two fingers that move zoom and pan the screen within
// its box, the page's own zoom (the rest of the page keeps its size); a double tap or the
// whole-screen key shows the whole screen again. A tap maps to the cell under it at any zoom,
// as zolt.cellAt reads the canvas where it is drawn.
"use strict";

(() => {
  const zolt = window.zolt;
  const { KEY, MOUSE } = zolt.INPUT_KIND;
  const canvas = document.getElementById("screen");
  const view = document.getElementById("view");
  const keys = document.getElementById("keys");
  const toggle = document.getElementById("keys-toggle");
  const zoomOut = document.getElementById("zoom-out");

  const LONG_PRESS_MS = 500;
  // Two fingers held this long without moving are the right button, held until they lift.
  const TWO_FINGER_HOLD_MS = 300;
  // A finger that moves this far (CSS pixels) before the long press is a slide, not a tap.
  const SLIDE_PX = 10;
  // Two taps this close in time and place are a double tap.
  const DOUBLE_TAP_MS = 350;
  const DOUBLE_TAP_PX = 24;
  // A cell of a phone's screen in portrait (390 px for 80 columns) becomes 29 px wide.
  const MAX_ZOOM = 6;
  const LEFT = 1, RIGHT = 2;

  const sendKey = (key, ctrl = false) => zolt.send({ kind: KEY, key, ctrl, alt: false });
  const report = (p, buttons) => {
    const { col, row } = zolt.cellAt(p.x, p.y);
    zolt.send({ kind: MOUSE, col, row, buttons });
  };

  // The zoom: the canvas scaled by scale from its top-left corner, then moved by x and y (CSS
  // pixels), always covering its box.
  const zoom = { scale: 1, x: 0, y: 0 };
  function setZoom(scale, x, y) {
    const w = canvas.offsetWidth, h = canvas.offsetHeight;
    zoom.scale = Math.min(MAX_ZOOM, Math.max(1, scale));
    zoom.x = Math.min(0, Math.max(w - w * zoom.scale, x));
    zoom.y = Math.min(0, Math.max(h - h * zoom.scale, y));
    canvas.style.transform = zoom.scale === 1 ? ""
      : `translate(${zoom.x}px, ${zoom.y}px) scale(${zoom.scale})`;
    zoomOut.disabled = zoom.scale === 1;
    zolt.zoom = zoom.scale;
  }
  const wholeScreen = () => setZoom(1, 0, 0);
  zolt.zoom = 1;
  zoomOut.addEventListener("click", () => { wholeScreen(); canvas.focus({ preventScroll: true }); });
  // A turned phone keeps its zoom, within the box's new size.
  window.addEventListener("resize", () => setZoom(zoom.scale, zoom.x, zoom.y));

  // The fingers on the canvas (their points by id), and the gesture they make: null, or { id
  // (the first finger), start and at (its points), buttons (what the program has been sent),
  // timer, two (the fingers' points when the second came, while two fingers may still be the
  // right button), pinch (once two fingers moved: the zoom and the fingers when it began) }.
  const fingers = new Map();
  let gesture = null;
  let lastTap = null;
  const point = (e) => ({ x: e.clientX, y: e.clientY });
  const becomes = (buttons, p) => {
    clearTimeout(gesture.timer);
    gesture.buttons = buttons;
    report(p, buttons);
  };

  // The fingers' middle (in the box's coordinates) and spread.
  function spread(at = fingers) {
    const box = view.getBoundingClientRect();
    const ps = [...at.values()].slice(0, 2);
    const mid = { x: ps.reduce((a, p) => a + p.x, 0) / ps.length - box.left,
                  y: ps.reduce((a, p) => a + p.y, 0) / ps.length - box.top };
    const dist = ps.length === 2 ? Math.hypot(ps[0].x - ps[1].x, ps[0].y - ps[1].y) : 0;
    return { mid, dist };
  }
  // A pinch begins (or goes on with the fingers left): what lies under the fingers' middle
  // stays under it as they move and spread.
  function beginPinch(at = fingers) {
    gesture.pinch = { ...spread(at), zoom: { ...zoom } };
  }
  function pinchMoves() {
    const from = gesture.pinch, now = spread();
    const scale = from.dist > 0 && now.dist > 0 ? from.zoom.scale * (now.dist / from.dist) : from.zoom.scale;
    const s = Math.min(MAX_ZOOM, Math.max(1, scale));
    const u = { x: (from.mid.x - from.zoom.x) / from.zoom.scale, y: (from.mid.y - from.zoom.y) / from.zoom.scale };
    setZoom(s, now.mid.x - u.x * s, now.mid.y - u.y * s);
  }

  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType !== "touch") return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    fingers.set(e.pointerId, point(e));
    if (!gesture) {
      const p = point(e);
      gesture = { id: e.pointerId, start: p, at: p, buttons: 0, timer: 0, two: null, pinch: null };
      // The pointer goes to the finger at once: the list's highlight follows it.
      report(p, 0);
      gesture.timer = setTimeout(() => becomes(RIGHT, gesture.at), LONG_PRESS_MS);
    } else if (gesture.pinch) {
      beginPinch();
    } else if (gesture.buttons === 0 && !gesture.two) {
      // Two fingers: the right button if they stay still, a pinch if they move.
      clearTimeout(gesture.timer);
      gesture.two = new Map(fingers);
      gesture.timer = setTimeout(() => becomes(RIGHT, gesture.at), TWO_FINGER_HOLD_MS);
    } else if (gesture.buttons !== RIGHT) {
      becomes(RIGHT, gesture.at);
    }
  });
  canvas.addEventListener("pointermove", (e) => {
    if (e.pointerType !== "touch" || !gesture || !fingers.has(e.pointerId)) return;
    fingers.set(e.pointerId, point(e));
    if (gesture.pinch) { pinchMoves(); return; }
    if (gesture.two && gesture.buttons === 0) {
      const moved = [...gesture.two].some(([id, p]) => {
        const q = fingers.get(id);
        return q && Math.hypot(q.x - p.x, q.y - p.y) >= SLIDE_PX;
      });
      if (moved) {
        // From where the fingers came down, so the pinch takes all of their way.
        clearTimeout(gesture.timer);
        beginPinch(gesture.two);
        gesture.two = null;
        pinchMoves();
      }
      return;
    }
    if (e.pointerId !== gesture.id) return;
    gesture.at = point(e);
    if (gesture.buttons === 0) {
      if (Math.hypot(gesture.at.x - gesture.start.x, gesture.at.y - gesture.start.y) < SLIDE_PX) return;
      // A slide presses where the finger started.
      becomes(LEFT, gesture.start);
    }
    report(gesture.at, gesture.buttons);
  });
  const lift = (e) => {
    if (e.pointerType !== "touch" || !fingers.delete(e.pointerId)) return;
    if (gesture && e.pointerId === gesture.id) gesture.at = point(e);
    if (!gesture) return;
    if (gesture.pinch) {
      // The finger left pans on its own; the pinch is over when the last lifts.
      if (fingers.size > 0) beginPinch();
      else gesture = null;
      return;
    }
    if (fingers.size > 0) return;
    clearTimeout(gesture.timer);
    const tapped = gesture.buttons === 0 && e.type === "pointerup";
    if (tapped && gesture.two) {
      // Two fingers lifted without moving: a click of the right button.
      report(gesture.at, RIGHT);
    } else if (tapped) {
      const now = performance.now();
      // On one cell, so that quick taps on cells side by side draw them all.
      const cell = zolt.cellAt(gesture.start.x, gesture.start.y);
      const double = zoom.scale > 1 && lastTap && now - lastTap.time < DOUBLE_TAP_MS &&
                     lastTap.cell.row === cell.row && lastTap.cell.col === cell.col &&
                     Math.hypot(lastTap.at.x - gesture.start.x, lastTap.at.y - gesture.start.y) < DOUBLE_TAP_PX;
      lastTap = double ? null : { time: now, at: gesture.start, cell };
      if (double) {
        // The second tap of a double tap shows the whole screen; the first was a click.
        wholeScreen();
      } else {
        // A tap: press and release together. The console holds what follows a change of the
        // buttons back for a moment, so the program sees the press before the release.
        report(gesture.start, LEFT);
      }
    }
    report(gesture.at, 0);
    gesture = null;
  };
  canvas.addEventListener("pointerup", lift);
  canvas.addEventListener("pointercancel", lift);

  // The line input's text field. What it shows is what it has sent since the line input
  // began: every change (typing, autocorrect, a finished composition, a paste, an edit in
  // the middle) is sent as Backspaces back to where the texts part and the new rest typed.
  // It stands in index.html with the keys, so that the page's layout is whole at its first
  // paint.
  const field = document.getElementById("line-field");
  let sent = "";
  let lineWaits = false;
  let idleTimer = 0;
  // The line input takes printable ASCII only; anything else would part the two texts.
  const printable = (s) => s.replace(/[^\x20-\x7e]/g, "");
  function sync(settled) {
    const text = printable(field.value);
    // A composition in progress keeps its text as the input method made it.
    if (settled && text !== field.value) field.value = text;
    let same = 0;
    while (same < sent.length && same < text.length && sent[same] === text[same]) same++;
    for (let i = sent.length; i > same; i--) sendKey("Backspace");
    for (const ch of text.slice(same)) sendKey(ch);
    sent = text;
  }
  const restart = () => { field.value = ""; sent = ""; };
  field.addEventListener("input", (e) => sync(!e.isComposing));
  field.addEventListener("compositionend", () => sync(true));
  field.addEventListener("keydown", (e) => {
    if (e.isComposing) return;
    if (e.key === "Enter" || e.key === "Escape") {
      e.preventDefault();
      sync(true);
      sendKey(e.key);
      // What is typed next belongs to the next line input.
      restart();
    } else if (e.ctrlKey && !e.metaKey && !e.getModifierState("AltGraph") && e.key.length === 1) {
      // Ctrl-X, Ctrl-U and Ctrl-C clear the program's text; the other Ctrl keys it ignores.
      e.preventDefault();
      sendKey(e.key, true);
      if ("xuc".includes(e.key.toLowerCase())) restart();
    }
  });

  // The program's line input begins (capacity characters at most) or ends. Between the
  // save dialog's two inputs the field stays, so the device's keyboard does not flicker.
  zolt.lineInput = (waiting, capacity) => {
    lineWaits = waiting;
    clearTimeout(idleTimer);
    if (waiting) {
      field.maxLength = capacity;
      if (!keys.hidden) {
        field.classList.remove("idle");
        field.focus({ preventScroll: true });
      }
    } else {
      idleTimer = setTimeout(() => {
        if (lineWaits) return;
        restart();
        field.classList.add("idle");
        if (document.activeElement === field) field.blur();
      }, 150);
    }
  };

  // The on-screen keys: what the screens read. A key acts as it is touched; the focus stays
  // where it was (the text field, while a line input waits).
  const press = (key) => {
    if (zolt.exit) return;
    if (lineWaits && document.activeElement === field) {
      // The field keeps showing what the program has.
      if (key === "Backspace") { field.value = field.value.slice(0, -1); sent = sent.slice(0, -1); }
      if (key === " ") { field.value += " "; sent += " "; }
      if (key === "Enter" || key === "Escape") restart();
    }
    sendKey(key);
  };
  for (const b of keys.querySelectorAll("button[data-key]")) {
    const key = b.dataset.key;
    b.addEventListener("pointerdown", (e) => { e.preventDefault(); press(key); });
    // The keyboard's activation of a focused key (a pointer's click was taken on its way down).
    b.addEventListener("click", (e) => { if (e.detail === 0) press(key); });
  }

  // The keys are shown on touch devices, and on others when asked for; the choice is kept.
  // index.html's first script has made the same choice, before the first paint.
  function showKeys(on) {
    keys.hidden = !on;
    document.documentElement.classList.toggle("keys-on", on);
    toggle.setAttribute("aria-pressed", String(on));
    if (on && lineWaits) zolt.lineInput(true, field.maxLength);
    zolt.repaint();
  }
  showKeys(document.documentElement.classList.contains("keys-on"));
  toggle.addEventListener("click", () => {
    const on = keys.hidden;
    localStorage.setItem("zolt-keys", on ? "on" : "off");
    showKeys(on);
  });
})();
