// The browser side of the web backend, linked into the game with --js-library. What C++
// calls is declared in WebLibrary.h. The page supplies the elements it writes to: the
// canvas, #live (a polite live region), #actions (the mirrored buttons) and #safe-area
// (an element padded by env(safe-area-inset-*)).
mergeInto(LibraryManager.library, {
  $quietwickStoreError: function () {
    var mirror = Module["quietwickMirror"];
    if (!mirror || !mirror.error) return 0;
    return mirror.error === "QuotaExceededError" ? 1 : 2;
  },
  quietwick_web_store_error__deps: ["$quietwickStoreError"],
  quietwick_web_store_error: function () {
    return quietwickStoreError();
  },
  quietwick_web_commit_folder__deps: ["$quietwickStoreError"],
  quietwick_web_commit_folder: function () {
    var mirror = Module["quietwickMirror"];
    if (mirror) {
      var before = quietwickStoreError();
      mirror.commit();
      return before;
    }
    if (!Module["quietwickMirrorWarned"]) {
      Module["quietwickMirrorWarned"] = true;
      err("quietwick: the browser's store is not available; progress lasts until the page closes");
    }
    return 0;
  },

  $quietwickCanvas: { context: null, buffer: null },
  quietwick_web_present__deps: ["$quietwickCanvas"],
  quietwick_web_present: function (frame, frameWidth, x, y, width, height) {
    if (width <= 0 || height <= 0) return;
    var state = quietwickCanvas;
    if (!state.context || state.context.canvas !== Module["canvas"]) {
      state.context = Module["canvas"].getContext("2d", { alpha: false, desynchronized: true });
    }
    var rowBytes = width * 4;
    var pixels;
    if (width === frameWidth) {
      // Whole rows lie one after another: the canvas reads them straight from the heap.
      pixels = new Uint8ClampedArray(HEAPU8.buffer, frame + y * rowBytes, rowBytes * height);
    } else {
      if (!state.buffer || state.buffer.length < rowBytes * height) {
        state.buffer = new Uint8ClampedArray(rowBytes * height);
      }
      pixels = state.buffer.subarray(0, rowBytes * height);
      var stride = frameWidth * 4;
      for (var row = 0; row < height; row++) {
        var start = frame + (y + row) * stride + x * 4;
        pixels.set(HEAPU8.subarray(start, start + rowBytes), row * rowBytes);
      }
    }
    state.context.putImageData(new ImageData(pixels, width, height), x, y);
  },

  $quietwickFrame: { timer: null },
  quietwick_web_schedule_frame__deps: ["$quietwickFrame"],
  quietwick_web_schedule_frame: function (host, milliseconds) {
    if (quietwickFrame.timer !== null) clearTimeout(quietwickFrame.timer);
    quietwickFrame.timer = setTimeout(function () {
      quietwickFrame.timer = null;
      Module["_quietwick_web_frame"](host);
    }, milliseconds);
  },

  quietwick_web_first_frame: function () {
    if (Module["quietwickOnFirstFrame"]) Module["quietwickOnFirstFrame"]();
  },

  quietwick_web_mark: function (name) {
    if (typeof performance !== "undefined" && performance.mark) performance.mark("quietwick:" + UTF8ToString(name));
  },

  quietwick_web_safe_area: function (insets) {
    var probe = typeof document !== "undefined" && document.getElementById("safe-area");
    var values = [0, 0, 0, 0];
    if (probe) {
      var style = getComputedStyle(probe);
      values = [style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft].map(function (value) {
        return parseFloat(value) || 0;
      });
    }
    for (var i = 0; i < 4; i++) HEAPF32[(insets >> 2) + i] = values[i];
  },

  quietwick_web_install_page_hooks: function (host) {
    // The phone's back gesture walks the page's history: one entry of our own stands in
    // front, and leaving it is the game's back key.
    if (typeof history !== "undefined" && history.pushState) {
      history.pushState({ quietwick: true }, "");
      window.addEventListener("popstate", function () {
        history.pushState({ quietwick: true }, "");
        Module["_quietwick_web_back"](host);
      });
    }
    var actions = document.getElementById("actions");
    if (actions) {
      actions.addEventListener("click", function (event) {
        var button = event.target.closest("button[data-index]");
        if (button) Module["_quietwick_web_press_action"](host, Number(button.dataset.index));
      });
      actions.addEventListener("change", function (event) {
        var slider = event.target.closest("input[data-slider]");
        if (slider) Module["_quietwick_web_set_slider"](host, Number(slider.dataset.slider), Number(slider.value));
      });
    }
  },

  $quietwickAudio: { context: null, node: null, quiet: false, started: false },
  quietwick_web_open_audio__deps: ["$quietwickAudio"],
  quietwick_web_open_audio: function (output, sampleRate, bufferFrames) {
    var Context = typeof AudioContext !== "undefined" ? AudioContext : typeof webkitAudioContext !== "undefined" ? webkitAudioContext : null;
    if (!Context) return 0;
    var context;
    try {
      context = new Context({ sampleRate: sampleRate, latencyHint: "playback" });
    } catch (error) {
      context = new Context();
      if (context.sampleRate !== sampleRate) {
        err("quietwick: audio at " + context.sampleRate + " Hz, the mixer renders " + sampleRate + " Hz");
      }
    }
    var node = context.createScriptProcessor(bufferFrames, 0, 2);
    node.onaudioprocess = function (event) {
      var left = event.outputBuffer.getChannelData(0);
      var right = event.outputBuffer.getChannelData(1);
      var frames = left.length;
      var samples = Module["_quietwick_web_render_audio"](output, frames) >> 2;
      left.set(HEAPF32.subarray(samples, samples + frames));
      right.set(left);
      // The loudest sample since the page last looked (the browser tests listen with it).
      var peak = Module["quietwickAudioPeak"] || 0;
      for (var i = 0; i < frames; i++) peak = Math.max(peak, Math.abs(left[i]));
      Module["quietwickAudioPeak"] = peak;
    };
    node.connect(context.destination);
    // Once running (after a tap, or at once where the browser allows), the page may suspend
    // and resume the context as it likes.
    quietwickAudio.started = context.state === "running";
    context.onstatechange = function () {
      if (context.state === "running") quietwickAudio.started = true;
    };
    quietwickAudio.context = context;
    quietwickAudio.node = node;
    // Browsers start a context only from a tap: touchend counts, touchstart does not.
    var gestures = ["touchend", "mouseup", "keydown", "click"];
    var resume = function () {
      if (quietwickAudio.context !== context) return;
      if (context.state === "suspended" && document.visibilityState === "visible") {
        context.resume().then(function () {
          if (quietwickAudio.quiet) context.suspend();
          gestures.forEach(function (name) {
            document.removeEventListener(name, resume, true);
          });
        });
      }
    };
    gestures.forEach(function (name) {
      document.addEventListener(name, resume, true);
    });
    // Nothing plays in a hidden tab; the context starts again when the tab comes back.
    document.addEventListener("visibilitychange", function () {
      if (quietwickAudio.context !== context) return;
      if (document.visibilityState === "hidden") context.suspend();
      else if (context.state === "suspended" && !quietwickAudio.quiet) context.resume();
    });
    return 1;
  },

  quietwick_web_quiet_audio__deps: ["$quietwickAudio"],
  quietwick_web_quiet_audio: function (quiet) {
    var context = quietwickAudio.context;
    quietwickAudio.quiet = !!quiet;
    if (!context || !quietwickAudio.started) return;
    if (quiet && context.state === "running") context.suspend();
    else if (!quiet && context.state === "suspended" && document.visibilityState === "visible") context.resume();
  },

  quietwick_web_close_audio__deps: ["$quietwickAudio"],
  quietwick_web_close_audio: function () {
    if (!quietwickAudio.context) return;
    quietwickAudio.node.disconnect();
    quietwickAudio.context.close();
    quietwickAudio.context = null;
    quietwickAudio.node = null;
  },

  quietwick_web_announce: function (text) {
    var live = typeof document !== "undefined" && document.getElementById("live");
    if (!live) return;
    var line = UTF8ToString(text);
    // The same line twice in a row is still news (a reload of the node): clear it first.
    live.textContent = "";
    setTimeout(function () {
      live.textContent = line;
    }, 30);
  },

  quietwick_web_set_actions: function (json) {
    var list = typeof document !== "undefined" && document.getElementById("actions");
    if (!list) return;
    var actions = JSON.parse(UTF8ToString(json));
    var focused = document.activeElement && list.contains(document.activeElement) ? document.activeElement.textContent : null;
    list.textContent = "";
    var buttons = 0;
    var sliders = 0;
    actions.forEach(function (action) {
      var control;
      if (action.kind === "slider") {
        // A range input a screen reader can step; its name is the caption beside it.
        control = document.createElement("input");
        control.type = "range";
        control.min = String(action.min);
        control.max = String(action.max);
        control.step = "0.05";
        control.value = String(action.value);
        control.setAttribute("aria-label", action.text);
        control.setAttribute("aria-valuetext", Math.round(action.value * 100) + "%");
        control.dataset.slider = String(sliders++);
      } else {
        control = document.createElement("button");
        control.type = "button";
        control.textContent = action.text;
        control.dataset.index = String(buttons++);
      }
      // One that cannot be used yet is still there, said to be unavailable.
      if (action.disabled) control.setAttribute("aria-disabled", "true");
      control.dataset.name = action.name;
      control.dataset.x = String(action.x);
      control.dataset.y = String(action.y);
      control.dataset.width = String(action.width);
      control.dataset.height = String(action.height);
      list.appendChild(control);
      if (focused !== null && action.text === focused) control.focus();
    });
  },

  // Lays a package out under target (which ends with "/"): "QWV1", the index's length, the
  // index ([{name, size}]), then the files in order. Names are plain file names, or with
  // folders plain relative paths; anything else is skipped. Returns the files written.
  $quietwickUnpack__deps: ["$FS"],
  $quietwickUnpack: function (buffer, target, folders) {
    var bytes = new Uint8Array(buffer);
    var magic = String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]);
    if (magic !== "QWV1") throw new Error("not a package");
    var indexLength = new DataView(buffer).getUint32(4, true);
    var index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + indexLength)));
    var at = 8 + indexLength;
    var written = 0;
    FS.mkdirTree(target);
    index.forEach(function (entry) {
      var parts = String(entry.name).split("/");
      var plain = parts.every(function (part) {
        return part.length > 0 && part.charAt(0) !== ".";
      });
      if (plain && (folders || parts.length === 1)) {
        if (parts.length > 1) FS.mkdirTree(target + parts.slice(0, -1).join("/"));
        FS.writeFile(target + entry.name, bytes.subarray(at, at + entry.size));
        written++;
      }
      at += entry.size;
    });
    return written;
  },

  // The story package (the nights and portraits): fetched on the first call, laid out under
  // folder on the first call after it arrived, which returns 1 from then on. A failed fetch
  // is tried again a few seconds later.
  $quietwickStory: { state: "none", bytes: null, failedAt: 0 },
  quietwick_web_story_ready__deps: ["$quietwickStory", "$quietwickUnpack"],
  quietwick_web_story_ready: function (folder) {
    var story = quietwickStory;
    var url = Module["quietwickStory"];
    if (!url || story.state === "ready") return 1;
    if (story.state === "arrived") {
      try {
        quietwickUnpack(story.bytes, UTF8ToString(folder) + "/", true);
        story.state = "ready";
      } catch (error) {
        err("quietwick: story package " + url + " unusable: " + error);
        story.state = "failed";
        story.failedAt = Date.now();
      }
      story.bytes = null;
      return story.state === "ready" ? 1 : 0;
    }
    if (story.state === "none" || (story.state === "failed" && Date.now() - story.failedAt > 3000)) {
      story.state = "fetching";
      fetch(url)
        .then(function (response) {
          if (!response.ok) throw new Error("HTTP " + response.status);
          return response.arrayBuffer();
        })
        .then(function (buffer) {
          story.bytes = buffer;
          story.state = "arrived";
        })
        .catch(function (error) {
          err("quietwick: story package " + url + " not loaded: " + error);
          story.state = "failed";
          story.failedAt = Date.now();
        });
    }
    return 0;
  },

  quietwick_web_story_waiting: function (waiting) {
    var note = typeof document !== "undefined" && document.getElementById("story-wait");
    if (!note) return;
    note.hidden = !waiting;
    note.textContent = waiting ? "正在载入剧情…" : "";
  },

  // A package fetched once (again after a failure, at the next ask) and laid out under
  // target; folders: whether its names may hold folders.
  $quietwickPackages: { requested: {} },
  $quietwickFetchPackage__deps: ["$quietwickPackages", "$quietwickUnpack"],
  $quietwickFetchPackage: function (url, target, folders, arrived) {
    if (!url || quietwickPackages.requested[url]) return;
    quietwickPackages.requested[url] = true;
    fetch(url)
      .then(function (response) {
        if (!response.ok) throw new Error("HTTP " + response.status);
        return response.arrayBuffer();
      })
      .then(function (buffer) {
        var count = quietwickUnpack(buffer, target, folders);
        if (arrived) arrived(url, count);
      })
      .catch(function (error) {
        // The game goes on without it; a later ask tries again.
        delete quietwickPackages.requested[url];
        err("quietwick: package " + url + " not loaded: " + error);
      });
  },

  quietwick_web_request_voices__deps: ["$quietwickFetchPackage"],
  quietwick_web_request_voices: function (name, folder) {
    var packages = Module["quietwickVoices"] || {};
    var line = UTF8ToString(name);
    var url = null;
    for (var marker in packages) {
      if (line.indexOf(marker) >= 0) url = packages[marker];
    }
    quietwickFetchPackage(url, UTF8ToString(folder), false, Module["quietwickOnVoices"]);
  },

  quietwick_web_request_sounds__deps: ["$quietwickFetchPackage"],
  quietwick_web_request_sounds: function (name, folder) {
    var packages = Module["quietwickSounds"] || {};
    var clip = UTF8ToString(name).replace(/\.[a-z0-9]+$/, "");
    quietwickFetchPackage(packages[clip], UTF8ToString(folder), true, Module["quietwickOnSounds"]);
  },

  // The art packages: Module.quietwickArt names, for each night marker ("N01_") and each
  // scene picture ("store_counter.png"), the package that holds it.
  $quietwickArt: { requested: {} },
  quietwick_web_request_art__deps: ["$quietwickArt", "$quietwickUnpack"],
  quietwick_web_request_art: function (name, folder) {
    var packages = Module["quietwickArt"] || {};
    var wanted = UTF8ToString(name);
    var url = packages[wanted] || packages[wanted + ".png"] || null;
    if (!url) {
      for (var key in packages) {
        if (/^N\d\d_$/.test(key) && wanted.indexOf(key) >= 0) url = packages[key];
      }
    }
    if (!url || quietwickArt.requested[url]) return;
    quietwickArt.requested[url] = true;
    var target = UTF8ToString(folder);
    fetch(url)
      .then(function (response) {
        if (!response.ok) throw new Error("HTTP " + response.status);
        return response.arrayBuffer();
      })
      .then(function (buffer) {
        var count = quietwickUnpack(buffer, target, false);
        if (Module["quietwickOnArt"]) Module["quietwickOnArt"](url, count);
      })
      .catch(function (error) {
        // The line stands on the bare night until a later one asks again.
        delete quietwickArt.requested[url];
        err("quietwick: art " + url + " not loaded: " + error);
      });
  },

  // A file for the player: the bytes behind a link that downloads them, clicked at once
  // (inside the tap that asked, where the browser wants a download to start).
  quietwick_web_offer_file: function (name, data, size) {
    if (typeof document === "undefined" || typeof Blob === "undefined" || !URL.createObjectURL) return 0;
    var url = URL.createObjectURL(new Blob([HEAPU8.slice(data, data + size)], { type: "application/json" }));
    var link = document.createElement("a");
    link.href = url;
    link.download = UTF8ToString(name);
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    // A URL revoked at once can cancel the download it started.
    setTimeout(function () {
      URL.revokeObjectURL(url);
    }, 60000);
    return 1;
  },

  // The file picker: one input at a time, clicked inside the tap that asked (a picker opened
  // outside a user gesture is blocked). Its end goes to C++ once: the file's bytes, or
  // cancelled (the cancel event, or a change with no file), too large (not read) or
  // unreadable. A browser without the cancel event says nothing when the picker closes
  // empty; the next request replaces this one.
  $quietwickPicker: { input: null },
  quietwick_web_request_file__deps: ["$quietwickPicker", "malloc", "free"],
  quietwick_web_request_file: function (exchange, request, maxBytes) {
    if (typeof document === "undefined" || typeof FileReader === "undefined") return 0;
    if (quietwickPicker.input) quietwickPicker.input.remove();
    var input = document.createElement("input");
    input.type = "file";
    input.accept = ".json,application/json";
    input.hidden = true;
    quietwickPicker.input = input;
    var ended = false;
    var end = function (code, bytes) {
      if (ended) return;
      ended = true;
      input.remove();
      if (quietwickPicker.input === input) quietwickPicker.input = null;
      var pointer = 0;
      var length = bytes ? bytes.length : 0;
      if (length > 0) {
        pointer = _malloc(length);
        HEAPU8.set(bytes, pointer);
      }
      try {
        Module["_quietwick_web_file_chosen"](exchange, request, code, pointer, length);
      } finally {
        if (pointer) _free(pointer);
      }
    };
    input.addEventListener("cancel", function () {
      end(1);
    });
    input.addEventListener("change", function () {
      var file = input.files && input.files[0];
      if (!file) return end(1);
      if (file.size > maxBytes) return end(2);
      var reader = new FileReader();
      reader.onload = function () {
        end(0, new Uint8Array(reader.result));
      };
      reader.onerror = function () {
        err("quietwick: the chosen file cannot be read: " + reader.error);
        end(3);
      };
      reader.readAsArrayBuffer(file);
    });
    document.body.appendChild(input);
    input.click();
    return 1;
  },

  quietwick_web_log: function (line) {
    var text = UTF8ToString(line).replace(/\n$/, "");
    if (/^\[Error\]/.test(text)) console.error(text);
    else if (/^\[Warning\]/.test(text)) console.warn(text);
    else console.info(text);
  },

  quietwick_web_is_mobile: function () {
    return typeof navigator !== "undefined" && (navigator.maxTouchPoints > 0 || /Mobi|Android/i.test(navigator.userAgent)) ? 1 : 0;
  },

  quietwick_web_vibrate: function (milliseconds) {
    if (typeof navigator !== "undefined" && navigator.vibrate) navigator.vibrate(milliseconds);
  },

  $quietwickWakeLock: { wanted: false, lock: null, listening: false },
  quietwick_web_keep_screen_on__deps: ["$quietwickWakeLock"],
  quietwick_web_keep_screen_on: function (on) {
    var state = quietwickWakeLock;
    state.wanted = !!on;
    if (typeof navigator === "undefined" || !navigator.wakeLock) return;
    var request = function () {
      if (!state.wanted || state.lock || document.visibilityState !== "visible") return;
      navigator.wakeLock
        .request("screen")
        .then(function (lock) {
          state.lock = lock;
          lock.addEventListener("release", function () {
            state.lock = null;
          });
        })
        .catch(function () {});
    };
    if (!state.listening) {
      state.listening = true;
      document.addEventListener("visibilitychange", request);
    }
    if (state.wanted) request();
    else if (state.lock) state.lock.release();
  },
});
