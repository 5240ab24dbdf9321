// The night file's schema: the keys it names are the keys the game reads, a key the game
// would pass over is flagged where it is written, and completion offers the keys of the
// object the cursor is in and not the ones it already has.
import fs from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import test from "node:test";
import { fileURLToPath } from "node:url";
import { nightSchema, schemaFindings, keyCompletion } from "../src/schema.js";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const reader = fs.readFileSync(path.join(root, "src", "Narrative", "NarrativeConfigService.cpp"), "utf8");

// The keys of one of the reader's key lists: constexpr std::array<std::string_view, N> NAME{"a", ...};
function readerKeys(name) {
  const list = new RegExp(`${name}\\{([^}]*)\\}`).exec(reader);
  assert.ok(list, `the reader has ${name}`);
  return [...list[1].matchAll(/"([^"]+)"/g)].map((m) => m[1]).sort();
}

test("the schema's keys are the keys the game's reader takes", () => {
  const keys = (schema) => Object.keys(schema.properties).sort();
  assert.deepEqual(keys(nightSchema), readerKeys("DatabaseKeys"));
  assert.deepEqual(keys(nightSchema.$defs.node), readerKeys("NodeKeys"));
  assert.deepEqual(keys(nightSchema.$defs.choice), readerKeys("ChoiceKeys"));
  assert.deepEqual(keys(nightSchema.$defs.requirement), readerKeys("TripleKeys"));
  assert.deepEqual(keys(nightSchema.$defs.effect), readerKeys("TripleKeys"));
});

test("the shipped nights have no key the game does not read", () => {
  for (let night = 1; night <= 5; night++) {
    const text = fs.readFileSync(path.join(root, "assets", "narrative", `night${night}.json`), "utf8");
    assert.deepEqual(schemaFindings(text), [], `night ${night}`);
  }
});

test("a key the game would pass over is flagged at the key, and only there", () => {
  const cases = [
    ['{"schemaVersion": 1, "start": "A", "nodes": []}', ['"start"'], /不是夜晚文件的键/],
    ['{"nodes": [{"id": "A", "speeker": "林"}]}', ['"speeker"'], /不是节点的键.*speaker/],
    ['{"nodes": [{"id": "A", "choices": [{"id": "x", "speaker": "林", "next": "A"}]}]}', ['"speaker"'], /不是选择的键/],
    ['{"nodes": [{"id": "A", "choices": [{"id": "x", "effect": [], "next": "A"}]}]}', ['"effect"'], /不是选择的键/],
    ['{"nodes": [{"id": "A", "effects": [{"target": "sanity", "operation": "add", "valeu": "1"}]}]}', ['"valeu"'], /不是效果的键/],
    ['{"nodes": [{"id": "A", "choices": [{"requirements": [{"target": "money", "op": "less"}]}]}]}', ['"op"'], /不是条件的键/],
    // null choices and an unfinished node (mid-edit) still have their keys checked
    ['{"nodes": [{"id": "A", "choices": null, "nxt": "B"}, {"id": "B", "tex', ['"nxt"'], /不是节点的键/],
    // a value of the wrong kind is the engine's to report; under it nothing is guessed
    ['{"nodes": [{"id": "A", "text": 3, "effects": {"anything": 1}}]}', [], null],
  ];
  for (const [text, flagged, message] of cases) {
    const findings = schemaFindings(text);
    assert.deepEqual(findings.map((f) => text.slice(f.from, f.to)), flagged, text);
    for (const finding of findings) assert.match(finding.message, message);
  }
});

test("completion offers the keys of the object the cursor is in, less the ones it has", () => {
  const at = (text) => {
    const position = text.indexOf("|");
    return keyCompletion(text.replace("|", ""), position);
  };
  const keys = (found) => found?.options.map((o) => o.key).sort() ?? null;
  assert.deepEqual(keys(at('{"nodes": [{"id": "A",\n  "sp|\n}]}')), ["audio", "background", "choices", "effects", "next", "portrait", "requirements", "speaker", "text", "type"]);
  assert.deepEqual(keys(at('{"nodes": [{"id": "A", "choices": [{"id": "x", "|"}]}]}')), ["effects", "next", "requirements", "text"]);
  assert.deepEqual(keys(at('{"nodes": [{"effects": [{"target": "sanity", "|')), ["operation", "value"]);
  assert.deepEqual(keys(at('{\n  "nodes": [],\n  "|')), ["schemaVersion", "startNodeId"]);
  assert.equal(at('{"nodes": [{"id": "|"}]}'), null, "a value is not a key");
  assert.equal(at('{"nodes": [{"text": "他说 "|'), null, "inside a value's string");
  // What a key is inserted with: its type's empty value, the cursor inside it.
  const found = at('{"nodes": [{"id": "A",\n  "ef|"\n}]}');
  const effects = found.options.find((o) => o.key === "effects");
  assert.equal(effects.insert, '"effects": []');
  assert.equal(found.to - found.from, '"ef"'.length, "the typed key and its closing quote are replaced");
  assert.equal(found.word, found.from + 1, "the word typed starts after the quote");
  assert.equal(found.options.find((o) => o.key === "speaker").insert, '"speaker": ""');
});
