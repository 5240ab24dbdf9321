// The inspector in the browser, on night 5 open in the editor: it shows the node under the
// cursor, a field's edit changes only that span of the text, an edit of the text changes the
// fields, and one undo history serves both; the night is left as it was found.
import assert from "node:assert/strict";

const nodeIn = (text, id) => JSON.parse(text).nodes.find((node) => node.id === id);
async function chord(page, keys) {
  const modifiers = keys.slice(0, -1);
  for (const key of modifiers) await page.keyboard.down(key);
  await page.keyboard.press(keys.at(-1));
  for (const key of modifiers.reverse()) await page.keyboard.up(key);
}
const field = (path) => `#inspector [data-path='${JSON.stringify(path)}']`;

// The one span where two texts differ.
function difference(before, after) {
  let start = 0;
  while (start < before.length && before[start] === after[start]) start++;
  let end = 0;
  while (end < before.length - start && before[before.length - 1 - end] === after[after.length - 1 - end]) end++;
  return { removed: before.slice(start, before.length - end), added: after.slice(start, after.length - end) };
}

export async function inspectorSteps(page, original, shot) {
  const path = "assets/narrative/night5.json";
  const text = () => page.evaluate((p) => studio.files.get(p), path);
  const ticket = nodeIn(original, "N05_ticket");
  const into = original.indexOf('"id": "N05_ticket"') + 8;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true });
    studio.view.focus();
  }, into);
  await page.waitForFunction(() => document.querySelector("#inspector h3 code")?.textContent === "N05_ticket", { timeout: 5000 });
  const shown = await page.evaluate(() => ({
    speaker: document.querySelector(`#inspector [data-path='["speaker"]']`).value,
    text: document.querySelector(`#inspector [data-path='["text"]']`).value,
    choices: [...document.querySelectorAll("#inspector fieldset.choice")].map((set) => set.querySelector("input").value),
    requirements: [...document.querySelectorAll("#inspector fieldset.choice")].map((set) => set.querySelectorAll('[data-list="requirements"] .triple').length),
  }));
  assert.deepEqual(shown, {
    speaker: ticket.speaker, text: ticket.text,
    choices: ticket.choices.map((choice) => choice.text),
    requirements: ticket.choices.map((choice) => choice.requirements?.length ?? 0),
  }, "the inspector shows the node under the cursor");
  // The rows come from the engine's layout of this text.
  await page.waitForFunction(() => /标准 \d+ 行 · 大 \d+ 行 · 特大 \d+ 行/.test(document.querySelector("#line-counts").textContent), { timeout: 5000 });
  const rowsOf = () => page.$$eval("#line-counts .rows", (spans) => spans.map((span) => Number(/(\d+) 行/.exec(span.textContent)[1])));
  const shortRows = await rowsOf();
  assert.deepEqual(shortRows, [1, 1, 1], `a 13-character line is one row at every size (${shortRows})`);
  await shot("03d-inspector");

  // A field's edit: only the speaker's string changes in the text.
  await page.click(field(["speaker"]), { clickCount: 3 });
  await page.keyboard.type("店长");
  await page.waitForFunction((p) => JSON.parse(studio.files.get(p)).nodes.find((n) => n.id === "N05_ticket").speaker === "店长", { timeout: 5000 }, path);
  assert.deepEqual(difference(original, await text()), { removed: ticket.speaker, added: "店长" }, "only the speaker's span is rewritten");
  // A long text: more rows, and at 特大 the box scrolls.
  const long = "站牌的灯坏了一半，街上干得发白，一个月没下过雨。".repeat(8);
  await page.click(field(["text"]));
  await page.$eval(field(["text"]), (area) => area.select());
  await page.keyboard.sendCharacter(long);
  await page.waitForFunction((p, t) => JSON.parse(studio.files.get(p)).nodes.find((n) => n.id === "N05_ticket").text === t, { timeout: 5000 }, path, long);
  await page.waitForFunction(() => document.querySelector("#line-counts .scrolls") !== null, { timeout: 5000 });
  const longRows = await rowsOf();
  assert.ok(longRows[0] > 1 && longRows[0] < longRows[1] && longRows[1] < longRows[2], `the rows grow with the text size (${longRows})`);

  // A requirement added to the last choice, then given a target: the text has it, in place.
  const last = ticket.choices.length - 1;
  await page.click(`#inspector fieldset.choice[data-index="${last}"] [data-list="requirements"] button.add`);
  const targetField = field(["choices", last, "requirements", 0, "target"]);
  await page.waitForSelector(targetField, { timeout: 5000 });
  await page.click(targetField);
  await page.keyboard.type("sanity");
  await page.waitForFunction((p, i) => JSON.parse(studio.files.get(p)).nodes.find((n) => n.id === "N05_ticket").choices[i].requirements?.[0]?.target === "sanity", { timeout: 5000 }, path, last);
  await page.select(field(["choices", last, "requirements", 0, "operation"]), "greater");
  await page.click(field(["choices", last, "requirements", 0, "value"]));
  await page.keyboard.type("5");
  await page.waitForFunction((p, i) => JSON.parse(studio.files.get(p)).nodes.find((n) => n.id === "N05_ticket").choices[i].requirements[0].value === "5", { timeout: 5000 }, path, last);
  const gated = nodeIn(await text(), "N05_ticket");
  assert.deepEqual(gated.choices[last].requirements, [{ target: "sanity", operation: "greater", value: "5" }]);
  assert.deepEqual(JSON.parse(await text()).nodes.filter((n) => n.id !== "N05_ticket"), JSON.parse(original).nodes.filter((n) => n.id !== "N05_ticket"), "no other node changed");
  // The first choice's effect removed.
  const effectsBefore = gated.choices[0].effects.length;
  await page.click(`#inspector fieldset.choice[data-index="0"] [data-list="effects"] .triple button.remove`);
  await page.waitForFunction((p, n) => (JSON.parse(studio.files.get(p)).nodes.find((node) => node.id === "N05_ticket").choices[0].effects?.length ?? 0) === n - 1, { timeout: 5000 }, path, effectsBefore);
  // A choice added: a fresh id, and its fields drawn.
  await page.click("#add-choice");
  await page.waitForFunction((p, n) => JSON.parse(studio.files.get(p)).nodes.find((node) => node.id === "N05_ticket").choices.length === n + 1, { timeout: 5000 }, path, ticket.choices.length);
  const added = nodeIn(await text(), "N05_ticket").choices.at(-1);
  assert.ok(!ticket.choices.some((choice) => choice.id === added.id), `the new choice's id ${added.id} is the node's only one`);
  await page.waitForSelector(`#inspector fieldset.choice[data-index="${ticket.choices.length}"]`, { timeout: 5000 });
  await page.$eval("#inspector-column", (panel) => (panel.scrollTop = 0));
  await shot("03e-inspector-edited");

  // An edit in the text shows in the fields.
  const now = await text();
  const choiceText = ticket.choices[0].text;
  const choiceAt = now.indexOf(JSON.stringify(choiceText), now.indexOf('"id": "N05_ticket"')) + 1;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position } });
    studio.view.focus();
  }, choiceAt);
  await page.keyboard.type("再");
  await page.waitForFunction((f, t) => document.querySelector(f)?.value === t, { timeout: 5000 }, field(["choices", 0, "text"]), "再" + choiceText);

  // Undo from a field takes back the text's edit and the fields' edits, in order, to the
  // night as it was; redo brings the last one back.
  await page.focus(field(["speaker"]));
  for (let step = 0; step < 40 && (await text()) !== original; step++) await chord(page, ["Control", "z"]);
  assert.equal(await text(), original, "undo in the inspector returns the night to its text byte for byte");
  await page.waitForFunction((f, s) => document.querySelector(f)?.value === s, { timeout: 5000 }, field(["speaker"]), ticket.speaker);
  assert.equal(await page.$eval(field(["choices", 0, "text"]), (input) => input.value), choiceText, "the fields follow the undo");
  await chord(page, ["Control", "Shift", "z"]);
  await page.waitForFunction((p) => JSON.parse(studio.files.get(p)).nodes.find((n) => n.id === "N05_ticket").speaker.startsWith("店"), { timeout: 5000 }, path);
  await chord(page, ["Control", "z"]);
  await page.waitForFunction((p, t) => studio.files.get(p) === t, { timeout: 5000 }, path, original);
}
