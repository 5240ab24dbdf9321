// Serves the built site with the right types, compression (brotli, else gzip, for what
// compresses: the build's precompressed .br and .gz copies, else compressed here once) and
// revalidation, so that the service worker and the budgets see what a real host would send.
//
// Usage: node serve.mjs [--root DIR] [--host HOST] [--port PORT]
// Prints "serving http://HOST:PORT/" once it listens.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { root: path.join(here, "..", "..", "build", "web", "site"), host: "127.0.0.1", port: 8080 };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, "");
  if (!(name in options) || process.argv[i + 1] === undefined) {
    console.error("usage: serve.mjs [--root DIR] [--host HOST] [--port PORT]");
    process.exit(2);
  }
  options[name] = name === "port" ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
const root = path.resolve(options.root);
if (!fs.existsSync(path.join(root, "index.html"))) {
  console.error(`serve: no site in ${root}; run bash web/build.sh first`);
  process.exit(1);
}

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json; charset=utf-8",
  ".data": "application/octet-stream",
  ".pack": "application/octet-stream",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".svg": "image/svg+xml",
  ".otf": "font/otf",
  ".css": "text/css; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
};
// Ogg voices and PNG pictures are compressed already.
const compressible = new Set([".html", ".js", ".mjs", ".wasm", ".json", ".webmanifest", ".data", ".svg", ".otf", ".css", ".txt"]);
const compressed = new Map(); // "path encoding" -> { mtime, body }

function encode(file, stat, encoding) {
  const ready = file + (encoding === "br" ? ".br" : ".gz");
  try {
    if (fs.statSync(ready).mtimeMs >= stat.mtimeMs) return fs.readFileSync(ready);
  } catch {
    // not precompressed: compressed below
  }
  const key = `${file} ${encoding}`;
  const cached = compressed.get(key);
  if (cached && cached.mtime === stat.mtimeMs) return cached.body;
  const raw = fs.readFileSync(file);
  const body =
    encoding === "br"
      ? zlib.brotliCompressSync(raw, {
          params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 5, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
        })
      : zlib.gzipSync(raw, { level: 6 });
  compressed.set(key, { mtime: stat.mtimeMs, body });
  return body;
}

const server = http.createServer((request, response) => {
  const url = new URL(request.url, "http://localhost");
  let relative = decodeURIComponent(url.pathname);
  if (relative.endsWith("/")) relative += "index.html";
  const file = path.join(root, path.normalize(relative));
  if (!file.startsWith(root + path.sep) || (request.method !== "GET" && request.method !== "HEAD")) {
    response.writeHead(request.method === "GET" || request.method === "HEAD" ? 404 : 405).end();
    return;
  }
  let stat;
  try {
    stat = fs.statSync(file);
  } catch {
    stat = undefined;
  }
  if (!stat || !stat.isFile()) {
    response.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" }).end("not found\n");
    return;
  }
  const extension = path.extname(file);
  const accepted = String(request.headers["accept-encoding"] || "");
  const encoding = !compressible.has(extension) ? "" : /\bbr\b/.test(accepted) ? "br" : /\bgzip\b/.test(accepted) ? "gzip" : "";
  const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? "-" + encoding : ""}"`;
  const headers = {
    "Content-Type": types[extension] || "application/octet-stream",
    // The service worker keeps the offline copy; the server always revalidates.
    "Cache-Control": "no-cache",
    ETag: etag,
    Vary: "Accept-Encoding",
    "X-Content-Type-Options": "nosniff",
    // No other page may frame the game (a page on the same host included, for older
    // browsers that know only the second header). Deployers: send both from any server.
    "Content-Security-Policy": "frame-ancestors 'self'",
    "X-Frame-Options": "SAMEORIGIN",
  };
  if (request.headers["if-none-match"] === etag) {
    response.writeHead(304, headers).end();
    return;
  }
  const body = encoding ? encode(file, stat, encoding) : fs.readFileSync(file);
  if (encoding) headers["Content-Encoding"] = encoding;
  headers["Content-Length"] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === "HEAD" ? undefined : body);
});

server.listen(options.port, options.host, () => {
  const { port } = server.address();
  console.log(`serving http://${options.host}:${port}/`);
});
