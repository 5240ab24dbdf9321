// The game as the studio's preview (index.html?preview inside the studio's frame, same
// origin only): the studio sends the project's nights and a save standing at a node; the
// game starts from that save with those nights, its data folder kept in memory (the
// browser's store is neither read nor written), goes on to the saved line by itself, and
// tells the studio the state after every step and the line shown. Elsewhere it does nothing.
(function () {
  "use strict";
  if (!/[?&]preview(&|$)/.test(location.search) || window.parent === window) return;

  var folder = "/data"; // the game's data folder, kept in the memory store below
  var parentWindow = window.parent;

  function tell(message) {
    message.quietwickPreview = message.quietwickPreview || "state";
    parentWindow.postMessage(message, location.origin);
  }

  var project = new Promise(function (resolve) {
    window.addEventListener("message", function listen(event) {
      if (event.origin !== location.origin || event.source !== parentWindow) return;
      if (!event.data || event.data.quietwickPreview !== "start") return;
      window.removeEventListener("message", listen);
      resolve(event.data);
    });
  });

  // The data folder's store, in memory: the preview commits nothing to the browser's store,
  // and a player's saves there are never read. It answers as IndexedDB does, a turn later.
  var folders = new Map();
  function later(callback) {
    Promise.resolve().then(callback);
  }
  var memoryDatabase = {
    transaction: function () {
      var transaction = {
        aborted: false,
        error: null,
        abort: function () {
          transaction.aborted = true;
        },
        objectStore: function () {
          return {
            get: function (key) {
              var request = {};
              later(function () {
                request.result = folders.get(key);
                if (request.onsuccess) request.onsuccess();
              });
              return request;
            },
            put: function (value, key) {
              var request = {};
              later(function () {
                if (transaction.aborted) return;
                folders.set(key, value);
                if (request.onsuccess) request.onsuccess();
                if (transaction.oncomplete) transaction.oncomplete();
              });
              return request;
            },
          };
        },
      };
      return transaction;
    },
    close: function () {},
  };
  var memoryStore = {
    open: function () {
      var request = { result: memoryDatabase };
      later(function () {
        if (request.onsuccess) request.onsuccess();
      });
      return request;
    },
  };

  // The folder the game loads before main: the save alone.
  function writeFolder(save) {
    folders.set(folder, { version: 1, directories: ["SaveData"], files: [{ path: "SaveData/save.json", data: new TextEncoder().encode(save) }] });
  }

  // The story package with the project's nights in place of the shipped ones, as a URL.
  function storyWith(nights) {
    return fetch("quietwick-story.data")
      .then(function (response) {
        if (!response.ok) throw new Error("quietwick-story.data: HTTP " + response.status);
        return response.arrayBuffer();
      })
      .then(function (buffer) {
        var bytes = new Uint8Array(buffer);
        var indexLength = new DataView(buffer).getUint32(4, true);
        var index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + indexLength)));
        var at = 8 + indexLength;
        var entries = index.map(function (entry) {
          var data = bytes.subarray(at, at + entry.size);
          at += entry.size;
          return { name: entry.name, data: data };
        });
        Object.keys(nights).forEach(function (name) {
          var data = new TextEncoder().encode(nights[name]);
          var path = "narrative/" + name;
          var entry = entries.find(function (each) {
            return each.name === path;
          });
          if (entry) entry.data = data;
          else entries.push({ name: path, data: data });
        });
        var header = new TextEncoder().encode(JSON.stringify(entries.map(function (entry) {
          return { name: entry.name, size: entry.data.length };
        })));
        var length = new Uint8Array(4);
        new DataView(length.buffer).setUint32(0, header.length, true);
        var parts = [new TextEncoder().encode("QWV1"), length, header].concat(entries.map(function (entry) {
          return entry.data;
        }));
        return URL.createObjectURL(new Blob(parts));
      });
  }

  function button(text) {
    return Array.prototype.find.call(document.querySelectorAll("#actions button"), function (each) {
      return each.textContent === text;
    });
  }

  // Past the first visit's tutorial and the menu's 继续游戏 once, to the saved line; then the
  // state after each step and the line the live region reads.
  function watch() {
    var last = null;
    var pressed = 0;
    setInterval(function () {
      var live = document.getElementById("live");
      // Until the game screen reads a line: a press may land while the menu still fades in.
      if (!(live && live.textContent) && Date.now() - pressed > 1000) {
        var next = button("开始值班") || button("继续游戏");
        if (next) {
          pressed = Date.now();
          next.click();
        }
      }
      var copy = folders.get(folder);
      var file = copy && copy.files.find(function (each) {
        return each.path === "SaveData/save.json";
      });
      var now = { save: file ? new TextDecoder().decode(file.data) : null, line: live ? live.textContent : "" };
      if (last && last.save === now.save && last.line === now.line) return;
      last = now;
      tell({ save: now.save, line: now.line });
    }, 250);
  }

  window.quietwickPreview = {
    // The game's module, before its script runs: the preview's own store, and no tab lock:
    // the player's tab, or another preview, may hold it, and this folder is no one else's.
    configure: function (Module) {
      Module.quietwickIndexedDB = memoryStore;
      Module.quietwickTabLock = false;
    },
    // Settles once the studio's project is in place; the game's script waits for it.
    ready: project.then(function (message) {
      writeFolder(message.save);
      return storyWith(message.nights).then(function (story) {
        window.Module.quietwickStory = story;
        watch();
      });
    }),
  };
  // The note that the browser keeps no promise about the store is the player's, not the author's.
  try {
    localStorage.setItem("quietwick-persistence-told", "1");
  } catch (error) {
    // no local storage: the note may show
  }
  tell({ quietwickPreview: "waiting" });
})();
