// The service worker: keeps the game for offline play. The game's own files are stored when
// the worker installs; each night's voices, pictures and sound are stored the first time they are fetched. A
// new build gets a new worker, which drops what the old build stored and nothing else.
// The build writes its file list over the marker below.
"use strict";

var build = /* @QUIETWICK_BUILD@ */ { version: "dev", shell: [], voices: {}, sounds: {}, art: {} };
var ShellCache = "quietwick-shell-" + build.version;
var VoiceCache = "quietwick-voices";

self.addEventListener("install", function (event) {
  event.waitUntil(
    caches
      .open(ShellCache)
      .then(function (cache) {
        // Revalidated, not fetched again: what the page just loaded is in the HTTP cache.
        return cache.addAll(build.shell.map(function (name) { return new Request(name, { cache: "no-cache" }); }));
      })
      .then(function () {
        return self.skipWaiting();
      })
  );
});

self.addEventListener("activate", function (event) {
  var packages = Object.keys(build.voices).map(function (key) {
    return build.voices[key];
  }).concat(Object.keys(build.sounds || {}).map(function (key) {
    return build.sounds[key];
  })).concat(Object.keys(build.art || {}).map(function (key) {
    return build.art[key];
  }));
  var wantedVoices = packages.map(function (name) {
    return new URL(name, self.registration.scope).href;
  });
  event.waitUntil(
    caches
      .keys()
      .then(function (names) {
        return Promise.all(
          names
            .filter(function (name) {
              return name.indexOf("quietwick-shell-") === 0 && name !== ShellCache;
            })
            .map(function (name) {
              return caches.delete(name);
            })
        );
      })
      .then(function () {
        return caches.open(VoiceCache);
      })
      .then(function (cache) {
        // Voice and sound packages are named by their contents: one the build no longer lists
        // is stale.
        return cache.keys().then(function (requests) {
          return Promise.all(
            requests
              .filter(function (request) {
                return wantedVoices.indexOf(request.url) < 0;
              })
              .map(function (request) {
                return cache.delete(request);
              })
          );
        });
      })
      .then(function () {
        return self.clients.claim();
      })
  );
});

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET") return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (/\/(voices|art|sound)\/[^/]+\.pack$/.test(url.pathname)) {
    event.respondWith(
      caches.open(VoiceCache).then(function (cache) {
        return cache.match(request).then(function (hit) {
          return (
            hit ||
            fetch(request).then(function (response) {
              if (response.ok) cache.put(request, response.clone());
              return response;
            })
          );
        });
      })
    );
    return;
  }
  event.respondWith(
    caches.open(ShellCache).then(function (cache) {
      return cache.match(request, { ignoreSearch: true }).then(function (hit) {
        return hit || fetch(request);
      });
    })
  );
});
