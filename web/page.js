// The page around the game: fetches the game's files with a loading bar that counts the
// bytes, starts the game on the canvas, and registers the service worker that keeps the
// game for offline play. The build writes its file list over the marker below.
(function () {
  "use strict";

  var build = /* @QUIETWICK_BUILD@ */ { version: "dev", files: {}, voices: {}, sounds: {} };
  var loadingFiles = ["quietwick.js", "quietwick.wasm", "quietwick.data"];

  var overlay = document.getElementById("loading");
  var fill = document.getElementById("loading-fill");
  var label = document.getElementById("loading-text");
  var loaded = {};
  var total = loadingFiles.reduce(function (sum, name) {
    return sum + (build.files[name] || 0);
  }, 0);

  function megabytes(bytes) {
    return (bytes / 1048576).toFixed(1);
  }

  // At most once an animation frame: the bytes arrive in many small pieces, and a slow
  // phone's main thread has the game's script to compile meanwhile.
  var progressPending = false;
  function showProgress() {
    if (progressPending) return;
    progressPending = true;
    requestAnimationFrame(drawProgress);
  }

  function drawProgress() {
    progressPending = false;
    var done = 0;
    for (var name in loaded) done += loaded[name];
    var share = total > 0 ? Math.min(1, done / total) : 0;
    fill.style.width = (share * 100).toFixed(1) + "%";
    overlay.setAttribute("aria-valuenow", String(Math.round(share * 100)));
    label.textContent = "正在加载 " + megabytes(done) + " / " + megabytes(total) + " MB";
  }

  function fail(reason) {
    console.error("quietwick: loading failed:", reason);
    label.textContent = "加载失败，请检查网络后刷新页面。";
    overlay.classList.remove("done");
  }

  // The file's bytes, counting them as they arrive (uncompressed, as the sizes are), into
  // `into` when given (an ArrayBuffer of the file's size), else into a buffer of their own.
  function fetchCounted(name, into) {
    loaded[name] = 0;
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ": HTTP " + response.status);
      var checked = function (buffer) {
        if (into && buffer.byteLength !== into.byteLength) {
          throw new Error(name + ": " + buffer.byteLength + " bytes, the build lists " + into.byteLength);
        }
        return buffer;
      };
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (buffer) {
          loaded[name] = buffer.byteLength;
          showProgress();
          checked(buffer);
          if (!into) return buffer;
          new Uint8Array(into).set(new Uint8Array(buffer));
          return into;
        });
      }
      var reader = response.body.getReader();
      var chunks = [];
      var target = into ? new Uint8Array(into) : null;
      function next() {
        return reader.read().then(function (step) {
          if (step.done) {
            if (target) {
              checked({ byteLength: loaded[name] });
              return into;
            }
            var bytes = new Uint8Array(loaded[name]);
            var at = 0;
            chunks.forEach(function (chunk) {
              bytes.set(chunk, at);
              at += chunk.length;
            });
            return bytes.buffer;
          }
          if (target) {
            if (loaded[name] + step.value.length > target.length) {
              throw new Error(name + ": more bytes than the build lists (" + target.length + ")");
            }
            target.set(step.value, loaded[name]);
          } else {
            chunks.push(step.value);
          }
          loaded[name] += step.value.length;
          showProgress();
          return next();
        });
      }
      return next();
    });
  }

  // The wasm compiles while it downloads, through a stream that counts what passes.
  function compileCounted(name) {
    if (!WebAssembly.compileStreaming || typeof TransformStream === "undefined") {
      return fetchCounted(name).then(function (bytes) {
        return WebAssembly.compile(bytes);
      });
    }
    loaded[name] = 0;
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ": HTTP " + response.status);
      var counted = response.body.pipeThrough(
        new TransformStream({
          transform: function (chunk, controller) {
            loaded[name] += chunk.length;
            showProgress();
            controller.enqueue(chunk);
          },
        })
      );
      return WebAssembly.compileStreaming(new Response(counted, { headers: { "Content-Type": "application/wasm" } }));
    });
  }

  showProgress();
  var wasm = compileCounted("quietwick.wasm");
  // The package's bytes land in a buffer the game's script is handed when it runs, which
  // is as soon as the script arrives: a slow phone takes a while to compile it, and that
  // happens while the package still downloads. The game starts once both are in.
  var dataSize = build.files["quietwick.data"] || 0;
  var dataBuffer = dataSize > 0 ? new ArrayBuffer(dataSize) : null;
  var data = fetchCounted("quietwick.data", dataBuffer);
  var script = fetchCounted("quietwick.js");
  // Where the start's time goes, for the budgets' report (performance.getEntriesByType).
  var marked = function (promise, name) {
    promise.then(function () {
      performance.mark("quietwick:" + name);
    }, function () {});
  };
  marked(wasm, "wasm compiled");
  marked(data, "package loaded");
  marked(script, "script loaded");

  window.Module = {
    canvas: document.getElementById("canvas"),
    quietwickVoices: build.voices,
    quietwickSounds: build.sounds,
    quietwickArt: build.art || {},
    quietwickStory: "quietwick-story.data",
    quietwickVersion: build.version,
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
    instantiateWasm: function (imports, receive) {
      Promise.all([wasm, data])
        .then(function (files) {
          var module = files[0];
          return WebAssembly.instantiate(module, imports).then(function (instance) {
            performance.mark("quietwick:instantiated");
            receive(instance, module);
          });
        })
        .catch(fail);
      return {};
    },
    onAbort: fail,
    onRuntimeInitialized: function () {
      window.quietwickRuntimeReadyMs = performance.now();
      performance.mark("quietwick:main");
    },
    quietwickOnStoreRefused: function () {
      window.quietwickStoreRefused = true;
      showStoreNotice("这个浏览器不让本页保存数据（例如在无痕模式下）。这次的进度只保留到关闭页面为止。", false);
    },
    // Another tab of this site holds the saves: this one stays on its loading screen.
    quietwickOnOtherTab: function () {
      window.quietwickOtherTab = true;
      fill.parentNode.style.display = "none";
      overlay.setAttribute("role", "alert");
      label.textContent = "游戏已在另一个标签页中打开。为免两边的进度互相覆盖，这里不会开始。请关闭那个标签页后刷新本页。";
      overlay.classList.remove("done");
    },
    quietwickOnVoices: function () {
      window.quietwickVoicesArrived = (window.quietwickVoicesArrived || 0) + 1;
    },
    quietwickOnArt: function (url) {
      window.quietwickArtArrived = (window.quietwickArtArrived || []).concat([url]);
    },
    quietwickOnSounds: function (url) {
      window.quietwickSoundsArrived = (window.quietwickSoundsArrived || []).concat([url]);
    },
    quietwickOnFirstFrame: function () {
      window.quietwickFirstFrameMs = performance.now();
      performance.mark("quietwick:first frame");
      overlay.classList.add("done");
      registerWorker();
    },
  };

  // Inside the studio's preview (preview.js): its own store, the project's nights.
  if (window.quietwickPreview) window.quietwickPreview.configure(window.Module);

  var dataArrived = null;
  data.then(function (bytes) {
    dataArrived = bytes;
  }, fail);
  window.Module.getPreloadedPackage = function (name) {
    if (!/quietwick\.data$/.test(name)) return null;
    // Read only after the instantiation above, which waits for the whole package.
    return dataBuffer || dataArrived;
  };
  script
    .then(function (bytes) {
      if (!dataBuffer && !dataArrived) {
        // No size in the build's list: the package must be whole before the script asks.
        return data.then(function () {
          return bytes;
        });
      }
      return bytes;
    })
    .then(function (bytes) {
      return window.quietwickPreview ? window.quietwickPreview.ready.then(function () { return bytes; }) : bytes;
    })
    .then(function (bytes) {
      var element = document.createElement("script");
      element.textContent = new TextDecoder().decode(bytes) + "\n//# sourceURL=quietwick.js";
      document.body.appendChild(element);
      performance.mark("quietwick:script run");
    })
    .catch(fail);

  // Only once the game shows: the worker fetches the game again to keep it, and on a slow
  // network that would halve the first download.
  function registerWorker() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").catch(function (error) {
      console.warn("quietwick: no offline copy:", error);
    });
  }
  // A line over the game about the browser's store, until its button is pressed (or, when
  // `fades`, for a few seconds). Taps elsewhere reach the game.
  function showStoreNotice(text, fades) {
    var notice = document.getElementById("store-notice");
    if (!notice) return;
    notice.querySelector("p").textContent = text;
    notice.classList.toggle("quiet", fades);
    notice.hidden = false;
    notice.querySelector("button").onclick = function () {
      notice.hidden = true;
    };
    if (fades) {
      setTimeout(function () {
        if (notice.querySelector("p").textContent === text) notice.hidden = true;
      }, 8000);
    }
  }
  // Saves live in the browser's store; ask that it is not cleared when space runs short,
  // and say so quietly when the browser will not promise it.
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().then(function (granted) {
      window.quietwickStoragePersisted = granted;
      var told = "quietwick-persistence-told";
      var already = false;
      try {
        already = localStorage.getItem(told) === "1";
        localStorage.setItem(told, "1");
      } catch (error) {
        // no local storage either: say it each time
      }
      if (!granted && !already && !window.quietwickStoreRefused && !window.quietwickOtherTab) {
        showStoreNotice("浏览器未承诺长期保留存档，空间紧张时可能清除。", true);
      }
    }, function () {});
  }
})();
