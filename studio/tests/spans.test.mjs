// The inspector's edits of one value in a night's text: each changes the value it names and
// nothing else, in the author's own layout (indentation, one-line objects, odd spacing).
import fs from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import test from "node:test";
import { fileURLToPath } from "node:url";
import { setValue, append, applyChange, indentUnit } from "../src/spans.js";
import { outline } from "../src/outline.js";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const night1 = fs.readFileSync(path.join(root, "assets", "narrative", "night1.json"), "utf8");
const nodeFrom = (text, id) => outline(text).nodes.find((node) => node.id === id).from;

// The text outside the changed span is the text before, byte for byte.
function assertOnlySpan(before, change, after) {
  assert.equal(after.slice(0, change.from), before.slice(0, change.from));
  assert.equal(after.slice(change.from + change.insert.length), before.slice(change.to ?? change.from));
}

test("an edit of a shipped node's fields keeps the rest of the night byte for byte", () => {
  const from = nodeFrom(night1, "N01_badge");
  const cases = [
    { path: ["speaker"], value: "店长", check: (node) => node.speaker === "店长" },
    { path: ["text"], value: "引号“里”和\\反斜杠\n换行", check: (node) => node.text === "引号“里”和\\反斜杠\n换行" },
    { path: ["choices", 1, "text"], value: "先别上", check: (node) => node.choices[1].text === "先别上" },
    { path: ["choices", 0, "effects", 1, "value"], value: "-3", check: (node) => node.choices[0].effects[1].value === "-3" },
    { path: ["choices", 0, "effects", 1, "value"], value: undefined, check: (node) => !("value" in node.choices[0].effects[1]) && node.choices[0].effects[1].target === "sanity" },
    { path: ["choices", 0, "effects"], value: undefined, check: (node) => node.choices[0].effects === undefined && node.choices[0].next === "N01_badge_name" },
    { path: ["choices", 0, "effects", 0], value: undefined, check: (node) => node.choices[0].effects.length === 1 && node.choices[0].effects[0].target === "sanity" },
    { path: ["choices", 0, "effects", 1], value: undefined, check: (node) => node.choices[0].effects.length === 1 && node.choices[0].effects[0].target === "clue:player_shen_badge" },
    { path: ["portrait"], value: "lin", check: (node) => node.portrait === "lin" && node.next === undefined },
  ];
  for (const { path: where, value, check } of cases) {
    const change = setValue(night1, from, where, value);
    assert.ok(change, `a change for ${where.join(".")}`);
    const after = applyChange(night1, change);
    const data = JSON.parse(after);
    assert.ok(check(data.nodes.find((node) => node.id === "N01_badge")), `${where.join(".")} = ${value}`);
    assert.deepEqual(data.nodes.filter((node) => node.id !== "N01_badge"), JSON.parse(night1).nodes.filter((node) => node.id !== "N01_badge"));
    assertOnlySpan(night1, change, after);
  }
});

test("a key added or an entry appended takes the indentation of its neighbours", () => {
  const from = nodeFrom(night1, "N01_badge");
  const added = applyChange(night1, setValue(night1, from, ["portrait"], "lin"));
  assert.match(added, /\n {6}"portrait": "lin"\n {4}\}/, "a new key at the node's keys' indentation, before the node's closing brace");
  const requirement = { target: "sanity", operation: "greater", value: "3" };
  const gated = applyChange(night1, append(night1, from, ["choices", 1, "requirements"], requirement));
  assert.deepEqual(JSON.parse(gated).nodes.find((n) => n.id === "N01_badge").choices[1].requirements, [requirement]);
  assert.match(gated, /\n {10}"requirements": \[\n {12}\{\n {14}"target": "sanity",/);
  const more = applyChange(gated, append(gated, nodeFrom(gated, "N01_badge"), ["choices", 1, "requirements"], { target: "money", operation: "less" }));
  assert.deepEqual(JSON.parse(more).nodes.find((n) => n.id === "N01_badge").choices[1].requirements.map((r) => r.target), ["sanity", "money"]);
  assert.equal(indentUnit(night1), "  ");
});

test("a night written its own way keeps its way", () => {
  const text = '{"nodes":[\n\t{"id": "A",  "text":"一" , "choices": [ {"id":"x","text":"去","next":"B"} ]},\n\t{"id":"B","text":"二","effects":[]}\n]}';
  const cases = [
    // an inline object gets its new key on the same line
    { id: "A", change: (from) => setValue(text, from, ["speaker"], "林"), expect: '{"id": "A",  "text":"一" , "choices": [ {"id":"x","text":"去","next":"B"} ], "speaker": "林"}' },
    { id: "A", change: (from) => setValue(text, from, ["text"], "改"), expect: '{"id": "A",  "text":"改" , "choices"' },
    { id: "A", change: (from) => append(text, from, ["choices"], { id: "y", text: "留", next: "A" }), expect: '"next":"B"}, {"id":"y","text":"留","next":"A"} ]}' },
    { id: "A", change: (from) => setValue(text, from, ["choices", 0], undefined), expect: '"choices": []}' },
    { id: "B", change: (from) => append(text, from, ["effects"], { target: "sanity", operation: "add", value: "1" }), expect: '"effects":[\n\t\t{\n\t\t\t"target": "sanity",' },
  ];
  for (const { id, change, expect } of cases) {
    const made = change(nodeFrom(text, id));
    const after = applyChange(text, made);
    assert.ok(after.includes(expect), `${after} holds ${expect}`);
    JSON.parse(after);
    assertOnlySpan(text, made, after);
  }
});

test("a path that leads nowhere changes nothing", () => {
  const from = nodeFrom(night1, "N01_badge");
  assert.equal(setValue(night1, from, ["choices", 5, "text"], "无"), null);
  assert.equal(setValue(night1, from, ["text", "deeper"], "无"), null);
  assert.equal(setValue(night1, from + 1, ["text"], "无"), null, "no node starts there");
  assert.equal(setValue(night1, from, ["missing"], undefined), null, "removing what is not there");
});
