// The service worker: keeps the game for offline play. The game's own files are stored when
// the worker installs; each night's voices, pictures and sound are stored the first time they are fetched. A
// new build gets a new worker, which drops what the old build stored and nothing else.
// The build writes its file list over the marker below.
"use strict";

var build = /* @QUIETWICK_BUILD@ */ { version: "dev", shell: [], voices: {}, sounds: {}, art: {} };
// The shell's cache is named by the scope as well as the build: another copy of the game on
// this origin (the studio's preview keeps one under its own folder) has its own worker, and
// neither drops the other's. Names without a scope are an older build's, of this copy.
var Scope = self.registration.scope;
var ShellCache = "quietwick-shell-" + build.version + " " + Scope;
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
              if (name.indexOf("quietwick-shell-") !== 0 || name === ShellCache) return false;
              var space = name.indexOf(" ");
              return space < 0 || name.slice(space + 1) === Scope;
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
        // is stale. Only this copy's: those right under its scope.
        return cache.keys().then(function (requests) {
          return Promise.all(
            requests
              .filter(function (request) {
                var inScope = request.url.indexOf(Scope) === 0 && /^(voices|art|sound)\/[^/]+\.pack$/.test(request.url.slice(Scope.length));
                return inScope && wantedVoices.indexOf(request.url) < 0;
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
