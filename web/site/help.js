// The page's help: the keys of every screen, as the program gives them (the text of
// zolt --help), and the page's own ways in, touch and the clipboard. A modal dialog, so that
// while it is open the game gets no keys; Escape closes it, and the keys then go to the game
// again.
"use strict";

(() => {
  const dialog = document.getElementById("help");
  const keys = document.getElementById("help-keys");
  document.getElementById("help-open").addEventListener("click", () => {
    if (window.zolt.keysHelp) keys.textContent = window.zolt.keysHelp;
    dialog.showModal();
  });
  // The dialog's keys are its own: none reaches the game behind it.
  dialog.addEventListener("keydown", (e) => e.stopPropagation());
  dialog.addEventListener("close", () => document.getElementById("screen").focus());
})();
