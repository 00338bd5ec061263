// The offline copy of the game. Every file the page needs is fetched into a cache named for this
// build at install (all or nothing), and the page is served from that one cache, so a page never
// mixes files of two builds. A new build has a new version (the build writes it below): its
// worker fills its own cache while the old one keeps serving, takes over once no page of the old
// build is open, and then deletes the old cache.
"use strict";
const VERSION = "@BATTLE_WEB_VERSION@";
const CACHE = "battle-" + VERSION;
const FILES = ["./", "index.html", "battle.js", "battle.wasm", "battle.data", "manifest.webmanifest",
               "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  // "reload" skips the browser's HTTP cache, which may still hold files of the previous build.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" })))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((n) => n.startsWith("battle-") && n !== CACHE).map((n) => caches.delete(n)));
    // The first install has no older build to mix with: control the open page at once, so it
    // works offline without a second visit.
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // index.html?scene=Name is the same page: the query only tells the game what to play.
    const hit = await cache.match(request, { ignoreSearch: true });
    return hit || fetch(request);
  })());
});

// The page asks for the build it runs (tests, the about line).
self.addEventListener("message", (event) => {
  if (event.data === "version" && event.source) event.source.postMessage({ version: VERSION });
});
