// The data folder's copy in IndexedDB. The folder lives in memory while the page runs; the
// copy is loaded whole before main runs and replaced whole at every directory sync, in one
// readwrite transaction with strict durability, so the stored copy always equals the
// folder as it was at some sync: never a mix of two states, whatever the page is killed in.
// (Emscripten's IDBFS is not used: it finds changes by timestamps and reads the file list
// and the contents at different times.)
//
// Shared by the page (as a --pre-js of the game) and the Node tests (require).
var QuietwickMirror = (function () {
  "use strict";

  var DatabaseName = "quietwick";
  var clock = typeof performance !== "undefined" ? performance : Date;
  var StoreName = "folders";
  var FormatVersion = 1;

  function openDatabase(indexedDB, name) {
    return new Promise(function (resolve, reject) {
      var request = indexedDB.open(name || DatabaseName, 1);
      request.onupgradeneeded = function () {
        request.result.createObjectStore(StoreName);
      };
      request.onsuccess = function () {
        resolve(request.result);
      };
      request.onerror = function () {
        reject(request.error);
      };
      request.onblocked = function () {
        reject(new Error("IndexedDB open blocked"));
      };
    });
  }

  // Every directory and regular file under root, read now, as plain data.
  function snapshot(FS, root) {
    var directories = [];
    var files = [];
    (function walk(path, relative) {
      var names = FS.readdir(path).filter(function (name) {
        return name !== "." && name !== "..";
      });
      names.sort();
      for (var i = 0; i < names.length; i++) {
        var full = path + "/" + names[i];
        var inside = relative ? relative + "/" + names[i] : names[i];
        var mode = FS.stat(full).mode;
        if (FS.isDir(mode)) {
          directories.push(inside);
          walk(full, inside);
        } else if (FS.isFile(mode)) {
          files.push({ path: inside, data: FS.readFile(full) });
        }
      }
    })(root, "");
    return { version: FormatVersion, directories: directories, files: files };
  }

  // Lays a snapshot out under root (created when missing; the page starts with it empty).
  function restore(FS, root, copy) {
    FS.mkdirTree(root);
    if (!copy || copy.version !== FormatVersion) return 0;
    copy.directories.forEach(function (directory) {
      FS.mkdirTree(root + "/" + directory);
    });
    copy.files.forEach(function (file) {
      FS.writeFile(root + "/" + file.path, file.data);
    });
    return copy.files.length;
  }

  function Mirror(database, FS, root, key) {
    this.database = database;
    this.FS = FS;
    this.root = root;
    this.key = key || root;
    this.pending = [];
    this.commits = 0;
    this.failures = 0;
    this.lastCommitMilliseconds = 0;
    this.transactions = [];
    // The name of the failure of the latest commit that has settled (QuotaExceededError
    // when the origin is out of space), or null when it committed.
    this.error = null;
    this.made = 0;
    this.settled = 0;
  }

  Mirror.prototype.load = function () {
    var self = this;
    return new Promise(function (resolve, reject) {
      var transaction = self.database.transaction(StoreName, "readonly");
      var request = transaction.objectStore(StoreName).get(self.key);
      request.onsuccess = function () {
        resolve(restore(self.FS, self.root, request.result));
      };
      request.onerror = function () {
        reject(request.error);
      };
    });
  };

  // Copies the folder now and stores the copy; the promise settles when the transaction
  // has committed (true) or failed (false). Commits complete in the order they were made.
  Mirror.prototype.commit = function () {
    var self = this;
    var copy = snapshot(this.FS, this.root);
    var started = clock.now();
    var order = ++this.made;
    // Only a later commit's outcome replaces an earlier one's.
    var settle = function (error) {
      if (order < self.settled) return;
      self.settled = order;
      self.error = error;
      if (error && self.onfailure) self.onfailure(error);
    };
    var done = new Promise(function (resolve) {
      var transaction;
      try {
        transaction = self.database.transaction(StoreName, "readwrite", { durability: "strict" });
      } catch (error) {
        self.failures++;
        settle((error && error.name) || "Error");
        resolve(false);
        return;
      }
      self.transactions.push(transaction);
      var forget = function () {
        var at = self.transactions.indexOf(transaction);
        if (at >= 0) self.transactions.splice(at, 1);
      };
      transaction.oncomplete = function () {
        forget();
        self.commits++;
        self.lastCommitMilliseconds = clock.now() - started;
        settle(null);
        resolve(true);
      };
      transaction.onabort = transaction.onerror = function () {
        if (self.transactions.indexOf(transaction) < 0) return; // told once
        forget();
        self.failures++;
        settle((transaction.error && transaction.error.name) || "AbortError");
        resolve(false);
      };
      try {
        transaction.objectStore(StoreName).put(copy, self.key);
      } catch (error) {
        // A copy the store refuses outright (DataCloneError, a quota checked at once).
        forget();
        self.failures++;
        settle((error && error.name) || "Error");
        try {
          transaction.abort();
        } catch (ignored) {
          // already finished
        }
        resolve(false);
      }
    });
    this.pending.push(done);
    done.then(function () {
      self.pending.splice(self.pending.indexOf(done), 1);
    });
    return done;
  };

  // Settles when every commit made so far has.
  Mirror.prototype.idle = function () {
    return Promise.all(this.pending.slice());
  };

  // What a killed page leaves behind: transactions not yet committed are lost.
  Mirror.prototype.abandon = function () {
    this.transactions.slice().forEach(function (transaction) {
      try {
        transaction.abort();
      } catch (error) {
        // already finished
      }
    });
  };

  // The stored copy as plain data, or undefined (for tests and tools).
  function readStored(database, key) {
    return new Promise(function (resolve, reject) {
      var request = database.transaction(StoreName, "readonly").objectStore(StoreName).get(key);
      request.onsuccess = function () {
        resolve(request.result);
      };
      request.onerror = function () {
        reject(request.error);
      };
    });
  }

  return {
    openDatabase: openDatabase,
    snapshot: snapshot,
    restore: restore,
    readStored: readStored,
    Mirror: Mirror,
    open: function (indexedDB, FS, root, options) {
      options = options || {};
      return openDatabase(indexedDB, options.databaseName).then(function (database) {
        return new Mirror(database, FS, root, options.key);
      });
    },
  };
})();

if (typeof module !== "undefined" && module.exports && typeof Module === "undefined") {
  module.exports = QuietwickMirror;
}
