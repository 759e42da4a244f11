// Phones and tablets: a finger's gestures over the canvas become the mouse reports the
// program reads, on-screen keys give the keys each screen reads, and a text field brings up
// the device's own keyboard while the program's line input (the save dialog's) waits.
// Loaded after page.js, whose window.zolt it uses.
//
// The gestures: a tap is a left click on its cell; a finger held still LONG_PRESS_MS, or a
// second finger put down, is the right button, held until the fingers lift (it ends drawing
// and stops a run, which looks at the buttons once a generation); a finger that slides is
// the left button held from where it started until it lifts (in a run it shortens the
// pause, as the left button held does).
"use strict";

(() => {
  const zolt = window.zolt;
  const { KEY, MOUSE } = zolt.INPUT_KIND;
  const canvas = document.getElementById("screen");
  const keys = document.getElementById("keys");
  const toggle = document.getElementById("keys-toggle");

  const LONG_PRESS_MS = 500;
  // A finger that moves this far (CSS pixels) before the long press is a slide, not a tap.
  const SLIDE_PX = 10;
  const LEFT = 1, RIGHT = 2;

  const sendKey = (key, ctrl = false) => zolt.send({ kind: KEY, key, ctrl, alt: false });
  const report = (p, buttons) => {
    const { col, row } = zolt.cellAt(p.x, p.y);
    zolt.send({ kind: MOUSE, col, row, buttons });
  };

  // The fingers on the canvas, and the gesture they make: null, or { id (the first finger),
  // start and at (its points), buttons (what the program has been sent), timer }.
  const fingers = new Set();
  let gesture = null;
  const point = (e) => ({ x: e.clientX, y: e.clientY });
  const becomes = (buttons, p) => {
    clearTimeout(gesture.timer);
    gesture.buttons = buttons;
    report(p, buttons);
  };

  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType !== "touch") return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    fingers.add(e.pointerId);
    if (!gesture) {
      const p = point(e);
      gesture = { id: e.pointerId, start: p, at: p, buttons: 0, timer: 0 };
      // The pointer goes to the finger at once: the list's highlight follows it.
      report(p, 0);
      gesture.timer = setTimeout(() => becomes(RIGHT, gesture.at), LONG_PRESS_MS);
    } else if (gesture.buttons !== RIGHT) {
      becomes(RIGHT, gesture.at);
    }
  });
  canvas.addEventListener("pointermove", (e) => {
    if (e.pointerType !== "touch" || !gesture || e.pointerId !== gesture.id) return;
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
    if (fingers.size > 0 || !gesture) return;
    clearTimeout(gesture.timer);
    if (gesture.buttons === 0 && e.type === "pointerup") {
      // A tap: press and release together. The console holds what follows a change of the
      // buttons back for a moment, so the program sees the press before the release.
      report(gesture.start, LEFT);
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
