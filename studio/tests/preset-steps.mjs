// The preview's starting state in the browser, on night 5 open in the editor: each clerk
// fills the state from the witness paths' states at the node under the cursor, by its
// rule, and the fields edit that state.
import assert from "node:assert/strict";

export async function presetSteps(page, original, shot) {
  const into = original.indexOf('"id": "N05_ticket"') + 8;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true });
    studio.view.focus();
  }, into);
  await page.waitForFunction(() => studio.explore !== null && document.querySelector("#inspector h3 code")?.textContent === "N05_ticket", { timeout: 60000 });
  const take = async (kind) => {
    await page.evaluate(() => (studio.preset = null));
    await page.click(`#preset button[data-preset="${kind}"]`);
    await page.waitForFunction((k) => studio.preset?.kind === k, { timeout: 30000 }, kind);
    return page.evaluate(() => ({ ...studio.preset, shown: Object.fromEntries([...document.querySelectorAll("#preset [data-field]")].map((f) => [f.dataset.field, f.value])) }));
  };
  const careful = await take("careful");
  const reckless = await take("reckless");
  for (const preset of [careful, reckless]) {
    assert.equal(preset.state.currentNight, 5);
    assert.equal(preset.state.currentNodeId, "N05_ticket", "the state stands at the node under the cursor");
    assert.ok(preset.count > 1, `more than one witness path passes N05_ticket (${preset.count})`);
    assert.equal(preset.missed, 0);
    assert.deepEqual([preset.shown.sanity, preset.shown.money, preset.shown.unlockedClues], [String(preset.state.sanity), String(preset.state.money), preset.state.unlockedClues.join("\n")], "the fields show the state");
  }
  assert.ok(careful.state.sanity > reckless.state.sanity, `the careful clerk has more 精神 (${careful.state.sanity} > ${reckless.state.sanity})`);
  assert.ok(careful.state.unlockedClues.length >= reckless.state.unlockedClues.length || careful.state.sanity > reckless.state.sanity);

  // The fields edit the state; a field that cannot be read is marked and changes nothing.
  // Once edited, the status line no longer calls the state the clerk's, and typing goes on
  // in the field (the line changes, the fields are not drawn again).
  const status = () => page.$eval("#preset .preset-status", (line) => line.textContent);
  assert.match(await status(), /^莽撞的店员：第5夜 N05_ticket，\d+ 条见证路径/, "the line names the clerk the state is from");
  await page.click('#preset [data-field="sanity"]', { clickCount: 3 });
  await page.keyboard.type("12");
  await page.waitForFunction(() => studio.preset.state.sanity === 12 && studio.preset.edited, { timeout: 5000 });
  const edited = await status();
  assert.match(edited, /已手动修改/, `the line says the state was edited (${edited})`);
  assert.match(edited, /不再是莽撞的店员的预设/);
  assert.ok(!edited.startsWith("莽撞的店员："), "nor presents it as the clerk's");
  assert.deepEqual(await page.evaluate(() => [document.activeElement?.dataset.field, document.activeElement?.value]), ["sanity", "12"], "the field keeps the focus and the text typed");
  await page.click('#preset [data-field="relations"]');
  await page.keyboard.type("\nlin_qing 很好");
  await page.waitForSelector('#preset [data-field="relations"].invalid', { timeout: 5000 });
  assert.deepEqual(await page.evaluate(() => studio.preset.state.relations), reckless.state.relations, "an unreadable relation line leaves the relations as they were");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  await page.keyboard.type("30");
  await page.waitForFunction(() => studio.preset.state.relations.some((r) => r.guestId === "lin_qing" && r.value === 30), { timeout: 5000 });
  await page.$eval("#inspector-column", (column) => (column.scrollTop = column.scrollHeight));
  await shot("03h-preset");
}
