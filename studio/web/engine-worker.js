// The studio's engine in a Worker: the story tools built for WebAssembly answer each
// request {id, files, portraits, arguments, progress} with {id, status, output, errors, ms};
// meanwhile the explorer's progress lines come as {id, progress}, a few a second.
importScripts("engine.js");
let current = 0, lastProgress = 0;
const ready = createStudioEngine({
  print: () => {},
  printErr: () => {},
  studioProgress(text) {
    const now = performance.now();
    if (now - lastProgress < 100) return;
    lastProgress = now;
    postMessage({ id: current, progress: text });
  },
});
onmessage = async (event) => {
  const engine = await ready;
  const { id, ...request } = event.data;
  current = id;
  const started = performance.now();
  const pointer = engine.ccall("quietwick_studio_call", "number", ["string"], [JSON.stringify(request)]);
  const answer = JSON.parse(engine.UTF8ToString(pointer));
  postMessage({ id, ...answer, ms: performance.now() - started });
};
