// The page's service worker: keeps a copy of each of the page's files, so
// that a page once visited runs without the network. The network comes
// first while there is one (the program and its files always match, a new
// build is taken at once); the copy answers when it fails. The make page
// (make.html and make/) is kept too, each of its files as it passes, and
// all of them once make.html has been opened (it puts them into the cache).
"use strict";

const kCache = "loader-page";
// What the page needs to run (the install icons are fetched when installing).
const kFiles = ["./", "index.html", "page.js", "page.css", "intro.js", "intro.wasm", "loader", "apocalyp.669",
  "manifest.webmanifest", "favicon.png"];
const kept = new Set(kFiles.map((f) => new URL(f, self.location).href));
const makePage = new URL("make.html", self.location).href, makeFiles = new URL("make/", self.location).href;
const isKept = (href) => kept.has(href) || href === makePage || (href.startsWith(makeFiles) && !/\.(br|gz)$/.test(href));

self.addEventListener("install", (event) => {
  // Each file on its own: one the server lacks is left out, not the rest.
  event.waitUntil(caches.open(kCache).then((cache) =>
    Promise.all(kFiles.map((f) => fetch(f).then((r) => (r.ok ? cache.put(f, r) : null), () => null)))));
  self.skipWaiting();
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  url.search = "";
  url.hash = "";
  if (event.request.method !== "GET" || !isKept(url.href)) return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(url.href, copy));
    }
    return response;
  }, async (err) => {
    const copy = await caches.match(url.href);
    if (copy) return copy;
    throw err;
  }));
});
