// The service worker's clean-up when a new build activates, under Node: the worker's script
// runs against a cache store shared, as a browser's is, by every copy of the game on the
// origin (the site's and the studio preview's, each under its own scope). A new build drops
// its own copy's old shell and stale packages and leaves the other copy's alone.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = readFileSync(path.join(here, "..", "sw.js"), "utf8");
const origin = "https://play.example";

// The origin's caches: names to the URLs they hold.
function cacheStore(contents) {
  const caches = new Map(Object.entries(contents).map(([name, urls]) => [name, new Set(urls)]));
  const open = (name) => {
    if (!caches.has(name)) caches.set(name, new Set());
    const urls = caches.get(name);
    return {
      keys: async () => [...urls].map((url) => ({ url })),
      delete: async (request) => urls.delete(request.url),
    };
  };
  return {
    caches,
    api: {
      keys: async () => [...caches.keys()],
      open: async (name) => open(name),
      delete: async (name) => caches.delete(name),
    },
  };
}

// The worker of a build at scope, activated over the store.
async function activate(scope, build, store) {
  const handlers = {};
  const self = {
    registration: { scope },
    location: new URL("sw.js", scope),
    addEventListener: (type, handler) => (handlers[type] = handler),
    clients: { claim: async () => {} },
    skipWaiting: async () => {},
  };
  const script = source.replace(/\/\* @QUIETWICK_BUILD@ \*\/ \{[^\n]*\};/, `/* @QUIETWICK_BUILD@ */ ${JSON.stringify(build)};`);
  vm.runInNewContext(script, { self, caches: store.api, URL, Promise });
  let done;
  handlers.activate({ waitUntil: (promise) => (done = promise) });
  await done;
}

const site = `${origin}/`;
const studioGame = `${origin}/studio/game/`;
const build = (version, packs) => ({ version, shell: [], voices: { N01_: packs[0] }, sounds: {}, art: { N01_: packs[1] } });

test("a new build drops its own copy's old shell and stale packages, not another copy's", async () => {
  const store = cacheStore({
    [`quietwick-shell-aaa ${site}`]: [`${site}index.html`],
    [`quietwick-shell-bbb ${studioGame}`]: [`${studioGame}index.html`],
    "quietwick-shell-old": [`${site}index.html`], // an older build's name, before scopes
    "quietwick-studio-123": [`${origin}/studio/index.html`],
    "quietwick-voices": [
      `${site}voices/night1.old.pack`, `${site}voices/night1.new.pack`, `${site}art/night1.new.pack`,
      `${studioGame}voices/night1.old.pack`, `${studioGame}art/night1.old.pack`,
    ],
  });
  await activate(site, build("ccc", ["voices/night1.new.pack", "art/night1.new.pack"]), store);
  assert.deepEqual([...store.caches.keys()].sort(), [`quietwick-shell-bbb ${studioGame}`, "quietwick-studio-123", "quietwick-voices"].sort(),
                   "the site's old shell and the unscoped one go; the studio's copy and the studio's own cache stay");
  assert.deepEqual([...store.caches.get("quietwick-voices")].sort(), [
    `${site}art/night1.new.pack`, `${site}voices/night1.new.pack`,
    `${studioGame}art/night1.old.pack`, `${studioGame}voices/night1.old.pack`,
  ].sort(), "only the site's stale package goes, though the studio's copy lies under the site's scope");

  // Then the studio's copy's new build: its own old shell and stale packages go.
  await activate(studioGame, build("ddd", ["voices/night1.old.pack", "art/night1.new.pack"]), store);
  assert.deepEqual([...store.caches.keys()].sort(), ["quietwick-studio-123", "quietwick-voices"]);
  assert.deepEqual([...store.caches.get("quietwick-voices")].sort(), [
    `${site}art/night1.new.pack`, `${site}voices/night1.new.pack`, `${studioGame}voices/night1.old.pack`,
  ].sort());
});
