// Runs inside the game's module before anything else (--pre-js, after Mirror.js). Before
// main: the page takes the data folder's lock, the folder is loaded whole from the browser's
// store, and the mirror that keeps the stored copy is set up. Module.quietwickDataFolder
// names the folder ("/data").
//
// One tab at a time: each commit stores the tab's whole folder, so two tabs would erase each
// other's progress. The lock (Web Locks API) is held for as long as the page lives; a tab
// that cannot have it never starts the game, writes nothing, and calls
// Module.quietwickOnOtherTab so the page can say why.
(function () {
  "use strict";
  var folder = Module["quietwickDataFolder"] || "/data";
  Module["quietwickDataFolder"] = folder;
  var store = Module["quietwickIndexedDB"] || (typeof indexedDB !== "undefined" ? indexedDB : undefined);
  // The store is opened and read as the script runs, while the wasm still compiles and
  // downloads; only laying the copy out waits for the file system, before main.
  var stored = null;
  // The page says so when progress cannot outlive it (Module.quietwickOnStoreRefused).
  var refused = function (reason) {
    Module["quietwickStoreRefused"] = String(reason);
    if (Module["quietwickOnStoreRefused"]) Module["quietwickOnStoreRefused"](String(reason));
  };
  if (store) {
    stored = QuietwickMirror.openDatabase(store, Module["quietwickDatabaseName"]).then(function (database) {
      return QuietwickMirror.readStored(database, folder).then(function (copy) {
        return { database: database, copy: copy };
      });
    });
    // Looked at in the pre-run below; until then a failure is not unhandled.
    stored.catch(function () {});
  }
  // A page that keeps its folder elsewhere than the shared store (Module.quietwickTabLock
  // false: the studio's preview, in memory) overwrites no one, and waits for no one.
  var locks = Module["quietwickTabLock"] !== false && typeof navigator !== "undefined" && navigator.locks;
  var tab = !locks
    ? Promise.resolve(true)
    : new Promise(function (resolve) {
        locks
          .request("quietwick:" + folder, { ifAvailable: true }, function (lock) {
            resolve(lock !== null);
            // Held until the page goes: a promise that never settles.
            return lock ? new Promise(function () {}) : undefined;
          })
          .catch(function (error) {
            err("quietwick: no tab lock (" + error + "); going on without it");
            resolve(true);
          });
      });
  Module["preRun"] = [].concat(Module["preRun"] || []);
  Module["preRun"].push(function () {
    ENV["QUIETWICK_DATA_DIR"] = folder;
    FS.mkdirTree(folder);
    addRunDependency("quietwick-data-folder");
    tab
      .then(function (mine) {
        if (!mine) {
          // The dependency stays: main never runs, and nothing is ever committed.
          Module["quietwickOtherTab"] = true;
          if (Module["quietwickOnOtherTab"]) Module["quietwickOnOtherTab"]();
          return null;
        }
        if (!stored) {
          err("quietwick: no IndexedDB here; progress lasts until the page closes");
          refused("no IndexedDB");
          removeRunDependency("quietwick-data-folder");
          return null;
        }
        return loadFolder();
      });
  });
  function loadFolder() {
    return stored
      .then(function (opened) {
        Module["quietwickMirror"] = new QuietwickMirror.Mirror(opened.database, FS, folder);
        QuietwickMirror.restore(FS, folder, opened.copy);
      })
      .catch(function (error) {
        err("quietwick: cannot read the browser's store (" + error + "); starting with an empty folder");
        if (!Module["quietwickMirror"]) refused(error);
      })
      .then(function () {
        removeRunDependency("quietwick-data-folder");
      });
  }
})();
