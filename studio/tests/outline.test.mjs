// The pure parts of the studio under Node: the outline of a night's text (while it is
// mid-edit too), offsets of the engine's line and column, the map's graph and completion.
import fs from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import test from "node:test";
import { fileURLToPath } from "node:url";
import { outline, nodeAt, offsetOf } from "../src/outline.js";
import { nightGraph } from "../src/graph.js";
import { completionContext, operationsFor, collectIds } from "../src/vocabulary.js";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const night5 = fs.readFileSync(path.join(root, "assets", "narrative", "night5.json"), "utf8");

test("the outline has every node and every next and choice target of a shipped night", () => {
  const data = JSON.parse(night5);
  const found = outline(night5);
  assert.deepEqual(found.nodes.map((n) => n.id), data.nodes.map((n) => n.id));
  const targets = data.nodes.flatMap((n) => [n.next, ...(n.choices ?? []).map((c) => c.next)].filter(Boolean));
  assert.deepEqual(found.targets.filter((t) => t.node).map((t) => t.id), targets);
  for (const node of found.nodes) assert.equal(night5.slice(node.idFrom, node.idTo), JSON.stringify(node.id));
});

test("the outline holds while the text is not valid JSON", () => {
  const cut = night5.indexOf('"id": "N05_log"');
  const broken = night5.slice(0, cut) + '"id": "N05_new", "text": "未写完' + night5.slice(cut);
  assert.throws(() => JSON.parse(broken));
  const ids = outline(broken).nodes.map((n) => n.id);
  assert.ok(ids.includes("N05_open") && ids.includes("N05_radio"), "the nodes before and after the break are found");
});

test("nodeAt finds the node around a position, and none between nodes", () => {
  const found = outline(night5);
  const second = found.nodes[1];
  assert.equal(nodeAt(found.nodes, second.idFrom + 2).id, second.id);
  assert.equal(nodeAt(found.nodes, found.nodes[0].from - 1), null);
});

test("offsetOf counts columns in characters, as the engine does", () => {
  const text = '{\n  "text": "你好𠀀x"\n}';
  assert.equal(text.slice(offsetOf(text, 2, 3), offsetOf(text, 2, 3) + 6), '"text"');
  // column 15 is the x: after 你 好 and one character outside the BMP (two UTF-16 units).
  assert.equal(text[offsetOf(text, 2, 15)], "x");
});

test("the graph marks endings, choices and gates", () => {
  const graph = nightGraph(JSON.parse(night5));
  const ending = graph.nodes.find((n) => n.id === "N05_end_bad");
  assert.ok(ending.ending);
  const open = graph.nodes.find((n) => n.id === "N05_open");
  assert.equal(open.choices, 2);
  assert.ok(open.gated);
  assert.ok(graph.edges.some((e) => e.from === "N05_open" && e.to === "N05_radio" && e.gated));
  assert.ok(graph.edges.every((e) => graph.nodes.some((n) => n.id === e.to)), "no edge to a missing node");
});

test("completion knows where it is", () => {
  assert.deepEqual(completionContext('      "next": "N05_r'), { field: "next", typed: "N05_r" });
  assert.deepEqual(completionContext('  "target": "flag:'), { field: "target", typed: "flag:" });
  assert.equal(completionContext('  "text": "abc'), null);
  assert.ok(operationsFor('"requirements": [ { "target": "sanity", ').includes("greater_or_equal"));
  assert.ok(operationsFor('"effects": [ { "target": "sanity", ').includes("add"));
  assert.ok(collectIds([night5]).targets.has("equipment:radio"));
});

test("a rename changes every string that is the id or names one of its choices, and nothing else", async () => {
  const { renameChanges, validNodeId } = await import("../src/rename.js");
  const text = '{"id": "N01_a", "next": "N01_a", "other": "N01_ab", "taughtBy": ["N01_a.look", "X_N01_a"], "text": "N01_a 在这里"}';
  const changes = renameChanges(text, "N01_a", "N01_b");
  let renamed = text;
  for (const change of [...changes].reverse()) renamed = renamed.slice(0, change.from) + change.insert + renamed.slice(change.to);
  assert.equal(renamed, '{"id": "N01_b", "next": "N01_b", "other": "N01_ab", "taughtBy": ["N01_b.look", "X_N01_a"], "text": "N01_a 在这里"}');
  assert.ok(validNodeId("N01_new") && !validNodeId("N01 new") && !validNodeId("1abc"));
});

test("a flag's rename changes every target that names it and nothing longer or looser", async () => {
  const { flagRenameChanges, validFlag } = await import("../src/rename.js");
  const text = '[{"target": "flag:met_lin", "operation": "set"}, {"target": "flag:met_lin_twice"}, ' +
    '{"target": "clue:met_lin"}, {"text": "flag:met_lin 在这里"}, {"target":"flag:met_lin"}]';
  let renamed = text;
  for (const change of [...flagRenameChanges(text, "met_lin", "knows_lin")].reverse())
    renamed = renamed.slice(0, change.from) + change.insert + renamed.slice(change.to);
  assert.equal(renamed, '[{"target": "flag:knows_lin", "operation": "set"}, {"target": "flag:met_lin_twice"}, ' +
    '{"target": "clue:met_lin"}, {"text": "flag:met_lin 在这里"}, {"target":"flag:knows_lin"}]');
  assert.ok(validFlag("n01_kept_ticket") && !validFlag("kept ticket") && !validFlag("flag:x") && !validFlag(""));
});
