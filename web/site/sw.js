// ZOLT's service worker: keeps every file of the site in a cache named for its build, and
// answers from there first, so that after one visit the page loads and plays offline. A new
// build has a new name, so the browser installs it at the next visit (the page asks for the
// check at once); it takes over at once and removes the caches of the builds before it, and
// a visit that comes while it is being installed opens it.
"use strict";

// tools/web writes the build's hash of the site's files, and the files, here.
const BUILD = "source";
const FILES = [];
const CACHE = "zolt-" + BUILD;
// How long a visit waits for the next build's files before it opens the kept build.
const NEXT_BUILD_WAIT_MS = 5000;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Checked with the server, since the browser's HTTP cache may hold the last build; a
    // file the page has just loaded is then not sent again.
    await cache.addAll(["./", ...FILES].map((f) => new Request(f, { cache: "no-cache" })));
  })());
  // Not waited for: it resolves only once this build is active, and a visit waits for the
  // install to be over before the build it replaces answers it (which its activation waits for).
  self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith("zolt-") && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// Resolves once the next build, while one is being installed, has all its files kept (or
// has failed), or after ms. Its activation waits for the visit being answered, so that is
// not waited for.
function nextBuildKept(ms) {
  const incoming = self.registration.installing;
  if (!incoming) return Promise.resolve();
  return new Promise((resolve) => {
    setTimeout(resolve, ms);
    incoming.addEventListener("statechange", resolve, { once: true });
  });
}

// The file from the newest build's cache that holds it: the next build's, once it has all
// its files (a cache being filled holds none until it has them all).
async function kept(request, options) {
  const names = (await caches.keys()).filter((name) => name.startsWith("zolt-"));
  for (const name of names.reverse()) {
    const response = await (await caches.open(name)).match(request, options);
    if (response) return response;
  }
  return undefined;
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const navigate = request.mode === "navigate";
  event.respondWith((async () => {
    // A visit while the next build is being installed waits for it, so that it opens that
    // build rather than the one it replaces, even right after the visit that found it.
    if (navigate) await nextBuildKept(NEXT_BUILD_WAIT_MS);
    // A page opened with a query is still the page.
    return (await kept(request, { ignoreSearch: navigate })) ?? fetch(request);
  })());
});
