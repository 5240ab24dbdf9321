// Play from a node in the browser, on night 5 open in the editor: the game (its web build,
// in the preview's phone-sized frame) starts at the node under the cursor from the careful
// clerk's state, its live region reads the node's line, a tap on a choice moves it on and
// the state shown changes with it; an edit starts it again at the same node.
import assert from "node:assert/strict";

export async function previewSteps(page, original, shot) {
  const ticket = JSON.parse(original).nodes.find((node) => node.id === "N05_ticket");
  const into = original.indexOf('"id": "N05_ticket"') + 8;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true });
    studio.view.focus();
  }, into);
  await page.waitForFunction(() => studio.explore !== null && document.querySelector("#inspector h3 code")?.textContent === "N05_ticket", { timeout: 60000 });
  await page.click('#preset button[data-preset="careful"]');
  await page.waitForFunction(() => studio.preset?.kind === "careful" && studio.preset.node === "N05_ticket", { timeout: 30000 });
  const preset = await page.evaluate(() => studio.preset.state);
  // The player's tab lock, held here as a game in another tab holds it: the preview keeps
  // its folder in memory, and neither waits for the lock nor takes it.
  await page.evaluate(() => new Promise((held) => {
    navigator.locks.request("quietwick:/data", () => new Promise((release) => {
      window.releaseTabLock = release;
      held();
    }));
  }));
  await page.click("#play");
  assert.equal(await page.$eval("#preview-title", (title) => title.textContent), "第5夜 N05_ticket · 谨慎的店员", "the clerk's state, taken again, is no longer marked edited");
  const frame = async () => (await page.$("#preview-frame")).contentFrame();
  const game = await frame();
  // The game's live region reads the saved line: the node's speaker and text.
  await game.waitForFunction((text) => document.getElementById("live")?.textContent.includes(text), { timeout: 60000 }, ticket.text);
  await page.waitForFunction(() => studio.previewState?.currentNodeId === "N05_ticket", { timeout: 30000 });
  const started = await page.evaluate(() => studio.previewState);
  assert.equal(started.sanity, preset.sanity, "the game plays from the clerk's state");
  assert.deepEqual(started.unlockedClues, preset.unlockedClues);
  const stores = await page.evaluate(async () => (await indexedDB.databases()).map((database) => database.name));
  assert.ok(!stores.includes("quietwick"), `the preview opened no game store in the browser (${stores})`);
  const frameBox = await page.$eval("#preview-frame", (element) => { const r = element.getBoundingClientRect(); return { width: r.width, height: r.height }; });
  assert.ok(Math.abs(frameBox.width / frameBox.height - 390 / 844) < 0.01, `the phone keeps 390 × 844 (${frameBox.width} × ${frameBox.height})`);
  await shot("08-preview-at-node");
  // The game's worker, registered by this first preview, keeps the pictures it laid out.
  await game.waitForFunction(() => window.quietwickTest.artArrived.length > 0, { timeout: 30000 });
  const art = await game.evaluate(() => window.quietwickTest.artArrived.map((url) => new URL(url, location.href).href));
  await page.waitForFunction(async (urls) => {
    const kept = (await (await caches.open("quietwick-voices")).keys()).map((request) => request.url);
    return urls.every((url) => kept.includes(url));
  }, { timeout: 30000 }, art);

  // A tap on a choice the state offers: the state shown moves on with the game.
  const texts = ticket.choices.map((choice) => choice.text);
  await game.waitForFunction((list) => [...document.querySelectorAll("#actions button")].some((b) => list.includes(b.textContent)), { timeout: 30000 }, texts);
  const offered = await game.evaluate((list) => [...document.querySelectorAll("#actions button")].map((b) => b.textContent).filter((text) => list.includes(text)), texts);
  const choice = ticket.choices.find((each) => each.text === offered[0]);
  const press = () => game.evaluate((text) => [...document.querySelectorAll("#actions button")].find((b) => b.textContent === text)?.click(), choice.text);
  await press();
  // A press while the line still types only finishes the line, as a tap does: press again.
  for (let tries = 0; tries < 10 && !(await page.evaluate((next) => studio.previewState?.currentNodeId === next, choice.next)); tries++) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    if (await page.evaluate((next) => studio.previewState?.currentNodeId !== next, choice.next)) await press();
  }
  await page.waitForFunction((next) => studio.previewState?.currentNodeId === next, { timeout: 30000 }, choice.next);
  const moved = await page.evaluate(() => ({ state: studio.previewState, shown: document.querySelector('#preview-state [data-state="节点"]').textContent, changed: document.querySelector('#preview-state [data-state="节点"]').className }));
  assert.equal(moved.shown, choice.next, "the pane shows the node the game moved to");
  assert.equal(moved.changed, "changed", "and marks what changed");
  for (const effect of choice.effects ?? []) if (effect.operation === "unlock" && effect.target.startsWith("flag:")) assert.ok(moved.state.flags.includes(effect.target.slice(5)), `the choice's ${effect.target} is in the state`);
  await shot("08b-preview-moved-on");

  // An edit of the node's text: the preview starts again at the same node and reads it.
  const textAt = original.indexOf(JSON.stringify(ticket.text), into) + 1;
  await page.evaluate((position) => studio.view.dispatch({ changes: { from: position, insert: "雨停了。" } }), textAt);
  await page.waitForFunction(() => studio.previewState === null, { timeout: 30000 });
  await (await frame()).waitForFunction(() => document.getElementById("live")?.textContent.includes("雨停了。"), { timeout: 60000 });
  await page.waitForFunction(() => studio.previewState?.currentNodeId === "N05_ticket", { timeout: 30000 });
  assert.equal(await (await frame()).evaluate(() => window.quietwickTest.otherTab), false, "the preview started beside the held lock");
  await page.evaluate(() => window.releaseTabLock());
  await new Promise((resolve) => setTimeout(resolve, 500));
  const locks = await page.evaluate(async () => {
    const { held, pending } = await navigator.locks.query();
    return [...held, ...pending].map((lock) => lock.name);
  });
  assert.ok(!locks.includes("quietwick:/data"), `the playing preview did not take the lock once it was free (${locks})`);
  await page.evaluate((text) => studio.view.dispatch({ changes: { from: 0, to: studio.view.state.doc.length, insert: text } }), original);
  await page.click("#preview-close");
}
