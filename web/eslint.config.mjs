// The web build's JavaScript, linted by web/test.sh: the page and its service worker, the
// browser tests, and the backend's files that emscripten links into the game.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import js from "@eslint/js";
import globals from "globals";

const here = path.dirname(fileURLToPath(import.meta.url));
const backend = "src/Engine/Backends/Web";

// What emscripten's runtime gives the code it links: the module, its heap views and its
// helpers (only those these files use).
const emscripten = Object.fromEntries([
  "Module", "FS", "ENV", "HEAPU8", "HEAPF32", "UTF8ToString", "err", "addRunDependency", "removeRunDependency",
  "_malloc", "_free",
].map((name) => [name, "readonly"]));

// A library's "$name" entries are emitted as globals called name for the entries that list
// them in their __deps: the library's own names, read from it.
const libraryText = fs.readFileSync(path.join(here, "..", backend, "WebLibrary.js"), "utf8");
const libraryNames = Object.fromEntries(
  [...libraryText.matchAll(/^ {2}\$(\w+):/gm)].map((match) => [match[1], "readonly"]));

// Paths are the repository's: the backend's files lie outside web/, so ESLint runs from the
// repository with --config web/eslint.config.mjs (as web/test.sh does).
const config = [
  { ignores: ["web/node_modules/**"] },
  js.configs.recommended,
  {
    rules: {
      // The code says why it ignores an error; it need not name it.
      "no-unused-vars": ["error", { caughtErrors: "none" }],
      "prefer-const": "error",
      eqeqeq: ["error", "always"],
    },
  },
  {
    files: ["web/*.js"],
    languageOptions: { sourceType: "module", globals: globals.browser },
  },
  {
    files: ["web/sw.js"],
    languageOptions: { sourceType: "script", globals: globals.serviceworker },
  },
  {
    // Node modules that hand functions to the page (page.evaluate), which run there.
    files: ["web/tests/*.mjs", "web/eslint.config.mjs"],
    languageOptions: {
      sourceType: "module",
      globals: { ...globals.node, ...globals.browser, quietwickTest: "readonly", Module: "readonly" },
    },
  },
  {
    // Run inside the game's module before main (--pre-js); Mirror.js is also required by
    // the Node tests.
    files: [`${backend}/Mirror.js`, `${backend}/WebPre.js`],
    languageOptions: {
      sourceType: "script",
      ecmaVersion: 2018,
      globals: { ...globals.browser, ...emscripten, module: "readonly" },
    },
  },
  {
    files: [`${backend}/WebPre.js`],
    languageOptions: { globals: { QuietwickMirror: "readonly" } },
  },
  {
    // The functions C++ calls, as an emscripten library (--js-library): an object literal
    // handed to mergeInto.
    files: [`${backend}/WebLibrary.js`],
    languageOptions: {
      sourceType: "script",
      ecmaVersion: 2018,
      globals: { ...globals.browser, ...emscripten, ...libraryNames, mergeInto: "readonly", LibraryManager: "readonly",
                 webkitAudioContext: "readonly" }, // older Safari's AudioContext
    },
  },
];

export default config;
