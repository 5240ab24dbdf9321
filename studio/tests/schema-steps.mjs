// The schema's keys in the browser, on night 5 open in the editor: a key typed inside a node
// is completed from the node's keys (not the ones it has), a misspelt key is flagged at its
// line as it is typed, and the fix clears it. The night is left as it was found.
import assert from "node:assert/strict";

export async function schemaSteps(page, original, shot) {
  const path = "assets/narrative/night5.json";
  const keyWarnings = () => page.evaluate(() => studio.diagnostics().filter((d) => d.severity === "warning" && /不是节点的键/.test(d.message)));
  // A new line after the id of N05_ticket.
  const idLine = original.indexOf('"id": "N05_ticket",') + '"id": "N05_ticket",'.length;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true });
    studio.view.focus();
  }, idLine);
  await page.keyboard.press("Enter");
  await page.keyboard.type('"po');
  await page.waitForFunction(() => [...document.querySelectorAll(".cm-tooltip-autocomplete li")].some((li) => li.textContent.startsWith("portrait")), { timeout: 5000 });
  const offered = await page.$$eval(".cm-tooltip-autocomplete li", (items) => items.map((li) => li.textContent));
  assert.ok(offered.every((label) => !/^(id|speaker|text)/.test(label)), `the node's own keys are not offered again (${offered})`);
  await shot("03f-key-completion");
  // Asked again explicitly: the screenshot may have taken the list away.
  await page.keyboard.down("Control");
  await page.keyboard.press("Space");
  await page.keyboard.up("Control");
  await page.waitForFunction(() => document.querySelector(".cm-tooltip-autocomplete li[aria-selected]")?.textContent.startsWith("portrait"), { timeout: 5000 });
  await new Promise((resolve) => setTimeout(resolve, 200)); // a list just opened takes no Enter for a moment
  await page.keyboard.press("Enter");
  await page.keyboard.type("lin_qing");
  await page.waitForFunction((p) => /"id": "N05_ticket",\n\s*"portrait": "lin_qing"\n/.test(studio.files.get(p)), { timeout: 5000 }, path);
  // Completion inserts no comma: the author types it, as in the rest of the text.
  await page.keyboard.press("End");
  await page.keyboard.type(",");
  const completed = await page.evaluate((p) => studio.files.get(p), path);
  assert.equal(JSON.parse(completed).nodes.find((n) => n.id === "N05_ticket").portrait, "lin_qing", "the key came with its quotes and an empty string to type into");
  assert.deepEqual(await keyWarnings(), []);

  // A misspelt key: flagged at its line while typing, gone when fixed.
  await page.keyboard.press("Enter");
  await page.keyboard.type('"speeker": "店长",');
  await page.waitForFunction(() => studio.diagnostics().some((d) => /「speeker」不是节点的键/.test(d.message)), { timeout: 5000 });
  const flagged = await keyWarnings();
  const line = await page.evaluate(() => studio.view.state.doc.lineAt(studio.view.state.selection.main.head).number);
  assert.deepEqual(flagged.map((d) => d.line), [line], "the unknown key is flagged at its own line");
  assert.match(flagged[0].message, /speaker/, "the message names the keys a node has");
  assert.ok(await page.$(".cm-gutter-lint .cm-lint-marker-warning"), "the gutter marks it");
  await shot("03g-unknown-key");
  for (let i = 0; i < '"speeker": "店长",'.length; i++) await page.keyboard.press("Backspace");
  await page.waitForFunction(() => !studio.diagnostics().some((d) => /不是节点的键/.test(d.message)), { timeout: 5000 });

  await page.evaluate((text) => {
    studio.view.dispatch({ changes: { from: 0, to: studio.view.state.doc.length, insert: text } });
  }, original);
  await page.waitForFunction((p, t) => studio.files.get(p) === t, { timeout: 5000 }, path, original);
}
