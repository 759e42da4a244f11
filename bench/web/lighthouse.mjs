// Lighthouse's scores of a page, with its mobile and its desktop settings, in Debian's
// Chromium (CHROME_PATH, else /usr/bin/chromium), each run in a fresh headless browser.
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";
import * as chromeLauncher from "chrome-launcher";

export const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];

// { mobile: { scores: { performance: 100, ... }, failing: [...] }, desktop: ... }, where
// failing names the audits that cost points.
export async function lighthouseScores(url) {
  const flags = ["--headless=new", "--disable-gpu", "--no-first-run"];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) flags.push("--no-sandbox");
  const out = {};
  for (const [name, config] of [["mobile", undefined], ["desktop", desktopConfig]]) {
    const chrome = await chromeLauncher.launch({
      chromePath: process.env.CHROME_PATH ?? "/usr/bin/chromium", chromeFlags: flags });
    try {
      const { lhr } = await lighthouse(url, { port: chrome.port, logLevel: "error", onlyCategories: CATEGORIES },
                                       config);
      const scores = Object.fromEntries(CATEGORIES.map((c) => [c, Math.round(lhr.categories[c].score * 100)]));
      const failing = [];
      for (const c of CATEGORIES) {
        for (const ref of lhr.categories[c].auditRefs) {
          const a = lhr.audits[ref.id];
          if (ref.weight > 0 && a.score !== null && a.score < 1)
            failing.push(`${c}/${ref.id} ${a.score}${a.displayValue ? " (" + a.displayValue + ")" : ""}`);
        }
      }
      out[name] = { scores, failing };
    } finally {
      await chrome.kill();
    }
  }
  return out;
}
