// The studio's engine in a Worker: the story tools built for WebAssembly answer each
// request {id, files, portraits, arguments} with {id, status, output, errors, ms}.
importScripts("engine.js");
const ready = createStudioEngine({ print: () => {}, printErr: () => {} });
onmessage = async (event) => {
  const engine = await ready;
  const { id, ...request } = event.data;
  const started = performance.now();
  const pointer = engine.ccall("quietwick_studio_call", "number", ["string"], [JSON.stringify(request)]);
  const answer = JSON.parse(engine.UTF8ToString(pointer));
  postMessage({ id, ...answer, ms: performance.now() - started });
};
