// The explorer after an edit of night 5 in the browser: the answers of targets reached
// without night 5 are kept, the rest asked again (the status says how many were kept), and
// the answers are the ones a full run gave. Returns the milliseconds of the run after the edit.
import assert from "node:assert/strict";

// full: target → answer of a full run on the nights as shipped.
export async function incrementalSteps(page, original, full) {
  const path = "assets/narrative/night5.json";
  const answered = (p) => studio.explore?.texts.get(p) === studio.files.get(p);
  // The answers are the shipped nights' before the edit.
  await page.waitForFunction(answered, { timeout: 60000 }, path);  const textAt = original.indexOf('"text": "', original.indexOf('"id": "N05_ticket"')) + '"text": "'.length;
  await page.evaluate((position) => {
    studio.explore = null;
    studio.view.dispatch({ changes: { from: position, insert: "夜深了。" } });
  }, textAt);
  await page.waitForFunction(answered, { timeout: 60000 }, path);
  const after = await page.evaluate(() => ({ kept: studio.explore.kept, asked: studio.explore.asked, ms: studio.explore.ms, answers: Object.fromEntries(studio.explore.report.targets.map((t) => [t.target, t.answer])), status: document.querySelector("#explore-status").textContent }));
  const total = Object.keys(full).length;
  assert.ok(after.kept > 0 && after.asked > 0 && after.kept + after.asked === total, `kept ${after.kept} and asked ${after.asked} of ${total}`);
  assert.deepEqual(after.answers, full, "the answers are a full run's");
  assert.match(after.status, new RegExp(`重用 ${after.kept} 个答案`));
  await page.evaluate((text) => studio.view.dispatch({ changes: { from: 0, to: studio.view.state.doc.length, insert: text } }), original);
  await page.waitForFunction((p, t) => studio.files.get(p) === t, { timeout: 5000 }, path, original);
  return after.ms;
}
