// Puts the studio's site together: the page's bundle (esbuild), the engine built for
// WebAssembly and its worker, ELK's worker, the shipped project, the service worker with
// this build's file list, and brotli and gzip copies for the server.
// Usage: node studio/tools/stage.mjs ENGINE_DIR SITE_DIR
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import crypto from "node:crypto";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const here = path.dirname(fileURLToPath(import.meta.url));
const studio = path.join(here, "..");
const root = path.join(studio, "..");
const [engineDir, siteDir] = process.argv.slice(2).map((p) => path.resolve(root, p));
if (!engineDir || !siteDir) {
  console.error("usage: stage.mjs ENGINE_DIR SITE_DIR");
  process.exit(2);
}
fs.rmSync(siteDir, { recursive: true, force: true });
fs.mkdirSync(path.join(siteDir, "project"), { recursive: true });

await build({
  entryPoints: [path.join(studio, "src", "main.js")],
  bundle: true, minify: true, format: "iife", target: "es2022",
  outfile: path.join(siteDir, "studio.js"), logLevel: "warning",
});
const copy = (from, to) => fs.copyFileSync(from, path.join(siteDir, to));
for (const name of ["index.html", "studio.css", "manifest.webmanifest", "icon.svg", "engine-worker.js"]) copy(path.join(studio, "web", name), name);
copy(path.join(engineDir, "engine.js"), "engine.js");
copy(path.join(engineDir, "engine.wasm"), "engine.wasm");
copy(path.join(studio, "node_modules", "elkjs", "lib", "elk-worker.min.js"), "elk-worker.min.js");
copy(path.join(studio, "node_modules", "elkjs", "lib", "elk.bundled.js"), "elk.bundled.js");

// The shipped project: the nights and their facts at the paths the command line uses.
const projectFiles = [];
for (const name of fs.readdirSync(path.join(root, "assets", "narrative")).sort())
  if (/^night\d+\.json$/.test(name)) projectFiles.push(`assets/narrative/${name}`);
// The staging map the nights are staged by; the sound cue map stays out (its clips are built
// by the desktop's build only).
// The release record and the migrations are what the publish check compares saves against.
projectFiles.push("assets/narrative/scenes.json", "assets/narrative/migrations.json", "assets/narrative/released-ids.json", "docs/story/facts.json");
for (const file of projectFiles) {
  fs.mkdirSync(path.dirname(path.join(siteDir, "project", file)), { recursive: true });
  fs.copyFileSync(path.join(root, file), path.join(siteDir, "project", file));
}
fs.writeFileSync(path.join(siteDir, "project", "index.json"), JSON.stringify({ files: projectFiles }));
// The pictures lint asks about by name: portraits and scene sources with their stylesheets.
const pictures = [];
for (const folder of ["portraits", "scenes"])
  for (const name of fs.readdirSync(path.join(root, "assets", folder)).sort())
    if (/\.(svg|css)$/.test(name)) pictures.push(`assets/${folder}/${name}`);
fs.writeFileSync(path.join(siteDir, "project", "pictures.json"), JSON.stringify({ pictures }));

// The service worker: every file but itself, under a version of their contents. The game
// the preview plays is the web build's site, with its own worker, and stays out of it.
const files = [];
const walk = (dir) => {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full);
    else files.push(path.relative(siteDir, full).split(path.sep).join("/"));
  }
};
walk(siteDir);
const game = path.join(root, "build", "web", "site");
if (fs.existsSync(path.join(game, "index.html"))) fs.cpSync(game, path.join(siteDir, "game"), { recursive: true });
else console.warn("studio: no game for the preview (bash web/build.sh builds build/web/site)");
files.sort();
const hash = crypto.createHash("sha256");
for (const file of files) hash.update(file).update(fs.readFileSync(path.join(siteDir, file)));
const list = ["./", ...files];
const worker = fs.readFileSync(path.join(studio, "web", "sw.js"), "utf8")
  .replace("__VERSION__", hash.digest("hex").slice(0, 16))
  .replace("__FILES__", JSON.stringify(list));
fs.writeFileSync(path.join(siteDir, "sw.js"), worker);
files.push("sw.js");

let compressed = 0;
for (const file of files) {
  const full = path.join(siteDir, file);
  if (!/\.(html|js|css|wasm|json|webmanifest|svg)$/.test(file)) continue;
  const raw = fs.readFileSync(full);
  const br = zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } });
  fs.writeFileSync(full + ".br", br);
  fs.writeFileSync(full + ".gz", zlib.gzipSync(raw, { level: 9 }));
  compressed += br.length;
}
console.log(`studio: staged ${files.length} files, ${(compressed / 1024).toFixed(0)} KiB brotli`);
