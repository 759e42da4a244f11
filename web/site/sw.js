// ZOLT's service worker: keeps every file of the site in a cache named for its build, and
// answers from there first, so that after one visit the page loads and plays offline. A new
// build has a new name, so the browser installs it at the next visit; it takes over at once
// and removes the caches of the builds before it.
"use strict";

// tools/web writes the build's hash of the site's files, and the files, here.
const BUILD = "source";
const FILES = [];
const CACHE = "zolt-" + BUILD;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Checked with the server, since the browser's HTTP cache may hold the last build; a
    // file the page has just loaded is then not sent again.
    await cache.addAll(["./", ...FILES].map((f) => new Request(f, { cache: "no-cache" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith("zolt-") && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // A page opened with a query is still the page.
    const kept = await cache.match(request, { ignoreSearch: request.mode === "navigate" });
    return kept ?? fetch(request);
  })());
});
