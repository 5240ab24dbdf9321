// Runs inside the game's module before anything else (--pre-js, after Mirror.js). Before
// main: the data folder is loaded whole from the browser's store, and the mirror that keeps
// the stored copy is set up. Module.quietwickDataFolder names the folder ("/data").
(function () {
  "use strict";
  var folder = Module["quietwickDataFolder"] || "/data";
  Module["quietwickDataFolder"] = folder;
  var store = Module["quietwickIndexedDB"] || (typeof indexedDB !== "undefined" ? indexedDB : undefined);
  // The store is opened and read as the script runs, while the wasm still compiles and
  // downloads; only laying the copy out waits for the file system, before main.
  var stored = null;
  if (store) {
    stored = QuietwickMirror.openDatabase(store, Module["quietwickDatabaseName"]).then(function (database) {
      return QuietwickMirror.readStored(database, folder).then(function (copy) {
        return { database: database, copy: copy };
      });
    });
    // Looked at in the pre-run below; until then a failure is not unhandled.
    stored.catch(function () {});
  }
  Module["preRun"] = [].concat(Module["preRun"] || []);
  Module["preRun"].push(function () {
    ENV["QUIETWICK_DATA_DIR"] = folder;
    FS.mkdirTree(folder);
    if (!stored) return;
    addRunDependency("quietwick-data-folder");
    stored
      .then(function (opened) {
        Module["quietwickMirror"] = new QuietwickMirror.Mirror(opened.database, FS, folder);
        QuietwickMirror.restore(FS, folder, opened.copy);
      })
      .catch(function (error) {
        err("quietwick: cannot read the browser's store (" + error + "); starting with an empty folder");
      })
      .then(function () {
        removeRunDependency("quietwick-data-folder");
      });
  });
})();
