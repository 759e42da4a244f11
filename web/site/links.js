// Links that carry a pattern, and the page kept for offline use. "Copy link" puts a saved
// pattern's RLE, made by the program's converter, in a link's fragment; opening such a link
// imports it through the converter, as a file is imported, and shows it selected on the list
// screen. The service worker (sw.js) keeps the site, so that it loads with the network off.
"use strict";

(() => {
  const zolt = window.zolt;
  const status = document.getElementById("status");
  // The fragment's longest form, in characters: every pattern a screen holds takes less than
  // half of it (a full 43-line screen of alternating cells takes about 3,600), and links of this
  // length survive mail and chat, which cut far longer ones.
  const LINK_LIMIT = 8192;
  // Kept as they are in the fragment: what RLE is written in, and what a fragment may hold
  // without percent-encoding. A blank becomes "+"; the rest (line ends, "#", "&", "+", "%")
  // is percent-encoded.
  const KEPT = /^[A-Za-z0-9$!,./:;=\-_~*'()@?]$/;

  const encode = (text) =>
    Array.from(text, (c) => (KEPT.test(c) ? c : c === " " ? "+" : encodeURIComponent(c))).join("");
  // Throws URIError for a broken percent-encoding.
  const decode = (value) => decodeURIComponent(value.replace(/\+/g, " "));

  // The fields of "#name=GLIDER&rle=..." as written; none unless it holds a pattern.
  function linkFields(hash) {
    const fields = new Map();
    for (const part of hash.replace(/^#/, "").split("&")) {
      const eq = part.indexOf("=");
      if (eq > 0) fields.set(part.slice(0, eq), part.slice(eq + 1));
    }
    return fields.has("rle") ? fields : null;
  }

  // The link of a saved pattern file, or throws with why there is none.
  function makeLink(name) {
    const M = window.Module;
    const top = M.stackSave();
    try {
      // Synchronous: the program's converter hands back zolt.linkRle before it returns.
      M._zolt_pattern_rle(M.allocateUTF8OnStack(name));
    } finally {
      M.stackRestore(top);
    }
    const made = zolt.linkRle;
    zolt.linkRle = null;
    if (!made.ok) throw new Error(made.text.trim());
    const fragment = "name=" + encode(name.replace(/\.zol$/i, "")) + "&rle=" +
                     encode(made.text.replace(/\n$/, ""));
    if (fragment.length > LINK_LIMIT) {
      throw new Error("its link would be " + fragment.length + " characters long; a link holds " +
                      LINK_LIMIT + " at most");
    }
    return location.href.replace(/#.*$/, "") + "#" + fragment;
  }

  // The link as the status line shows it: up to where the pattern begins; the whole link is
  // what is copied or shared.
  const shortened = (link) => {
    const at = link.indexOf("&rle=");
    const head = at >= 0 ? link.slice(0, at + 5) : link;
    return (head.length > 80 ? head.slice(0, 80) : head) + "…";
  };
  // The pattern's title, its RLE's #N line, for the share sheet.
  const titleOf = (link, name) => {
    try {
      const rle = decode(linkFields(new URL(link).hash).get("rle"));
      return rle.match(/^#N (.*)$/m)?.[1].trim() || name;
    } catch {
      return name;
    }
  };

  // Where the browser has the system's share sheet, "Copy link" is "Share link" and opens
  // it; elsewhere it copies the link. Known before the first paint of the button.
  const canShare = typeof navigator.share === "function";
  const copy = document.createElement("button");
  copy.id = "copy-link";
  copy.textContent = canShare ? "Share link" : "Copy link";
  copy.title = (canShare ? "Share" : "Copy") + " a link that carries the chosen saved pattern";
  document.getElementById("download").after(copy);
  // The whole link, to copy by hand where the clipboard refuses it: one line that scrolls
  // within the panel's width.
  const linkText = document.createElement("input");
  linkText.id = "link-text";
  linkText.readOnly = true;
  linkText.hidden = true;
  linkText.setAttribute("aria-label", "The link, to copy");
  status.after(linkText);
  copy.addEventListener("click", async () => {
    const name = document.getElementById("saved").value;
    if (!name) return;
    let link;
    linkText.hidden = true;
    try {
      link = makeLink(name);
    } catch (err) {
      status.textContent = "No link for " + name + ": " + err.message;
      return;
    }
    zolt.lastLink = link;
    if (canShare) {
      try {
        await navigator.share({ title: titleOf(link, name) + " (ZOLT)", url: link });
        status.textContent = "Shared a link to " + name + ":\n" + shortened(link);
        return;
      } catch (err) {
        // The user closed the sheet: nothing to say. Another refusal falls back to copying.
        if (err?.name === "AbortError") { status.textContent = ""; return; }
      }
    }
    try {
      await navigator.clipboard.writeText(link);
      status.textContent = "Copied a link to " + name + ":\n" + shortened(link);
    } catch {
      status.textContent = "A link to " + name + " (copy it from the field below):\n" + shortened(link);
      linkText.value = link;
      linkText.hidden = false;
      linkText.select();
    }
  });

  // Where the browser offers to install the page, an "Install" button asks it to; none once
  // installed, nor in the installed app.
  const install = document.getElementById("install");
  const standalone = () => matchMedia("(display-mode: standalone)").matches ||
                           navigator.standalone === true;
  let offer = null;
  window.addEventListener("beforeinstallprompt", (e) => {
    e.preventDefault();
    if (standalone()) return;
    offer = e;
    install.hidden = false;
  });
  install.addEventListener("click", async () => {
    if (!offer) return;
    const asked = offer;
    offer = null;
    install.hidden = true;
    try {
      await asked.prompt();
      const choice = await asked.userChoice;
      // Declined: the browser may offer it again later (another beforeinstallprompt).
      if (choice?.outcome !== "accepted") status.textContent = "ZOLT was not installed.";
    } catch (err) {
      status.textContent = "The browser could not install ZOLT: " + err;
    }
  });
  window.addEventListener("appinstalled", () => { offer = null; install.hidden = true; });

  const mainMenuShows = () => zolt.screenText().some((row) => row.includes("1. Load a Game From Disk"));
  // Resolves once the program shows its main menu, has ended, or has had its start.
  function programStarted() {
    const since = performance.now();
    return new Promise((resolve) => {
      const look = () => {
        if (zolt.exit || mainMenuShows() || (zolt.frames > 0 && performance.now() - since > 5000)) {
          resolve();
        } else {
          setTimeout(look, 20);
        }
      };
      look();
    });
  }

  // Imports the pattern of a link (its fragment, hash) and says how it went. Every check is
  // the converter's, as for a file; the page's own are the link's length and its encoding. A
  // link taken is cleared from the address, so that a reload does not import it again, unless
  // the address shows another link by then; one refused stays.
  async function openLink(hash) {
    const fields = linkFields(hash);
    const fragment = hash.length - 1;
    if (fragment > LINK_LIMIT) {
      return "This link's pattern was not imported: the link is " + fragment +
             " characters long, and a link holds " + LINK_LIMIT + " at most.";
    }
    let rle, name;
    try {
      rle = decode(fields.get("rle"));
      name = decode(fields.get("name") ?? "") || "link";
    } catch {
      return "This link's pattern was not imported: the link is damaged (a broken " +
             "%-escape); it may have been cut or changed on the way.";
    }
    await programStarted();
    if (zolt.exit) return "This link's pattern is imported once ZOLT has started again.";
    const said = await zolt.importFile(name + ".rle", new TextEncoder().encode(rle + "\n"),
                                       { select: true });
    if (!/^Imported as (.+?)\.\n/.test(said)) return "This link's pattern was not imported:\n" + said;
    if (location.hash === hash) history.replaceState(null, "", location.href.replace(/#.*$/, ""));
    if (mainMenuShows()) {
      // Load a Game From Disk: the list comes with the pattern selected.
      zolt.send({ kind: zolt.INPUT_KIND.KEY, key: "1", ctrl: false, alt: false });
      return "From the link: " + said.trim() + "\nEnter runs it.";
    }
    return "From the link: " + said.trim() + "\nThe next list (main menu, 1 or 3) starts on it.";
  }

  // Links opened while one is imported wait their turn, each taken as it was opened (the
  // address may show a later one by then); what each did stays on the page until they are
  // all done.
  const waiting = [];
  let opening = false;
  async function takeLink(hash) {
    if (!linkFields(hash)) return;
    waiting.push(hash);
    if (opening) return;
    opening = true;
    const told = [];
    try {
      while (waiting.length > 0) {
        try {
          told.push(await openLink(waiting.shift()));
        } catch (err) {
          told.push("This link's pattern was not imported: " + err);
        }
        status.textContent = told.join("\n\n");
      }
    } finally {
      opening = false;
    }
  }
  takeLink(location.hash);
  window.addEventListener("hashchange", (e) => takeLink(new URL(e.newURL).hash));

  // The service worker keeps the site once the page has loaded, so as not to slow its start.
  // A page it kept asks the server for a new build at once: the browser's own check comes a
  // while after the page has loaded and is dropped when the page is left before then, so
  // that quick visits might never find a new build. The next visit waits for the one found.
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.getRegistration().then((kept) => kept?.update()).catch(() => {});
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch((err) => {
        console.warn("ZOLT will not work offline: " + err);
      });
    });
  }
})();
