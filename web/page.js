// The page around the game: fetches the game's files with a loading bar that counts the
// bytes, starts the game on the canvas, and registers the service worker that keeps the
// game for offline play. The build writes its file list over the marker below.
(function () {
  "use strict";

  var build = /* @QUIETWICK_BUILD@ */ { version: "dev", files: {}, voices: {} };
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

  function showProgress() {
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

  // The file's bytes, counting them as they arrive (uncompressed, as the sizes are).
  function fetchCounted(name) {
    loaded[name] = 0;
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ": HTTP " + response.status);
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (buffer) {
          loaded[name] = buffer.byteLength;
          showProgress();
          return buffer;
        });
      }
      var reader = response.body.getReader();
      var chunks = [];
      function next() {
        return reader.read().then(function (step) {
          if (step.done) {
            var bytes = new Uint8Array(loaded[name]);
            var at = 0;
            chunks.forEach(function (chunk) {
              bytes.set(chunk, at);
              at += chunk.length;
            });
            return bytes.buffer;
          }
          chunks.push(step.value);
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
  var data = fetchCounted("quietwick.data");
  var script = fetchCounted("quietwick.js");

  window.Module = {
    canvas: document.getElementById("canvas"),
    quietwickVoices: build.voices,
    quietwickVersion: build.version,
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
    instantiateWasm: function (imports, receive) {
      wasm
        .then(function (module) {
          return WebAssembly.instantiate(module, imports).then(function (instance) {
            receive(instance, module);
          });
        })
        .catch(fail);
      return {};
    },
    onAbort: fail,
    onRuntimeInitialized: function () {
      window.quietwickRuntimeReadyMs = performance.now();
    },
    quietwickOnVoices: function () {
      window.quietwickVoicesArrived = (window.quietwickVoicesArrived || 0) + 1;
    },
    quietwickOnFirstFrame: function () {
      window.quietwickFirstFrameMs = performance.now();
      overlay.classList.add("done");
      registerWorker();
    },
  };

  Promise.all([data, script])
    .then(function (files) {
      var bytes = files[0];
      window.Module.getPreloadedPackage = function (name) {
        return /quietwick\.data$/.test(name) ? bytes : null;
      };
      var element = document.createElement("script");
      element.textContent = new TextDecoder().decode(files[1]) + "\n//# sourceURL=quietwick.js";
      document.body.appendChild(element);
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
  // Saves live in the browser's store; ask that it is not cleared when space runs short.
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().then(function (granted) {
      window.quietwickStoragePersisted = granted;
    });
  }
})();
