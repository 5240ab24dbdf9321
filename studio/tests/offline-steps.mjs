// The preview offline. In the studio's tab: once the game's worker (scope game/) has kept the
// game, a preview online lays night 5's pictures out under that worker; offline, night 5
// plays from a node with those pictures from the kept copy, and night 1, whose pictures and
// voices were never fetched, still reads its line. In a fresh profile that never opened the
// preview, playing offline says why it cannot, rather than leaving the frame on an error.
import assert from "node:assert/strict";

const night = (number) => `assets/narrative/night${number}.json`;

// The node's id under the cursor in its night's tab, then 从这里试玩; the preview's frame.
export async function playAt(page, file, id) {
  await page.$eval(`#tabs .tab[data-path="${file}"]`, (tab) => tab.click());
  await page.waitForFunction((path) => studio.active === path, { timeout: 10000 }, file);
  await page.evaluate((node) => {
    const at = studio.view.state.doc.toString().indexOf(`"id": "${node}"`) + 8;
    studio.view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
    studio.view.focus();
  }, id);
  await page.click("#play");
  return (await page.$("#preview-frame")).contentFrame();
}

const reads = (game, text) => game.waitForFunction((line) => document.getElementById("live")?.textContent.includes(line), { timeout: 60000 }, text);

// Online, in the tab that opened the preview before: the game's worker is in place and
// keeps the pictures a preview fetches. Returns what the offline part compares with.
export async function beforeOffline(page, texts) {
  await page.waitForFunction(async () => {
    const scope = new URL("game/", location.href).href;
    const registration = await navigator.serviceWorker.getRegistration(scope);
    return Boolean(registration?.active && registration.scope === scope);
  }, { timeout: 60000 });
  const game = await playAt(page, night(5), "N05_ticket");
  await reads(game, texts.ticket);
  await game.waitForFunction(() => window.quietwickTest?.artArrived.length > 0, { timeout: 30000 });
  const online = await game.evaluate(() => ({ controller: navigator.serviceWorker.controller?.scriptURL ?? "", art: window.quietwickTest.artArrived }));
  assert.match(online.controller, /\/game\/sw\.js$/, "the game's own worker controls the preview's frame");
  await page.click("#preview-close");
  return online.art;
}

export async function offlineSteps(page, texts, art, shot) {
  const game = await playAt(page, night(5), "N05_ticket");
  await reads(game, texts.ticket);
  await game.waitForFunction((wanted) => wanted.every((url) => window.quietwickTest?.artArrived.includes(url)), { timeout: 30000 }, art);
  await page.waitForFunction(() => studio.previewState?.currentNodeId === "N05_ticket", { timeout: 30000 });
  await shot("07b-offline-preview");
  await page.click("#preview-close");

  const unseen = await playAt(page, night(1), texts.night1.id);
  await reads(unseen, texts.night1.text);
  await page.waitForFunction((id) => studio.previewState?.currentNodeId === id, { timeout: 30000 }, texts.night1.id);
  const arrived = await unseen.evaluate(() => window.quietwickTest.artArrived);
  assert.ok(arrived.every((url) => art.includes(url)), `offline, only pictures kept before arrive (${arrived})`);
  await page.click("#preview-close");
}

export async function neverOpenedSteps(browser, url, shot) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.studio?.ready, { timeout: 30000 });
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.click("#welcome-shipped");
    await page.waitForFunction(() => document.querySelectorAll("#tabs .tab").length === 9, { timeout: 30000 });
    await page.setOfflineMode(true);
    await playAt(page, night(1), "N01_night");
    await page.waitForSelector("#preview-state .note", { timeout: 10000 });
    const shown = await page.evaluate(() => ({ note: document.querySelector("#preview-state .note").textContent, frame: document.querySelector("#preview-frame").src }));
    assert.match(shown.note, /联网时打开一次预览/, "the pane says why the game cannot play");
    assert.equal(shown.frame, "about:blank", "and leaves the frame empty");
    await shot(page, "07c-offline-never-opened");
  } finally {
    await context.close();
  }
}
