// The preview's starting states: which witness paths are replayed for a node, which state
// each clerk takes from the replayed ones, and the state's fields edited back into it.
import assert from "node:assert/strict";
import test from "node:test";
import { pathsThrough, choosePreset, fieldsOf, withField } from "../src/presets.js";

const state = (sanity, clues, money, extra = {}) => ({
  schemaVersion: 1, currentNight: 3, currentNodeId: "N03_x", money, sanity, anomaly: 0,
  flags: [], equipment: [], unlockedClues: Array.from({ length: clues }, (_, i) => `c${i}`), unlockedEndings: [], executedActions: [], relations: [], ...extra,
});

test("each clerk's rule: 精神 first, then clues, then money; a tie keeps the first", () => {
  const cases = [
    { name: "精神 decides", states: [state(40, 9, 900), state(80, 0, 0), state(10, 9, 900)], careful: 1, reckless: 2 },
    { name: "clues break a tie of 精神", states: [state(50, 2, 0), state(50, 5, 0), state(50, 1, 0)], careful: 1, reckless: 2 },
    { name: "money breaks a tie of both", states: [state(50, 2, 10), state(50, 2, 30), state(50, 2, 20)], careful: 1, reckless: 0 },
    { name: "equal states: the first", states: [state(50, 2, 10), state(50, 2, 10)], careful: 0, reckless: 0 },
    { name: "one state is both", states: [state(70, 1, 5)], careful: 0, reckless: 0 },
  ];
  for (const { name, states, careful, reckless } of cases) {
    assert.equal(choosePreset(states, "careful"), states[careful], `${name}: careful`);
    assert.equal(choosePreset(states, "reckless"), states[reckless], `${name}: reckless`);
  }
  assert.equal(choosePreset([], "careful"), null);
});

test("only reached targets whose path plays the night are replayed, each path once", () => {
  const through3 = [{ night: 1, choices: ["a"], upgrade: "lamp" }, { night: 2, choices: [], upgrade: null }, { night: 3, choices: ["b"], upgrade: null }];
  const targets = [
    { target: "node:3:A", answer: "reached", path: through3 },
    { target: "clue:x", answer: "reached", path: structuredClone(through3) }, // the same path again
    { target: "node:2:B", answer: "reached", path: through3.slice(0, 2) },
    { target: "node:3:C", answer: "refuted", path: null, reason: "never" },
    { target: "ending:r", answer: "reached", path: [{ night: 5, choices: [], upgrade: null }, { night: 3, choices: ["z"], upgrade: null, replay: true }] },
  ];
  assert.deepEqual(pathsThrough(targets, 3), [through3]);
  assert.deepEqual(pathsThrough(targets, 2).length, 2);
  assert.deepEqual(pathsThrough(targets, 4), []);
});

test("a state's fields are edited back into it, and a field that cannot be read is refused", () => {
  const start = state(60, 2, 100, { flags: ["met_lin"], relations: [{ guestId: "lin_qing", value: 20 }] });
  const fields = fieldsOf(start);
  assert.deepEqual([fields.sanity, fields.flags, fields.unlockedClues, fields.relations], ["60", "met_lin", "c0\nc1", "lin_qing 20"]);
  const cases = [
    ["sanity", " 35 ", (s) => s.sanity === 35],
    ["currentNight", "4", (s) => s.currentNight === 4],
    ["flags", "met_lin\n\n  kept_ticket \nmet_lin", (s) => s.flags.join() === "met_lin,kept_ticket"],
    ["relations", "lin_qing -15\nchen_mo 40", (s) => s.relations[0].value === -15 && s.relations[1].guestId === "chen_mo"],
    ["equipment", "", (s) => s.equipment.length === 0],
  ];
  for (const [field, text, check] of cases) {
    const result = withField(start, field, text);
    assert.ok(result.state && check(result.state), `${field} = ${JSON.stringify(text)}`);
  }
  for (const [field, text] of [["sanity", "很高"], ["money", "1.5"], ["relations", "lin_qing"], ["relations", "lin_qing 很好"]])
    assert.match(withField(start, field, text).error, /请填整数|应写成/, `${field} = ${text}`);
  assert.equal(start.sanity, 60, "the state edited from is left as it was");
  assert.deepEqual(start.relations, [{ guestId: "lin_qing", value: 20 }]);
});
