// Keeps every file of the studio, so that it works offline after the first visit. The
// stage step writes the version and the file list below; a new build replaces the cache.
// The game the preview plays (game/) is left to the game's own worker, whose scope is that
// folder: it keeps the game's files from the preview's first opening, under the game's build
// version, and its voice, picture and sound packages as they are first fetched.
const VERSION = "__VERSION__";
const FILES = __FILES__;
const CACHE = `quietwick-studio-${VERSION}`;
const GAME = new URL("game/", self.registration.scope).pathname;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith("quietwick-studio-") && name !== CACHE).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  const url = new URL(event.request.url);
  if (url.origin !== location.origin) return;
  // Reached only before the game's worker controls its folder: the network, as for a first visit.
  if (url.pathname.startsWith(GAME)) return;
  event.respondWith(
    caches.open(CACHE).then(async (cache) => {
      const key = url.pathname.endsWith("/") ? new URL("./", self.registration.scope).href : event.request;
      const hit = await cache.match(key, { ignoreSearch: true });
      if (hit) return hit;
      return fetch(event.request);
    }),
  );
});
