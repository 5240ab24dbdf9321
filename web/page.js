// The page around the game: fetches the game's files with a loading bar that counts the
// bytes, starts the game on the canvas, and registers the service worker that keeps the
// game for offline play. The build writes its file list over the marker below.
//
// A module: index.html loads it with type="module". The game's own script (emscripten's
// glue) is a classic script and reads the global Module this page sets up.

const build = /* @QUIETWICK_BUILD@ */ { version: "dev", files: {}, voices: {}, sounds: {} };
const loadingFiles = ["quietwick.js", "quietwick.wasm", "quietwick.data"];

const overlay = document.getElementById("loading");
const fill = document.getElementById("loading-fill");
const label = document.getElementById("loading-text");

// What the browser tests read of the page, in one place; nothing of the game depends on it.
const tested = {
  firstFrameMs: 0, // performance.now() when the first frame was on the canvas
  runtimeReadyMs: 0, // when the game's runtime was ready to run main
  storeRefused: null, // why the browser's store could not be opened, when it could not
  otherTab: false, // another tab holds the saves: this one never starts
  storagePersisted: null, // what navigator.storage.persist answered
  voicesArrived: 0, // voice packages laid out
  artArrived: [], // art packages laid out, by URL
  soundsArrived: [], // sound packages laid out, by URL
  // The mirror of the data folder in IndexedDB (Mirror.js), once the store is open.
  get mirror() {
    return window.Module.quietwickMirror ?? null;
  },
  // The loudest sample the audio has played since the page loaded.
  get audioPeak() {
    return window.Module.quietwickAudioPeak ?? 0;
  },
  // The page's timeline: "quietwick:" marks by the rest of their name, in milliseconds.
  marks() {
    return Object.fromEntries(performance.getEntriesByType("mark")
      .filter((mark) => mark.name.startsWith("quietwick:"))
      .map((mark) => [mark.name.slice("quietwick:".length), mark.startTime]));
  },
};
window.quietwickTest = tested;

// --- The loading bar -------------------------------------------------------------------

const loaded = {};
const total = loadingFiles.reduce((sum, name) => sum + (build.files[name] || 0), 0);
const megabytes = (bytes) => (bytes / 1048576).toFixed(1);

// At most once an animation frame: the bytes arrive in many small pieces, and a slow
// phone's main thread has the game's script to compile meanwhile.
let progressPending = false;
function showProgress() {
  if (progressPending) return;
  progressPending = true;
  requestAnimationFrame(drawProgress);
}

function drawProgress() {
  progressPending = false;
  const done = Object.values(loaded).reduce((sum, bytes) => sum + bytes, 0);
  const share = total > 0 ? Math.min(1, done / total) : 0;
  fill.style.width = `${(share * 100).toFixed(1)}%`;
  overlay.setAttribute("aria-valuenow", String(Math.round(share * 100)));
  label.textContent = `正在加载 ${megabytes(done)} / ${megabytes(total)} MB`;
}

function fail(reason) {
  console.error("quietwick: loading failed:", reason);
  label.textContent = "加载失败，请检查网络后刷新页面。";
  overlay.classList.remove("done");
}

// --- The game's files ------------------------------------------------------------------

// The file's bytes, counting them as they arrive (uncompressed, as the sizes are), into
// `into` when given (an ArrayBuffer of the file's size), else into a buffer of their own.
async function fetchCounted(name, into) {
  loaded[name] = 0;
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const checked = (length) => {
    if (into && length !== into.byteLength) {
      throw new Error(`${name}: ${length} bytes, the build lists ${into.byteLength}`);
    }
  };
  if (!response.body || !response.body.getReader) {
    const buffer = await response.arrayBuffer();
    loaded[name] = buffer.byteLength;
    showProgress();
    checked(buffer.byteLength);
    if (!into) return buffer;
    new Uint8Array(into).set(new Uint8Array(buffer));
    return into;
  }
  const reader = response.body.getReader();
  const chunks = [];
  const target = into ? new Uint8Array(into) : null;
  for (;;) {
    const step = await reader.read();
    if (step.done) break;
    if (target) {
      if (loaded[name] + step.value.length > target.length) {
        throw new Error(`${name}: more bytes than the build lists (${target.length})`);
      }
      target.set(step.value, loaded[name]);
    } else {
      chunks.push(step.value);
    }
    loaded[name] += step.value.length;
    showProgress();
  }
  if (target) {
    checked(loaded[name]);
    return into;
  }
  const bytes = new Uint8Array(loaded[name]);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes.buffer;
}

// The wasm compiles while it downloads, through a stream that counts what passes.
async function compileCounted(name) {
  if (!WebAssembly.compileStreaming || typeof TransformStream === "undefined") {
    return WebAssembly.compile(await fetchCounted(name));
  }
  loaded[name] = 0;
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const counted = response.body.pipeThrough(new TransformStream({
    transform(chunk, controller) {
      loaded[name] += chunk.length;
      showProgress();
      controller.enqueue(chunk);
    },
  }));
  return WebAssembly.compileStreaming(new Response(counted, { headers: { "Content-Type": "application/wasm" } }));
}

// Where the start's time goes, for the budgets' report (the marks' timeline).
async function marked(promise, name) {
  try {
    await promise;
    performance.mark(`quietwick:${name}`);
  } catch {
    // said where the promise is awaited
  }
}

// --- What the page says ----------------------------------------------------------------

// A line over the game about the browser's store, until its button is pressed (or, when
// `fades`, for a few seconds). Taps elsewhere reach the game.
function showStoreNotice(text, fades) {
  const notice = document.getElementById("store-notice");
  if (!notice) return;
  const line = notice.querySelector("p");
  line.textContent = text;
  notice.classList.toggle("quiet", fades);
  notice.hidden = false;
  notice.querySelector("button").onclick = () => {
    notice.hidden = true;
  };
  if (fades) {
    setTimeout(() => {
      if (line.textContent === text) notice.hidden = true;
    }, 8000);
  }
}

// Another tab of this site holds the saves: this one stays on its loading screen.
function showOtherTab() {
  fill.parentNode.style.display = "none";
  overlay.setAttribute("role", "alert");
  label.textContent = "游戏已在另一个标签页中打开。为免两边的进度互相覆盖，这里不会开始。请关闭那个标签页后刷新本页。";
  overlay.classList.remove("done");
}

// Saves live in the browser's store; ask that it is not cleared when space runs short,
// and say so quietly when the browser will not promise it.
async function askToPersist() {
  if (!navigator.storage || !navigator.storage.persist) return;
  let granted;
  try {
    granted = await navigator.storage.persist();
  } catch {
    return;
  }
  tested.storagePersisted = granted;
  const told = "quietwick-persistence-told";
  let already = false;
  try {
    already = localStorage.getItem(told) === "1";
    localStorage.setItem(told, "1");
  } catch {
    // no local storage either: say it each time
  }
  if (!granted && !already && tested.storeRefused === null && !tested.otherTab) {
    showStoreNotice("浏览器未承诺长期保留存档，空间紧张时可能清除。", true);
  }
}

// Only once the game shows: the worker fetches the game again to keep it, and on a slow
// network that would halve the first download.
async function registerWorker() {
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  try {
    await navigator.serviceWorker.register("sw.js");
  } catch (error) {
    console.warn("quietwick: no offline copy:", error);
  }
}

// --- The game --------------------------------------------------------------------------

showProgress();
const wasm = compileCounted("quietwick.wasm");
// The package's bytes land in a buffer the game's script is handed when it runs, which
// is as soon as the script arrives: a slow phone takes a while to compile it, and that
// happens while the package still downloads. The game starts once both are in.
const dataSize = build.files["quietwick.data"] || 0;
const dataBuffer = dataSize > 0 ? new ArrayBuffer(dataSize) : null;
const data = fetchCounted("quietwick.data", dataBuffer);
const script = fetchCounted("quietwick.js");
marked(wasm, "wasm compiled");
marked(data, "package loaded");
marked(script, "script loaded");
let dataArrived = null;
data.then((bytes) => {
  dataArrived = bytes;
}, fail);

// What emscripten's glue reads (Module) and what the game's JavaScript calls back.
window.Module = {
  canvas: document.getElementById("canvas"),
  quietwickVoices: build.voices,
  quietwickSounds: build.sounds,
  quietwickArt: build.art || {},
  quietwickStory: "quietwick-story.data",
  quietwickVersion: build.version,
  print(text) {
    console.log(text);
  },
  printErr(text) {
    console.warn(text);
  },
  instantiateWasm(imports, receive) {
    (async () => {
      const [module] = await Promise.all([wasm, data]);
      const instance = await WebAssembly.instantiate(module, imports);
      performance.mark("quietwick:instantiated");
      receive(instance, module);
    })().catch(fail);
    return {};
  },
  getPreloadedPackage(name) {
    if (!/quietwick\.data$/.test(name)) return null;
    // Read only after the instantiation above, which waits for the whole package.
    return dataBuffer || dataArrived;
  },
  onAbort: fail,
  onRuntimeInitialized() {
    tested.runtimeReadyMs = performance.now();
    performance.mark("quietwick:main");
  },
  quietwickOnStoreRefused(reason) {
    tested.storeRefused = String(reason);
    // Nothing to export yet at this point: the notice says where the export is for later.
    showStoreNotice("这个浏览器不让本页保存数据（例如在无痕模式下）。这次的进度只保留到关闭页面为止，离开前可在主菜单的“设置”里用“导出存档”把进度存成文件。", false);
  },
  quietwickOnOtherTab() {
    tested.otherTab = true;
    showOtherTab();
  },
  quietwickOnVoices() {
    tested.voicesArrived++;
  },
  quietwickOnArt(url) {
    tested.artArrived.push(url);
  },
  quietwickOnSounds(url) {
    tested.soundsArrived.push(url);
  },
  quietwickOnFirstFrame() {
    tested.firstFrameMs = performance.now();
    performance.mark("quietwick:first frame");
    overlay.classList.add("done");
    registerWorker();
  },
};

// Inside the studio's preview (preview.js): its own store, the project's nights.
window.quietwickPreview?.configure(window.Module);

// The game's script runs once it is in (and, when the build lists no package size, once
// the package is whole too: the script asks for it at once; in the studio's preview, once
// the project has come).
async function runScript() {
  const bytes = await script;
  if (!dataBuffer && !dataArrived) await data;
  if (window.quietwickPreview) await window.quietwickPreview.ready;
  const element = document.createElement("script");
  element.textContent = `${new TextDecoder().decode(bytes)}\n//# sourceURL=quietwick.js`;
  document.body.appendChild(element);
  performance.mark("quietwick:script run");
}

runScript().catch(fail);
askToPersist();
