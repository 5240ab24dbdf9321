// The web build in a real browser: Debian's Chromium, headless, as a phone (390 x 844 CSS
// pixels at a device pixel ratio of 3, touch). It serves build/web/site on a free local
// port and plays: the first frame, the one-time tutorial, a new night, a choice by touch,
// a reload that continues from IndexedDB, the screen reader's live region, a reload with
// the network cut, through the service worker, and a first visit whose night waits for the
// story package. Prints one line per check and then
// "N passed, N failed"; exits 1 when any failed.
//
// Usage: node web/tests/smoke.mjs [--screenshots DIR]   (screenshots of the menu and a night)
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Phone, StepMs, UserAgent, actions, expect, tap, waitForAction } from "./game-page.mjs";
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
const nights = [1, 2, 3, 4, 5].map((n) =>
  JSON.parse(fs.readFileSync(path.join(root, "assets", "narrative", `night${n}.json`), "utf8")));
const nodesById = new Map(nights.flatMap((night) => night.nodes.map((node) => [node.id, node])));

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push(true);
    console.log(`ok - ${name}`);
  } catch (error) {
    results.push(false);
    console.log(`not ok - ${name}: ${error && error.message ? error.message : error}`);
  }
}

function liveText(page) {
  return page.evaluate(() => document.getElementById("live").textContent);
}
async function waitForLiveChange(page, before) {
  await page.waitForFunction((old) => {
    const text = document.getElementById("live").textContent;
    return text !== "" && text !== old;
  }, { timeout: StepMs }, before);
  return liveText(page);
}
// What the live region says for a node: its speaker, then its text.
function lineOf(node) {
  return `${node.speaker && node.speaker.trim() ? node.speaker : "夜班记录"}：${node.text.replace(/<\/?(size|color)(=[^>]*)?>/gi, "")}`;
}
function nodeOfLine(line) {
  return [...nodesById.values()].find((node) => lineOf(node) === line);
}
async function load(page) {
  await page.waitForFunction(() => window.quietwickTest?.firstFrameMs > 0, { timeout: StepMs });
}
// How much of a canvas band (fractions of its height) differs from its first pixel: blank
// bands are 0, drawn text and panels are not.
function bandInk(page, top, bottom) {
  return page.evaluate((top, bottom) => {
    const canvas = document.getElementById("canvas");
    const context = canvas.getContext("2d");
    const y = Math.floor(canvas.height * top);
    const data = context.getImageData(0, y, canvas.width, Math.max(1, Math.floor(canvas.height * bottom) - y)).data;
    let differing = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - data[0]) + Math.abs(data[i + 1] - data[1]) + Math.abs(data[i + 2] - data[2]) > 48) differing++;
    }
    return differing / (data.length / 4);
  }, top, bottom);
}

const { server, url } = await startServer(site);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-chromium-"));
const args = [
  "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
  // The first tap starts the sound, as on a phone; nothing here plays it aloud.
  "--autoplay-policy=user-gesture-required", "--mute-audio",
];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // Chromium refuses root otherwise
const browser = await puppeteer.launch({
  executablePath: process.env.QUIETWICK_CHROMIUM || "/usr/bin/chromium",
  ignoreDefaultArgs: true,
  args: [...args, "--remote-debugging-pipe", "about:blank"],
  pipe: true,
  protocolTimeout: 120000,
});
let page;
try {
  page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.emulate({ viewport: Phone, userAgent: UserAgent });

  await check("first frame on a portrait canvas in device pixels, nothing to scroll", async () => {
    await page.goto(url);
    await load(page);
    const shape = await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      const box = canvas.getBoundingClientRect();
      return {
        width: canvas.width, height: canvas.height, css: { width: box.width, height: box.height },
        scroll: document.scrollingElement.scrollHeight - innerHeight,
        loading: getComputedStyle(document.getElementById("loading")).opacity,
      };
    });
    expect(shape.width === 1170 && shape.height === 2532, `canvas is ${shape.width} x ${shape.height}`);
    expect(shape.css.width === 390 && shape.css.height === 844, `canvas shows at ${shape.css.width} x ${shape.css.height}`);
    expect(shape.scroll <= 0, `the page scrolls by ${shape.scroll}`);
    await page.waitForFunction(() => getComputedStyle(document.getElementById("loading")).opacity === "0", { timeout: StepMs });
    expect(problems.length === 0, `page errors: ${problems.join("; ")}`);
  });

  await check("the address bar's icon is served where browsers look for it", async () => {
    const response = await page.evaluate(async () => {
      const answer = await fetch("/favicon.ico");
      return { status: answer.status, type: answer.headers.get("content-type") };
    });
    expect(response.status === 200 && response.type === "image/x-icon", `favicon.ico: ${JSON.stringify(response)}`);
  });

  await check("the tutorial comes first and a tap closes it", async () => {
    const start = await waitForAction(page, (a) => a.text === "开始值班", "开始值班");
    expect(await bandInk(page, 0.15, 0.2) > 0.05, "the tutorial's panel is not drawn");
    await tap(page, start);
    await waitForAction(page, (a) => a.text === "新的夜班", "新的夜班");
    await page.screenshot({ path: path.join(screenshots, "menu.png") });
    expect(await bandInk(page, 0.1, 0.17) > 0.02, "the menu's title is not drawn");
    expect(await bandInk(page, 0.95, 0.99) > 0.005, "the menu does not reach the bottom of a tall screen");
  });

  let shown = "";
  await check("a new night starts and the live region reads its first line whole", async () => {
    await tap(page, await waitForAction(page, (a) => a.text === "新的夜班", "新的夜班"));
    shown = await waitForLiveChange(page, "");
    expect(shown === lineOf(nodesById.get(nights[0].startNodeId)), `live region: ${shown}`);
  });

  await check("sound starts after the first tap and the night's voices arrive", async () => {
    await page.waitForFunction(() => quietwickTest.audioPeak > 0 && quietwickTest.voicesArrived > 0, { timeout: StepMs });
  });

  await check("the night's scene pictures arrive with it, once, and none of a later night", async () => {
    await page.waitForFunction(() => quietwickTest.artArrived.some((url) => /art\/night1\./.test(url)),
                               { timeout: StepMs });
    const arrived = await page.evaluate(() => quietwickTest.artArrived);
    expect(arrived.length === new Set(arrived).size, `an art package came twice: ${arrived.join(", ")}`);
    expect(!arrived.some((url) => /night[2-5]\./.test(url)), `a later night's pictures came: ${arrived.join(", ")}`);
  });

  await check("the title's sound came with the menu, the night's ambience and music with the night", async () => {
    await page.waitForFunction(
      () => ["title", "common", "night1"].every((name) => quietwickTest.soundsArrived.some((url) => url.includes(`sound/${name}.`))),
      { timeout: StepMs }
    );
    const arrived = await page.evaluate(() => quietwickTest.soundsArrived);
    expect(arrived.length === new Set(arrived).size, `a sound package came twice: ${arrived.join(", ")}`);
    expect(!arrived.some((url) => /night[2-5]\./.test(url)), `a later night's music came with the first: ${arrived.join(", ")}`);
  });

  await check("a choice by touch moves the story on and is saved", async () => {
    // Tap on (each tap first completes the line, then goes on) until the night offers a choice.
    let choice;
    for (let turns = 0; turns < 80 && !choice; turns++) {
      const offered = await actions(page);
      choice = offered.find((a) => a.name.startsWith("Choice_"));
      const next = offered.find((a) => a.name === "ContinueButton");
      if (!choice && next) await tap(page, next);
      else if (!choice) await new Promise((resolve) => setTimeout(resolve, 200));
    }
    expect(choice, `no choice offered; offered: ${(await actions(page)).map((a) => a.text).join(" | ")}`);
    shown = await liveText(page);
    // A tap off the controls finishes a line still appearing (a choice node waits for its
    // choice); past the moment that drops a double tap's second half, the choice takes its tap.
    await page.touchscreen.tap(Phone.width / 2, Phone.height * 0.3);
    await new Promise((resolve) => setTimeout(resolve, 500));
    await tap(page, choice);
    shown = await waitForLiveChange(page, shown);
    const node = nodeOfLine(shown);
    expect(node, `the line after the choice is no node's: ${shown}`);
    const saved = await page.waitForFunction(async (id) => {
      const copy = await new Promise((resolve) => {
        const request = indexedDB.open("quietwick");
        request.onsuccess = () => {
          const get = request.result.transaction("folders").objectStore("folders").get("/data");
          get.onsuccess = () => resolve(get.result);
        };
      });
      const file = copy && copy.files.find((f) => f.path === "SaveData/save.json");
      return file && JSON.parse(new TextDecoder().decode(file.data)).currentNodeId === id;
    }, { timeout: StepMs }, node.id);
    expect(saved, "the store does not hold the node shown");
    // One more tap shows the line in full (it does not go on), for the picture.
    await tap(page, await waitForAction(page, (a) => a.name === "ContinueButton", "continue"));
    await page.screenshot({ path: path.join(screenshots, "night.png") });
    expect(await bandInk(page, 0.6, 0.9) > 0.02, "the night's dialogue is not drawn");
  });

  await check("a reload continues from IndexedDB at the same line", async () => {
    const before = shown;
    await page.reload();
    await load(page);
    await tap(page, await waitForAction(page, (a) => a.text === "继续游戏", "继续游戏"));
    shown = await waitForLiveChange(page, "");
    expect(shown === before, `continued at "${shown}", left at "${before}"`);
  });

  await check("a hidden tab saves at once (it gets no more frames)", async () => {
    const commits = await page.evaluate(() => quietwickTest.mirror.commits);
    const setHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    try {
      await page.waitForFunction((done) => quietwickTest.mirror.commits > done, { timeout: StepMs }, commits);
    } finally {
      await setHidden(false);
    }
  });

  await check("offline, a reload plays from the service worker", async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: StepMs });
    await page.setOfflineMode(true);
    try {
      await page.reload();
      await load(page);
      await tap(page, await waitForAction(page, (a) => a.text === "继续游戏", "继续游戏"));
      const line = await waitForLiveChange(page, "");
      expect(line === shown, `offline, continued at "${line}"`);
      await page.waitForFunction(() => quietwickTest.voicesArrived > 0, { timeout: StepMs });
    } finally {
      await page.setOfflineMode(false);
    }
  });

  await check("a night waits for the story package, which comes after the menu", async () => {
    // A first visit in a fresh profile, with the nights and portraits held on the wire.
    const context = await browser.createBrowserContext();
    try {
      const fresh = await context.newPage();
      await fresh.emulate({ viewport: Phone, userAgent: UserAgent });
      await fresh.setRequestInterception(true);
      let held = null;
      fresh.on("request", (request) => {
        if (new URL(request.url()).pathname.endsWith("/quietwick-story.data")) held = request;
        else request.continue();
      });
      await fresh.goto(url);
      await load(fresh);
      await tap(fresh, await waitForAction(fresh, (a) => a.text === "开始值班", "开始值班"));
      await tap(fresh, await waitForAction(fresh, (a) => a.text === "新的夜班", "新的夜班"));
      const deadline = Date.now() + StepMs;
      while (!held && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
      expect(held !== null, "the story package was never asked for");
      await new Promise((resolve) => setTimeout(resolve, 1500));
      expect(await liveText(fresh) === "", `a line was read without the story: ${await liveText(fresh)}`);
      expect((await actions(fresh)).some((a) => a.text === "新的夜班"), "the menu went away without the story");
      const note = () => fresh.evaluate(() => {
        const wait = document.getElementById("story-wait");
        return wait && !wait.hidden ? wait.textContent : "";
      });
      expect(await note() === "正在载入剧情…", `no word that the night is coming: "${await note()}"`);
      await held.continue();
      const line = await waitForLiveChange(fresh, "");
      expect(line === lineOf(nodesById.get(nights[0].startNodeId)), `once the story came: ${line}`);
      expect(await note() === "", "the note stays after the story came");
    } finally {
      await context.close();
    }
  });
  // What a screen reader finds, read from Chromium's own accessibility tree: every control a
  // touch player can use on each screen, named, at two phone sizes.
  const SmallPhone = { width: 360, height: 800, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  for (const size of [Phone, SmallPhone]) {
    await check(`a screen reader reaches every control on every screen at ${size.width} x ${size.height}`, async () => {
      const context = await browser.createBrowserContext();
      try {
        const fresh = await context.newPage();
        await fresh.emulate({ viewport: size, userAgent: UserAgent });
        await fresh.goto(url);
        await load(fresh);
        const controls = async () => {
          const tree = await fresh.accessibility.snapshot({ interestingOnly: true });
          const found = [];
          (function walk(node) {
            if (!node) return;
            if (node.role === "button" || node.role === "slider") found.push(`${node.role}:${node.name}`);
            (node.children || []).forEach(walk);
          })(tree);
          return found;
        };
        // Waits until the tree offers each of the controls (and none of the absent ones).
        const screen = async (what, present, absent = []) => {
          const deadline = Date.now() + StepMs;
          let found = [];
          for (;;) {
            found = await controls();
            const missing = present.filter((name) => !found.includes(name));
            const extra = absent.filter((name) => found.includes(name));
            if (missing.length === 0 && extra.length === 0) return;
            if (Date.now() > deadline) {
              throw new Error(`${what}: missing ${missing.join(", ") || "none"}, not expected ${extra.join(", ") || "none"}; the tree has ${found.join(", ")}`);
            }
            await new Promise((resolve) => setTimeout(resolve, 150));
          }
        };
        const press = async (text) => tap(fresh, await waitForAction(fresh, (a) => a.text === text, text));
        const back = async () => {
          await fresh.keyboard.press("Escape");
          await new Promise((resolve) => setTimeout(resolve, 300));
        };
        await screen("the tutorial", ["button:开始值班"]);
        await press("开始值班");
        // 继续游戏 with no save yet is there, and said to be unavailable.
        await screen("the menu", ["button:继续游戏", "button:新的夜班", "button:顾客档案", "button:设置", "button:隐私与政策"]);
        await press("设置");
        await screen("the settings", [
          "slider:主音量", "slider:环境音量", "slider:音效与语音", "button:文字/语音速度：标准", "button:震动：开",
          "button:正文字号：标准", "button:减少动效：关", "button:自动播放：关", "button:快进已读：关",
          "button:自动播放时等待语音：开", "button:完成"]);
        await press("完成");
        await press("顾客档案");
        await screen("the archive", ["button:顾客", "button:线索", "button:结局", "button:返回"]);
        await back();
        await press("新的夜班");
        await waitForLiveChange(fresh, "");
        await screen("a night", ["button:历史", "button:暂停", "button:自动", "button:继续 ›"]);
        await fresh.waitForFunction(() => quietwickTest.voicesArrived > 0, { timeout: StepMs });
        await press("暂停");
        await screen("the pause menu", ["button:继续值班", "button:历史", "button:设置", "button:返回主菜单"],
          ["button:退出游戏"]);
        await press("历史");
        await screen("the history", ["button:返回"]);
        // The night's voices came with the night: its first line is a row that replays it.
        const firstLine = `button:${lineOf(nodesById.get(nights[0].startNodeId)).replace("：", " ")}`;
        await screen("the history's rows", [firstLine]);
        await back();
        await back();
        await screen("the night again", ["button:历史", "button:暂停"]);
      } finally {
        await context.close();
      }
    });
  }

  await check("a screen reader reaches the chapters of a finished game", async () => {
    // A fresh visit whose stored folder holds a save of a finished game.
    const context = await browser.createBrowserContext();
    try {
      const fresh = await context.newPage();
      await fresh.emulate({ viewport: SmallPhone, userAgent: UserAgent });
      await fresh.goto(url);
      await load(fresh);
      await fresh.evaluate(async () => {
        const save = JSON.stringify({ schemaVersion: 1, currentNight: 5, flags: ["game_complete"] });
        const copy = { version: 1, directories: ["SaveData"], files: [{ path: "SaveData/save.json", data: new TextEncoder().encode(save) }] };
        await new Promise((resolve, reject) => {
          const request = indexedDB.open("quietwick");
          request.onsuccess = () => {
            const transaction = request.result.transaction("folders", "readwrite");
            transaction.objectStore("folders").put(copy, "/data");
            transaction.oncomplete = resolve;
            transaction.onerror = () => reject(transaction.error);
          };
        });
      });
      await fresh.reload();
      await load(fresh);
      await tap(fresh, await waitForAction(fresh, (a) => a.text === "开始值班", "开始值班"));
      await tap(fresh, await waitForAction(fresh, (a) => a.text === "章节选择", "章节选择"));
      const titles = nights.map((_, i) => `button:第 ${i + 1} 夜：`);
      const deadline = Date.now() + StepMs;
      for (;;) {
        const tree = await fresh.accessibility.snapshot({ interestingOnly: true });
        const found = [];
        (function walk(node) {
          if (!node) return;
          if (node.role === "button") found.push(`button:${node.name}`);
          (node.children || []).forEach(walk);
        })(tree);
        const missing = titles.filter((title) => !found.some((name) => name.startsWith(title)));
        if (missing.length === 0 && found.includes("button:返回")) break;
        if (Date.now() > deadline) throw new Error(`chapters missing ${missing.join(", ")}; the tree has ${found.join(", ")}`);
        await new Promise((resolve) => setTimeout(resolve, 150));
      }
    } finally {
      await context.close();
    }
  });
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}

const passed = results.filter(Boolean).length;
console.log(`screenshots in ${screenshots}`);
console.log(`${passed} passed, ${results.length - passed} failed`);
process.exit(passed === results.length ? 0 : 1);
