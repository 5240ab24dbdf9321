// The studio's engine (WebAssembly, under Node) against the desktop quietwick-story on the
// same files: lint's JSON word for word, with and without a fault, the nights together with
// the facts, and explore's answer for every target.
// Usage: node --test studio/tests/engine.test.mjs (QUIETWICK_STORY and QUIETWICK_STUDIO_ENGINE
// name the desktop tool and engine.js; studio/test.sh sets both).
import fs from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import test from "node:test";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const tool = path.resolve(root, process.env.QUIETWICK_STORY ?? "build/dev/tools/quietwick-story");
const enginePath = path.resolve(root, process.env.QUIETWICK_STUDIO_ENGINE ?? "build/studio/wasm/studio/engine/engine.js");
const createStudioEngine = createRequire(import.meta.url)(enginePath);
const engine = await createStudioEngine({ print: () => {}, printErr: () => {} });
const placeholders = ["portraits", "scenes"].flatMap((folder) =>
  fs.readdirSync(path.join(root, "assets", folder)).filter((n) => /\.(svg|css)$/.test(n)).map((n) => `assets/${folder}/${n}`));
const nights = [1, 2, 3, 4, 5].map((n) => `assets/narrative/night${n}.json`);
const read = (file) => fs.readFileSync(path.join(root, file), "utf8");

function inEngine(files, args) {
  const request = JSON.stringify({ files: files.map(([p, text]) => ({ path: p, text })), placeholders, arguments: args });
  return JSON.parse(engine.UTF8ToString(engine.ccall("quietwick_studio_call", "number", ["string"], [request])));
}

function onDesktop(args, cwd = root) {
  try {
    return { status: 0, output: execFileSync(tool, args, { cwd, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] }) };
  } catch (error) {
    return { status: error.status, output: error.stdout };
  }
}

test("each shipped night lints word for word as on the desktop", () => {
  for (const night of nights) {
    const args = ["lint", night, "--format", "json"];
    const desktop = onDesktop(args);
    const studio = inEngine([[night, read(night)]], args);
    assert.equal(studio.status, desktop.status, night);
    assert.equal(studio.output, desktop.output, night);
  }
});

test("a faulty night gives the desktop's findings, at the same lines and columns", () => {
  const night = "assets/narrative/night3.json";
  const text = read(night).replace('"operation": "exists"', '"operation": "exist"').replace(/"next": "N03_[a-z_]+"/, '"next": "N03_nowhere"');
  const folder = fs.mkdtempSync(path.join(root, "build", "studio-engine-test-"));
  try {
    fs.mkdirSync(path.join(folder, "assets", "narrative"), { recursive: true });
    for (const pictures of ["portraits", "scenes"]) fs.symlinkSync(path.join(root, "assets", pictures), path.join(folder, "assets", pictures));
    fs.writeFileSync(path.join(folder, night), text);
    const args = ["lint", night, "--format", "json"];
    const desktop = onDesktop(args, folder);
    const studio = inEngine([[night, text]], args);
    assert.equal(desktop.status, 1);
    assert.ok(JSON.parse(desktop.output).errors >= 2, "both faults are found");
    assert.equal(studio.status, 1);
    assert.equal(studio.output, desktop.output);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test("the nights together with their staging map and the facts lint as on the desktop", () => {
  const args = ["lint", ...nights, "--facts", "docs/story/facts.json", "--format", "json"];
  const desktop = JSON.parse(onDesktop(args).output);
  assert.ok(desktop.findings.some((f) => f.file === "assets/narrative/scenes.json"), "the staging map is linted too");
  const files = [...nights, "assets/narrative/scenes.json", "docs/story/facts.json"].map((file) => [file, read(file)]);
  const studio = JSON.parse(inEngine(files, args).output);
  const key = (f) => `${f.file}:${f.line}:${f.column}:${f.severity}:${f.message}`;
  assert.deepEqual(studio.findings.map(key).sort(), desktop.findings.map(key).sort());
});

test("explore answers every target as the desktop does", () => {
  const args = ["explore", ...nights, "--format", "json"];
  const desktop = JSON.parse(onDesktop(args).output);
  const studio = JSON.parse(inEngine(nights.map((file) => [file, read(file)]), [...args, "--threads", "1"]).output);
  assert.equal(studio.targets.length, desktop.targets.length);
  assert.deepEqual(studio.targets.map((t) => [t.target, t.answer]), desktop.targets.map((t) => [t.target, t.answer]));
  assert.equal(studio.passed, true);
});

test("a request that is not JSON is answered with an error, and the engine goes on", () => {
  const answer = JSON.parse(engine.UTF8ToString(engine.ccall("quietwick_studio_call", "number", ["string"], ["{nope"])));
  assert.match(answer.error, /not JSON/);
  assert.equal(inEngine([[nights[0], read(nights[0])]], ["lint", nights[0], "--format", "json"]).status, 0);
});

test("the dialogue box's rows are the game's layout of the line, at each text size", () => {
  const measure = (texts) => JSON.parse(engine.UTF8ToString(engine.ccall("quietwick_studio_call", "number", ["string"], [JSON.stringify({ measure: texts })])));
  const ideographs = (count) => "夜".repeat(count);
  // The text is 856 px wide: 21 ideographs fit at 40 px, 18 at 46, 15 at 54.
  const cases = [
    ["an empty line", "", [0, 0, 0]],
    ["21 ideographs", ideographs(21), [1, 2, 2]],
    ["22 ideographs", ideographs(22), [2, 2, 2]],
    ["18 ideographs", ideographs(18), [1, 1, 2]],
    ["15 ideographs", ideographs(15), [1, 1, 1]],
    ["16 ideographs", ideographs(16), [1, 1, 2]],
    // Latin letters are narrower than an ideograph: a count of characters would say two rows.
    ["30 Latin letters and spaces", "night shift at the quiet wick", [1, 1, 1]],
    ["a hard line break", "夜\n班", [2, 2, 2]],
    // Inline markup takes no room.
    ["21 ideographs in a colour tag", `<color=#ff8080>${ideographs(21)}</color>`, [1, 2, 2]],
    // A closing mark never starts a row: the ideograph before it goes down with it.
    ["21 ideographs then a full stop", `${ideographs(21)}。`, [2, 2, 2]],
  ];
  const answer = measure(cases.map(([, text]) => text));
  assert.deepEqual(answer.sizes, [40, 46, 54], "标准, 大 and 特大 are the game's body sizes");
  assert.equal(answer.width, 856);
  cases.forEach(([name, , rows], index) => assert.deepEqual(answer.measured[index].map((size) => size.lines), rows, name));
  // The box grows with its rows and, past the tallest box, scrolls: at 特大 before 标准.
  const [tall] = measure([ideographs(90)]).measured;
  assert.deepEqual(tall.map((size) => size.scrolls), [false, false, true]);
  assert.ok(tall[0].box > 300 && tall[0].box < tall[1].box && tall[1].box < 640 && tall[2].box === 640, `the box's height follows its rows (${tall.map((s) => s.box)})`);
});

test("witness paths replay through the game to the states they stand in at a node", () => {
  const files = nights.map((file) => [file, read(file)]);
  const report = JSON.parse(inEngine(files, ["explore", ...nights, "--threads", "1", "--format", "json"]).output);
  const reached = report.targets.filter((t) => t.answer === "reached");
  const witness = (night, node, paths) => {
    const request = JSON.stringify({ files: files.map(([p, text]) => ({ path: p, text })), witness: { nights, paths, night, node } });
    return JSON.parse(engine.UTF8ToString(engine.ccall("quietwick_studio_call", "number", ["string"], [request])));
  };
  // A node's own witness stands at the node, and every path the explorer wrote plays out.
  const nodeTargets = reached.filter((t) => t.target.startsWith("node:"));
  for (const target of [nodeTargets[0], nodeTargets[Math.floor(nodeTargets.length / 2)], nodeTargets.at(-1)]) {
    const [, night, node] = /^node:(\d+):(.+)$/.exec(target.target);
    const answer = witness(Number(night), node, reached.map((t) => t.path));
    assert.deepEqual(answer.missed, [], `every witness path plays out (${target.target})`);
    const own = answer.states.find((s) => s.path === reached.indexOf(target));
    assert.ok(own, `${target.target}'s own witness stands at it`);
    for (const entry of answer.states) {
      const save = JSON.parse(entry.save);
      assert.equal(save.currentNight, Number(night));
      assert.equal(save.currentNodeId, node);
    }
  }
  // The first choice of night 1 taken: its clue is in the state at the node after it, and
  // not in the state of a path that took the other choice.
  const looked = witness(1, "N01_badge_name", [[{ night: 1, choices: ["look"], upgrade: null }]]);
  assert.deepEqual(looked.missed, []);
  const save = JSON.parse(looked.states[0].save);
  assert.ok(save.unlockedClues.includes("player_shen_badge") && save.unlockedClues.includes("clerk_number_017"));
  assert.equal(save.sanity, 98, "the choice's 精神 -2 is applied");
  const wore = witness(1, "N01_badge_name", [[{ night: 1, choices: ["wear"], upgrade: null }]]);
  assert.deepEqual([wore.states, wore.missed], [[], []], "a path that went the other way gives no state there");
  // A path the nights do not offer is reported, not followed somewhere else.
  const wrong = witness(1, "N01_badge_name", [[{ night: 1, choices: ["no_such_choice"], upgrade: null }]]);
  assert.deepEqual([wrong.states, wrong.missed], [[], [0]]);
  assert.match(witness(1, "N01_nowhere", []).error, /no such node/);
});
