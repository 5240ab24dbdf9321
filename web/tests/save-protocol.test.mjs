// The save protocol of the web build under Node: the game's SaveService over the web
// backend's file system, with the data folder mirrored to IndexedDB (fake-indexeddb).
// One save is broken at each of its file calls in turn, by a failing call or by a crash
// after it (the page killed: later calls do nothing, and in one variant the commits still
// in flight are lost too). Then the page's memory is thrown away, a new instance loads the
// folder from the store, and the stored copy must be whole (main file and backup parse)
// and never older than the backup, the game must load the newest or the previous state, and
// the next save must work.
//
// Run by ctest in the web build: QUIETWICK_SAVE_PROBE names the probe's JavaScript.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "package.json"));
const { IDBFactory } = require("fake-indexeddb");
const Mirror = require(path.join(here, "..", "..", "src", "Engine", "Backends", "Web", "Mirror.js"));

const probePath = process.env.QUIETWICK_SAVE_PROBE;
if (!probePath) throw new Error("QUIETWICK_SAVE_PROBE is not set (run through ctest in the web build)");
const createProbe = require(probePath);
const compiled = await WebAssembly.compile(readFileSync(probePath.replace(/\.js$/, ".wasm")));

const Folder = "/data";

async function startPage(store) {
  const page = await createProbe({
    quietwickIndexedDB: store,
    quietwickDataFolder: Folder,
    print() {},
    printErr() {},
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
  });
  return {
    save(money, { crashAfter = -1, failCall = -1 } = {}) {
      return JSON.parse(page.ccall("quietwick_probe_save", "string", ["number", "number", "number"],
                                   [money, crashAfter, failCall]));
    },
    load() {
      return JSON.parse(page.ccall("quietwick_probe_load", "string", [], []));
    },
    storeError() {
      return page.ccall("quietwick_probe_store_error", "number", [], []);
    },
    mirror: page.quietwickMirror,
  };
}

async function storedSaves(store) {
  const database = await Mirror.openDatabase(store);
  const copy = await Mirror.readStored(database, Folder);
  database.close();
  const files = new Map((copy ? copy.files : []).map((file) => [file.path, file.data]));
  const read = (name) => {
    const data = files.get("SaveData/" + name);
    if (data === undefined) return undefined;
    return JSON.parse(Buffer.from(data).toString("utf8")); // throws on a partial file
  };
  return { main: read("save.json"), backup: read("save.backup.json"), names: [...files.keys()] };
}

// One broken save: `before` states saved and stored first, then `next` broken at `step`.
async function breakOneSave({ before, next, mode, step, loseCommits }) {
  const store = new IDBFactory();
  const page = await startPage(store);
  for (const money of before) assert.equal(page.save(money).ok, true);
  await page.mirror.idle();
  const broken = page.save(next, mode === "crash" ? { crashAfter: step } : { failCall: step });
  if (loseCommits) page.mirror.abandon();
  await page.mirror.idle();

  const stored = await storedSaves(store);
  const previous = before.length ? before[before.length - 1] : undefined;
  const allowed = previous === undefined ? [next] : [previous, next];
  if (stored.main === undefined) {
    assert.equal(previous, undefined, "the stored folder lost a main file it had");
  } else {
    assert.ok(allowed.includes(stored.main.money), `stored main file holds ${stored.main.money}`);
    if (stored.backup !== undefined)
      assert.ok(stored.main.money >= stored.backup.money, "stored main file is older than the backup");
  }

  const reloaded = await startPage(store);
  const loaded = reloaded.load();
  if (previous === undefined && stored.main === undefined) {
    assert.equal(loaded.ok, false);
  } else {
    assert.equal(loaded.ok, true, loaded.error);
    assert.ok(allowed.includes(loaded.money), `loaded ${loaded.money}`);
  }
  if (broken.ok && !loseCommits) assert.equal(loaded.money, next, "a save that succeeded was not stored");

  // The folder the break left behind takes the next save.
  assert.equal(reloaded.save(next + 1).ok, true);
  await reloaded.mirror.idle();
  assert.equal((await startPage(store)).load().money, next + 1);
  return broken.calls;
}

async function callsOfOneSave(before) {
  const page = await startPage(new IDBFactory());
  let calls = 0;
  for (const money of [...before, 999]) calls = page.save(money).calls;
  return calls;
}

const scenarios = [
  { name: "first save", before: [], next: 10 },
  { name: "replacing a save", before: [10, 20], next: 30 },
];
const modes = [
  { mode: "fail", loseCommits: false },
  { mode: "crash", loseCommits: false },
  { mode: "crash", loseCommits: true },
];

for (const scenario of scenarios) {
  const calls = await callsOfOneSave(scenario.before);
  for (const { mode, loseCommits } of modes) {
    const label = `${scenario.name}: ${mode}${loseCommits ? ", commits in flight lost" : ""}`;
    test(`${label}, at each of its ${calls} file calls`, async () => {
      assert.ok(calls >= 8, `a save makes ${calls} file calls`);
      for (let step = 0; step <= calls; step++) {
        try {
          await breakOneSave({ ...scenario, mode, step, loseCommits });
        } catch (error) {
          error.message = `step ${step}: ${error.message}`;
          throw error;
        }
      }
    });
  }
}

test("a committed save is in the store as the folder was at the sync", async () => {
  const store = new IDBFactory();
  const page = await startPage(store);
  assert.equal(page.save(10).ok, true);
  assert.equal(page.save(20).ok, true);
  await page.mirror.idle();
  const stored = await storedSaves(store);
  assert.deepEqual(stored.names.sort(), ["SaveData/save.backup.json", "SaveData/save.json"]);
  assert.equal(stored.main.money, 20);
  assert.equal(stored.backup.money, 10);
  assert.ok(page.mirror.commits >= 2);
});

// A store that refuses commits (the origin's quota used up) fails the saves from the first
// sync after the refusal on, and the saves succeed again once a commit has gone through:
// a save reported as done is never missing from the store.
test("a refused commit fails the saves until the store takes the folder again", async () => {
  const store = new IDBFactory();
  const page = await startPage(store);
  assert.equal(page.save(10).ok, true);
  await page.mirror.idle();
  assert.equal(page.storeError(), 0);

  const database = page.mirror.database;
  const full = {
    transaction(...args) {
      const transaction = database.transaction(...args);
      const objectStore = transaction.objectStore.bind(transaction);
      transaction.objectStore = (name) => {
        const inner = objectStore(name);
        return { put() { throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); }, get: inner.get.bind(inner) };
      };
      return transaction;
    },
  };
  page.mirror.database = full;
  // The sync starts a commit that settles later: this save cannot know yet.
  assert.equal(page.save(20).ok, true);
  await page.mirror.idle();
  assert.notEqual(page.storeError(), 0, "the refusal is seen");
  const refused = page.save(30);
  assert.equal(refused.ok, false, "a save while the store refuses is reported failed");
  assert.match(refused.error, /fsync .*SaveData/);
  await page.mirror.idle();
  assert.equal((await storedSaves(store)).main.money, 10, "the store still holds the older save");

  page.mirror.database = database; // space again
  const catchingUp = page.save(40);
  assert.equal(catchingUp.ok, false, "the last commit that settled was refused");
  await page.mirror.idle();
  assert.equal(page.storeError(), 0, "the commit of that save went through");
  assert.equal(page.save(50).ok, true);
  await page.mirror.idle();
  assert.equal((await storedSaves(store)).main.money, 50);
  assert.equal((await startPage(store)).load().money, 50);
});
