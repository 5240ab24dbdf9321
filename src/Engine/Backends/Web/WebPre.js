// Runs inside the game's module before anything else (--pre-js, after Mirror.js). Before
// main: the data folder is loaded whole from the browser's store, and the mirror that keeps
// the stored copy is set up. Module.quietwickDataFolder names the folder ("/data").
(function () {
  "use strict";
  var folder = Module["quietwickDataFolder"] || "/data";
  Module["quietwickDataFolder"] = folder;
  Module["preRun"] = [].concat(Module["preRun"] || []);
  Module["preRun"].push(function () {
    ENV["QUIETWICK_DATA_DIR"] = folder;
    FS.mkdirTree(folder);
    var store = Module["quietwickIndexedDB"] || (typeof indexedDB !== "undefined" ? indexedDB : undefined);
    if (!store) return;
    addRunDependency("quietwick-data-folder");
    QuietwickMirror.open(store, FS, folder, { databaseName: Module["quietwickDatabaseName"] })
      .then(function (mirror) {
        Module["quietwickMirror"] = mirror;
        return mirror.load();
      })
      .catch(function (error) {
        err("quietwick: cannot read the browser's store (" + error + "); starting with an empty folder");
      })
      .then(function () {
        removeRunDependency("quietwick-data-folder");
      });
  });
})();
