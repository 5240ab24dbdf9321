// The explorer after an edit: which answers are kept (reached by a path through nights the
// edit left alone), which targets are asked again, and the report put back together.
import assert from "node:assert/strict";
import test from "node:test";
import { editedNights, planExplore, mergeReports } from "../src/incremental.js";

const step = (night, choices = []) => ({ night, choices, upgrade: null });
const previous = {
  targets: [
    { target: "node:1:A", answer: "reached", expected: true, path: [step(1)] },
    { target: "node:2:B", answer: "reached", expected: true, path: [step(1, ["x"]), step(2)] },
    { target: "clue:key", answer: "reached", expected: true, path: [step(1), step(2), step(3, ["y"])] },
    { target: "node:3:C", answer: "refuted", expected: false, path: null, reason: "never" },
    { target: "node:2:Gone", answer: "reached", expected: true, path: [step(1), step(2)] },
    { target: "ending:r", answer: "reached", expected: true, path: [step(1), step(2), step(3), { night: 2, choices: ["z"], upgrade: null, replay: true }] },
  ],
  counts: { reached: 5, refuted: 1, exhausted: 0, unknown: 0, unexpected: 1 },
};
const nodes = new Map([[1, ["A"]], [2, ["B", "New"]], [3, ["C"]]]);

test("the nights an edit touched, added or removed", () => {
  const nightOf = (path) => Number(/night(\d+)/.exec(path)[1]);
  const before = new Map([["n/night1.json", "a"], ["n/night2.json", "b"], ["n/night3.json", "c"]]);
  const cases = [
    [new Map(before), []],
    [new Map([...before, ["n/night2.json", "b!"]]), [2]],
    [new Map([...before, ["n/night4.json", "d"]]), [4]],
    [new Map([["n/night1.json", "a"], ["n/night3.json", "c!"]]), [2, 3]],
  ];
  for (const [after, expected] of cases) assert.deepEqual([...editedNights(before, after, nightOf)].sort(), expected);
});

test("an answer is kept only when reached through nights the edit left alone", () => {
  const plan = planExplore(previous, new Set([3]), nodes);
  assert.deepEqual(plan.kept.map((t) => t.target), ["node:1:A", "node:2:B"], "a node no longer in its night is dropped");
  assert.deepEqual(plan.goals, ["clue:key", "node:3:C", "ending:r"], "paths through night 3, refutations, and the rest are asked again");
  // An edit of night 2: a new node of it is asked for the first time; a chapter replay of
  // night 2 counts as playing it.
  const second = planExplore(previous, new Set([2]), nodes);
  assert.deepEqual(second.kept.map((t) => t.target), ["node:1:A"]);
  assert.deepEqual(second.goals, ["node:2:B", "clue:key", "node:3:C", "ending:r", "node:2:New"]);
  assert.equal(planExplore(previous, new Set([1]), nodes), null, "every path plays night 1: nothing to keep");
  assert.equal(planExplore(null, new Set([1]), nodes), null);
});

test("the kept and fresh answers merge in the previous order, with counts over both", () => {
  const plan = planExplore(previous, new Set([2]), nodes);
  const fresh = {
    targets: [
      { target: "node:2:New", answer: "reached", expected: true, path: [step(1), step(2)] },
      { target: "node:2:B", answer: "refuted", expected: false, path: null },
      { target: "clue:key", answer: "reached", expected: true, path: [step(1), step(2), step(3)] },
      { target: "node:3:C", answer: "unknown", expected: false, path: null },
      { target: "ending:r", answer: "reached", expected: true, path: [step(1), step(2), step(3)] },
    ],
    deadEnds: [], failures: [], passed: false,
  };
  const merged = mergeReports(previous, plan.kept, fresh);
  assert.deepEqual(merged.targets.map((t) => [t.target, t.answer]), [
    ["node:1:A", "reached"], ["node:2:B", "refuted"], ["clue:key", "reached"], ["node:3:C", "unknown"], ["ending:r", "reached"], ["node:2:New", "reached"],
  ]);
  assert.deepEqual(merged.counts, { reached: 4, refuted: 1, exhausted: 0, unknown: 1, unexpected: 2 });
  assert.equal(merged.passed, false, "the rest of the report is the fresh run's");
  const unchanged = mergeReports(previous, previous.targets, null);
  assert.deepEqual(unchanged.targets, previous.targets);
  assert.deepEqual(unchanged.counts, previous.counts);
});
