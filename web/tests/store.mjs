// The browser's store under pressure, in headless Chromium as a phone: a second tab of the
// game, a store that cannot be opened at all, and an origin out of space (IndexedDB refusing every write with QuotaExceededError). What
// a player was shown as saved must be in the store, or the game must have said it is not.
// Prints one line per check and then "N passed, N failed"; exits 1 when any failed.
//
// Usage: node web/tests/store.mjs [--screenshots DIR]
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Phone, StepMs, UserAgent, actions, checks, expect, sleep, tap, waitForAction } from "./game-page.mjs";
import { startServer } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const require = createRequire(path.join(here, "..", "package.json"));
const puppeteer = require("puppeteer-core");

const screenshotArgument = process.argv.indexOf("--screenshots");
const screenshots = path.resolve(
  screenshotArgument > 0 ? process.argv[screenshotArgument + 1] : path.join(root, "build", "web", "smoke"));
fs.mkdirSync(screenshots, { recursive: true });
const site = path.join(root, "build", "web", "site");
const TapPauseMs = 400; // longer than the game's pause after a tap that finished a line
const NotSaved = "进度没能保存";
const nights = [1, 2, 3, 4, 5].map((n) =>
  JSON.parse(fs.readFileSync(path.join(root, "assets", "narrative", `night${n}.json`), "utf8")));
const nodes = nights.flatMap((night) => night.nodes);
const lineOf = (node) =>
  `${node.speaker && node.speaker.trim() ? node.speaker : "夜班记录"}：${node.text.replace(/<\/?(size|color)(=[^>]*)?>/gi, "")}`;
const nodeOfLine = (line) => nodes.find((node) => lineOf(node) === line);

const { check, finish } = checks();

// Everything the live region has said since the page loaded.
function listen(page) {
  return page.evaluateOnNewDocument(() => {
    window.quietwickHeard = [];
    document.addEventListener("DOMContentLoaded", () => {
      const live = document.getElementById("live");
      new MutationObserver(() => window.quietwickHeard.push(live.textContent)).observe(live, {
        childList: true, characterData: true, subtree: true,
      });
    });
  });
}
const heard = (page) => page.evaluate(() => window.quietwickHeard.slice());
const liveText = (page) => page.evaluate(() => document.getElementById("live").textContent);
async function load(page) {
  await page.waitForFunction(() => window.quietwickTest?.firstFrameMs > 0, { timeout: StepMs });
}
// The node of the save in the store, or null.
function storedNode(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open("quietwick");
    request.onsuccess = () => {
      const get = request.result.transaction("folders").objectStore("folders").get("/data");
      get.onsuccess = () => {
        const file = get.result && get.result.files.find((f) => f.path === "SaveData/save.json");
        request.result.close();
        resolve(file ? JSON.parse(new TextDecoder().decode(file.data)).currentNodeId : null);
      };
    };
    request.onerror = () => resolve(null);
  }));
}
// Taps on (a choice when one is offered, else continue: the first tap completes the line)
// until the next line shows.
async function step(page) {
  const before = await liveText(page);
  for (let tries = 0; tries < 8; tries++) {
    const offered = await actions(page);
    const target = offered.find((a) => a.name.startsWith("Choice_")) || offered.find((a) => a.name === "ContinueButton");
    if (target) await tap(page, target);
    await sleep(TapPauseMs);
    if ((await liveText(page)) !== before) return;
  }
}
// An origin out of space, as the browser reports it: every write to IndexedDB is refused
// with QuotaExceededError while window.quietwickFull is set. (Chromium's quota override
// through the DevTools protocol refuses new records but lets a record that exists already be
// replaced, even by a larger one, so it cannot fill the store for a game that rewrites one.)
function refusable(page) {
  return page.evaluateOnNewDocument(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      if (window.quietwickFull) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      return put.apply(this, args);
    };
  });
}
const fill = (page, full) => page.evaluate((full) => { window.quietwickFull = full; }, full);

async function open(context, url) {
  const page = await context.newPage();
  await page.emulate({ viewport: Phone, userAgent: UserAgent });
  await listen(page);
  await refusable(page);
  await page.goto(url);
  return page;
}
async function newNight(page) {
  await load(page);
  const first = await waitForAction(page, (a) => a.text === "开始值班" || a.text === "新的夜班", "the menu");
  if (first.text === "开始值班") await tap(page, first);
  await tap(page, await waitForAction(page, (a) => a.text === "新的夜班", "新的夜班"));
  await page.waitForFunction(() => document.getElementById("live").textContent !== "", { timeout: StepMs });
}
async function committed(page) {
  await page.waitForFunction(() => quietwickTest.mirror?.pending.length === 0,
                             { timeout: StepMs });
}

const { server, url } = await startServer(site);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-chromium-"));
const args = [
  "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--mute-audio",
];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({
  executablePath: process.env.QUIETWICK_CHROMIUM || "/usr/bin/chromium",
  ignoreDefaultArgs: true,
  args: [...args, "--remote-debugging-pipe", "about:blank"],
  pipe: true,
  protocolTimeout: 120000,
});
try {
  await check("a second tab says the game is open elsewhere and writes nothing", async () => {
    const context = await browser.createBrowserContext();
    try {
      const first = await open(context, url);
      await newNight(first);
      for (let i = 0; i < 3; i++) await step(first);
      await committed(first);
      const node = await storedNode(first);
      expect(node, "the first tab stored nothing");

      const second = await open(context, url);
      await second.waitForFunction(() => window.quietwickTest?.otherTab === true, { timeout: StepMs });
      const message = await second.evaluate(() => document.getElementById("loading-text").textContent);
      expect(message.includes("另一个标签页"), `the second tab says: ${message}`);
      const fits = await second.evaluate(() => {
        const box = document.getElementById("loading-text").getBoundingClientRect();
        return box.left >= 0 && box.right <= innerWidth && parseFloat(getComputedStyle(document.getElementById("loading-text")).fontSize) >= 12;
      });
      expect(fits, "the message does not fit the phone's width");
      await second.screenshot({ path: path.join(screenshots, "second-tab.png") });
      expect(await second.evaluate(() => !quietwickTest.mirror && !quietwickTest.firstFrameMs),
             "the second tab started the game");
      await sleep(1500);
      expect(await storedNode(first) === node, "the second tab changed the stored save");

      // The first tab plays on; then it closes and the second, reloaded, continues there.
      await first.bringToFront();
      await step(first);
      await committed(first);
      const last = await storedNode(first);
      const line = await liveText(first);
      await first.close();
      await second.bringToFront();
      await second.reload();
      await load(second);
      await tap(second, await waitForAction(second, (a) => a.text === "继续游戏", "继续游戏"));
      await second.waitForFunction((old) => document.getElementById("live").textContent === old, { timeout: StepMs }, line);
      expect(await storedNode(second) === last, "the stored save moved when the second tab took over");
    } finally {
      await context.close();
    }
  });

  await check("with the origin out of space, every step is stored or the game says it is not", async () => {
    const context = await browser.createBrowserContext();
    try {
      const page = await open(context, url);
      await newNight(page);
      await committed(page);
      await fill(page, true);
      let silent = 0;
      let lagging = 0;
      let steps = 0;
      for (; steps < 8; steps++) {
        const shownBefore = await liveText(page);
        await step(page);
        if ((await liveText(page)) === shownBefore) break;
        await committed(page);
        await sleep(400); // a quarter-second frame looks at the store's answer
        await committed(page);
        // The line on screen: the last one heard (the notice is heard in between).
        const shown = (await heard(page)).map(nodeOfLine).filter(Boolean).pop();
        expect(shown, "no line was heard");
        if ((await storedNode(page)) !== shown.id) {
          lagging++;
          if (!(await heard(page)).some((text) => text.startsWith(NotSaved))) silent++;
        }
      }
      expect(steps >= 2, `only ${steps} steps could be taken`);
      expect(await page.evaluate(() => quietwickTest.mirror.failures) > 0, "the full store refused nothing");
      expect(lagging > 0, "the store never lagged behind the screen");
      expect(silent === 0, `${silent} of ${lagging} steps missing from the store went unsaid`);
      console.log(`# out of space: ${steps} steps, ${lagging} not stored, ${silent} of them unsaid`);
      expect((await heard(page)).some((text) => text.startsWith(NotSaved)), "the player was never told");
      await page.screenshot({ path: path.join(screenshots, "store-full.png") });

      // Space again: the next save (here the one a hidden tab makes at once) is stored.
      await fill(page, false);
      const setHidden = (hidden) => page.evaluate((hidden) => {
        Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
        Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
      await setHidden(true);
      await setHidden(false);
      await committed(page);
      await sleep(600);
      await committed(page);
      expect(await page.evaluate(() => quietwickTest.mirror.error === null), "the store still refuses");
      const line = await liveText(page);
      await page.reload();
      await load(page);
      await tap(page, await waitForAction(page, (a) => a.text === "继续游戏", "继续游戏"));
      await page.waitForFunction(() => document.getElementById("live").textContent !== "", { timeout: StepMs });
      expect(await liveText(page) === line, `continued at "${await liveText(page)}", left at "${line}"`);
    } finally {
      await context.close();
    }
  });

  await check("a refused store is told on the page, and the game plays on", async () => {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.emulate({ viewport: Phone, userAgent: UserAgent });
      await listen(page);
      // As in a private window or under a policy: IndexedDB cannot be opened.
      await page.evaluateOnNewDocument(() => {
        IDBFactory.prototype.open = function () {
          const request = {};
          setTimeout(() => {
            request.error = new DOMException("The user denied permission to access the database.", "UnknownError");
            if (request.onerror) request.onerror();
          }, 0);
          return request;
        };
      });
      await page.goto(url);
      await newNight(page);
      const notice = await page.evaluate(() => {
        const element = document.getElementById("store-notice");
        const box = element.getBoundingClientRect();
        const button = element.querySelector("button").getBoundingClientRect();
        return { hidden: element.hidden, text: element.textContent, fits: box.left >= 0 && box.right <= innerWidth,
                 button: { width: button.width, height: button.height },
                 font: parseFloat(getComputedStyle(element).fontSize) };
      });
      expect(!notice.hidden && notice.text.includes("只保留到关闭页面为止"), `the page says: ${notice.hidden ? "nothing" : notice.text}`);
      expect(notice.fits && notice.font >= 12, "the notice does not fit the phone");
      expect(notice.button.width >= 44 && notice.button.height >= 44, `its button is ${notice.button.width} x ${notice.button.height}`);
      expect(notice.text.includes("“设置”里用“导出存档”"), "the notice does not say how to take the progress along");
      await page.screenshot({ path: path.join(screenshots, "store-refused.png") });
      await step(page);
      expect((await heard(page)).length > 1, "the night does not go on");
      // Where the notice points: the menu's settings offer the export.
      await tap(page, await waitForAction(page, (a) => a.text === "暂停", "暂停"));
      await tap(page, await waitForAction(page, (a) => a.text === "返回主菜单", "返回主菜单"));
      await tap(page, await waitForAction(page, (a) => a.text === "设置", "设置"));
      await waitForAction(page, (a) => a.text === "导出存档", "导出存档 in the settings");
    } finally {
      await context.close();
    }
  });

  await check("no page of another origin may frame the game", async () => {
    const response = await fetch(url);
    expect(response.headers.get("content-security-policy") === "frame-ancestors 'self'",
           `Content-Security-Policy: ${response.headers.get("content-security-policy")}`);
    expect(response.headers.get("x-frame-options") === "SAMEORIGIN", `X-Frame-Options: ${response.headers.get("x-frame-options")}`);
  });
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}

finish();
