// The save carried out of the browser and back, in headless Chromium as a phone: 导出存档
// downloads the save as a file, and 导入存档 brings a file in through the page's file picker
// (asking before it replaces the save). Both must open from the tap itself: a download or
// a picker started outside a user gesture is blocked. Prints one line per check and then
// "N passed, N failed"; exits 1 when any failed.
//
// Usage: node web/tests/exchange.mjs [--screenshots DIR]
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
const FileName = "quietwick-save.json";
const MaxImportBytes = 2 * (4 << 20); // an import's limit: twice a save's
const Question = "导入存档？";

const { check, finish } = checks();

// Everything the live region has said since the page loaded.
function listen(page) {
  return page.evaluateOnNewDocument(() => {
    window.quietwickHeard = [];
    document.addEventListener("DOMContentLoaded", () => {
      const live = document.getElementById("live");
      new MutationObserver(() => {
        if (live.textContent) window.quietwickHeard.push(live.textContent);
      }).observe(live, { childList: true, characterData: true, subtree: true });
    });
  });
}
// How many files the page has read (a file over the limit must be refused unread).
function countReads(page) {
  return page.evaluateOnNewDocument(() => {
    window.quietwickFilesRead = 0;
    const read = FileReader.prototype.readAsArrayBuffer;
    FileReader.prototype.readAsArrayBuffer = function (...args) {
      window.quietwickFilesRead++;
      return read.apply(this, args);
    };
    const bytes = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function (...args) {
      window.quietwickFilesRead++;
      return bytes.apply(this, args);
    };
  });
}
const filesRead = (page) => page.evaluate(() => window.quietwickFilesRead);
const heard = (page) => page.evaluate(() => window.quietwickHeard.slice());
// The first line heard after the first `since` lines that passes test.
async function waitToHear(page, test, what, since = 0) {
  const deadline = Date.now() + StepMs;
  for (;;) {
    const found = (await heard(page)).slice(since).find(test);
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`never heard ${what}; heard: ${(await heard(page)).join(" | ")}`);
    await sleep(100);
  }
}
const liveText = (page) => page.evaluate(() => document.getElementById("live").textContent);
const load = (page) => page.waitForFunction(() => window.quietwickTest?.firstFrameMs > 0, { timeout: StepMs });
const committed = (page) =>
  page.waitForFunction(() => quietwickTest.mirror?.pending.length === 0,
                       { timeout: StepMs });
// The save in the store, as SaveService wrote it, or null.
function storedSave(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open("quietwick");
    request.onsuccess = () => {
      const get = request.result.transaction("folders").objectStore("folders").get("/data");
      get.onsuccess = () => {
        const file = get.result && get.result.files.find((f) => f.path === "SaveData/save.json");
        request.result.close();
        resolve(file ? new TextDecoder().decode(file.data) : null);
      };
    };
    request.onerror = () => resolve(null);
  }));
}
const nodeOf = (saveText) => (saveText ? JSON.parse(saveText).currentNodeId : null);

// prepare: what else runs before the page's own scripts.
async function open(context, prepare = null) {
  const page = await context.newPage();
  await page.emulate({ viewport: Phone, userAgent: UserAgent });
  await listen(page);
  await countReads(page);
  if (prepare) await prepare(page);
  await page.goto(url);
  await load(page);
  return page;
}
// A new night from the menu, played on by `lines` taps on continue (or the first choice).
async function play(page, lines) {
  const first = await waitForAction(page, (a) => a.text === "开始值班" || a.text === "新的夜班", "the menu");
  if (first.text === "开始值班") await tap(page, first);
  await tap(page, await waitForAction(page, (a) => a.text === "新的夜班", "新的夜班"));
  await page.waitForFunction(() => document.getElementById("live").textContent !== "", { timeout: StepMs });
  for (let line = 0; line < lines; line++) {
    const before = await liveText(page);
    for (let tries = 0; tries < 8 && (await liveText(page)) === before; tries++) {
      const offered = await actions(page);
      const target = offered.find((a) => a.name.startsWith("Choice_")) || offered.find((a) => a.name === "ContinueButton");
      if (target) await tap(page, target);
      await sleep(400);
    }
  }
  await committed(page);
}
// The menu's settings, after a reload (which lands on the menu).
async function openSettings(page) {
  await page.reload();
  await load(page);
  await tap(page, await waitForAction(page, (a) => a.text === "设置", "设置"));
  await waitForAction(page, (a) => a.text === "完成", "the settings");
}
// A finger drags the settings up until the row is on screen, then taps it.
async function tapRow(page, text) {
  const height = Phone.height;
  for (let drags = 0; drags < 12; drags++) {
    const row = await waitForAction(page, (a) => a.text === text, text);
    if (row.y > 120 && row.y < height - 120) return tap(page, row);
    await page.touchscreen.touchStart(Phone.width / 2, height * 0.7);
    for (let step = 1; step <= 6; step++) await page.touchscreen.touchMove(Phone.width / 2, height * (0.7 - step * 0.06));
    await page.touchscreen.touchEnd();
    await sleep(500);
  }
  throw new Error(`the row ${text} never came on screen`);
}
// 导入存档 with `file` picked (or the picker closed without one when file is null).
async function importFile(page, file) {
  const chooser = page.waitForFileChooser({ timeout: StepMs });
  await tapRow(page, "导入存档");
  const picker = await chooser;
  expect(!picker.isMultiple(), "the picker takes several files");
  const accepts = await page.evaluate(() => [...document.querySelectorAll("input[type=file]")].map((input) => input.accept).join(" | "));
  expect(accepts === ".json,application/json", `the picker accepts ${accepts}`);
  if (file) await picker.accept([file]);
  else await picker.cancel();
}

const { server, url } = await startServer(site);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-chromium-"));
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-downloads-"));
const files = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-files-"));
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
const exported = path.join(downloads, FileName);
let exportedSave = null;
try {
  await check("导出存档 downloads the save as a file the import reads", async () => {
    const context = await browser.createBrowserContext();
    try {
      const session = await browser.target().createCDPSession();
      await session.send("Browser.setDownloadBehavior",
                         { behavior: "allow", downloadPath: downloads, browserContextId: context.id });
      const page = await open(context);
      await play(page, 3);
      exportedSave = await storedSave(page);
      expect(nodeOf(exportedSave), "the night stored no save");
      await openSettings(page);
      await page.screenshot({ path: path.join(screenshots, "settings.png") });
      await tapRow(page, "导出存档");
      await waitToHear(page, (text) => text === `已导出存档：${FileName}`, "the export's line");
      const deadline = Date.now() + StepMs;
      while (!fs.existsSync(exported)) {
        if (Date.now() > deadline) throw new Error(`nothing downloaded: ${fs.readdirSync(downloads).join(", ") || "no files"}`);
        await sleep(100);
      }
      await page.screenshot({ path: path.join(screenshots, "exported.png") });
      const file = JSON.parse(fs.readFileSync(exported, "utf8"));
      expect(file.format === "quietwick-save-export" && file.version === 1, `the file is ${file.format} ${file.version}`);
      expect(file.save === exportedSave, "the file's save is not the stored one byte for byte");
      expect(typeof file.preferences === "object", "the file carries no settings");
    } finally {
      await context.close();
    }
  });

  await check("导入存档 asks first, then replaces the save with the file's; a file it cannot use changes nothing", async () => {
    expect(exportedSave, "no export to import");
    const context = await browser.createBrowserContext();
    try {
      const page = await open(context);
      await play(page, 1);
      const own = await storedSave(page);
      expect(nodeOf(own) && nodeOf(own) !== nodeOf(exportedSave), `both saves are at ${nodeOf(own)}`);
      await openSettings(page);

      // Refused, each with its reason and the save as it was.
      const notOurs = path.join(files, "notes.json");
      fs.writeFileSync(notOurs, JSON.stringify({ shopping: ["tea", "rice"] }));
      const damaged = path.join(files, "damaged.json");
      fs.writeFileSync(damaged, JSON.stringify({ format: "quietwick-save-export", version: 1, save: "{ broken", preferences: {} }));
      const huge = path.join(files, "huge.json");
      fs.writeFileSync(huge, Buffer.alloc(MaxImportBytes + 1, 0x20));
      for (const [file, reason, read] of [
        [notOurs, "无法导入：这不是本游戏导出的存档文件。", true],
        [damaged, "无法导入：存档文件已损坏或不完整。", true],
        [huge, "无法导入：文件太大，不是本游戏的存档。", false],
      ]) {
        const before = (await heard(page)).length;
        const readBefore = await filesRead(page);
        await importFile(page, file);
        const said = await waitToHear(page, (text) => text.startsWith("无法导入"), `the refusal of ${path.basename(file)}`, before);
        expect(said === reason, `${path.basename(file)}: said "${said}", expected "${reason}"`);
        expect((await filesRead(page) > readBefore) === read, `${path.basename(file)} was ${read ? "not " : ""}read`);
        expect(!(await heard(page)).slice(before).some((text) => text.startsWith(Question)), `${path.basename(file)} was asked about`);
        await sleep(300);
        expect(await storedSave(page) === own, `${path.basename(file)} changed the stored save`);
      }
      await page.screenshot({ path: path.join(screenshots, "import-refused.png") });

      await importFile(page, exported);
      await waitToHear(page, (text) => text.startsWith(Question), `the question ${Question}`);
      await waitForAction(page, (a) => a.name === "ConfirmButton", "the question's buttons");
      await page.screenshot({ path: path.join(screenshots, "import-question.png") });
      expect(await storedSave(page) === own, "the save was replaced before the player confirmed");
      await tap(page, await waitForAction(page, (a) => a.name === "ConfirmButton", "ConfirmButton"));
      await waitToHear(page, (text) => text.startsWith("存档已导入。"), "the import's line");
      await committed(page);
      await sleep(300);
      await committed(page);
      expect(await storedSave(page) === exportedSave, `the store holds ${nodeOf(await storedSave(page))}, not the file's ${nodeOf(exportedSave)}`);
      await page.screenshot({ path: path.join(screenshots, "imported.png") });

      // The imported save is the one that continues after the page comes back.
      await page.reload();
      await load(page);
      await tap(page, await waitForAction(page, (a) => a.text === "继续游戏", "继续游戏"));
      await page.waitForFunction(() => document.getElementById("live").textContent !== "", { timeout: StepMs });
      await committed(page);
      expect(nodeOf(await storedSave(page)) === nodeOf(exportedSave), "continuing did not start at the imported node");
    } finally {
      await context.close();
    }
  });

  await check("a picker closed without a file says nothing and the next tap imports, with or without a cancel event", async () => {
    expect(exportedSave, "no export to import");
    for (const cancelEvent of [true, false]) {
      const context = await browser.createBrowserContext();
      try {
        // A browser that never says a picker closed empty: no cancel event on file inputs.
        const played = await open(context, cancelEvent ? null : (page) => page.evaluateOnNewDocument(() => {
          const listen = HTMLInputElement.prototype.addEventListener;
          HTMLInputElement.prototype.addEventListener = function (type, ...rest) {
            if (type !== "cancel") listen.call(this, type, ...rest);
          };
        }));
        await play(played, 1);
        await openSettings(played);
        const before = (await heard(played)).length;
        await importFile(played, null);
        await sleep(500);
        const said = (await heard(played)).slice(before);
        expect(said.length === 0, `with${cancelEvent ? "" : "out"} a cancel event, the closed picker said ${said.join(" | ")}`);
        await importFile(played, exported);
        await waitToHear(played, (text) => text.startsWith(Question), `the question, with${cancelEvent ? "" : "out"} a cancel event`, before);
        expect((await heard(played)).slice(before).filter((text) => text.startsWith(Question)).length === 1, "asked more than once");
      } finally {
        await context.close();
      }
    }
  });

  await check("a tap and a mirrored button's click reach the download and the picker inside their own event", async () => {
    const context = await browser.createBrowserContext();
    try {
      const page = await open(context);
      await play(page, 1);
      await openSettings(page);
      // Safari opens a picker only from inside the event's own call: what the event started
      // is recorded before dispatchEvent returns.
      const opened = (row, how) => page.evaluate((row, how) => {
        const started = [];
        const anchorClick = HTMLAnchorElement.prototype.click;
        const inputClick = HTMLInputElement.prototype.click;
        HTMLAnchorElement.prototype.click = function () {
          if (this.download) started.push("download");
        };
        HTMLInputElement.prototype.click = function () {
          if (this.type === "file") started.push("picker");
        };
        try {
          if (how === "mirror") {
            [...document.querySelectorAll("#actions button")].find((b) => b.textContent === row.text).click();
          } else {
            const canvas = document.getElementById("canvas");
            const touch = new Touch({ identifier: 7, target: canvas, clientX: row.x, clientY: row.y });
            canvas.dispatchEvent(new TouchEvent("touchstart", { touches: [touch], changedTouches: [touch], bubbles: true, cancelable: true }));
            canvas.dispatchEvent(new TouchEvent("touchend", { touches: [], changedTouches: [touch], bubbles: true, cancelable: true }));
          }
        } finally {
          HTMLAnchorElement.prototype.click = anchorClick;
          HTMLInputElement.prototype.click = inputClick;
        }
        return started;
      }, row, how);
      await tapRow(page, "导出存档"); // brings both rows on screen
      await sleep(300);
      for (const how of ["mirror", "canvas"]) {
        for (const [text, expected] of [["导出存档", "download"], ["导入存档", "picker"]]) {
          const row = await waitForAction(page, (a) => a.text === text, text);
          const started = await opened(row, how);
          expect(started.length === 1 && started[0] === expected, `${text} by ${how}: started ${started.join(", ") || "nothing"} in the event`);
          await sleep(300);
        }
      }
    } finally {
      await context.close();
    }
  });
} finally {
  await browser.close();
  server.kill();
  for (const folder of [profile, downloads, files]) fs.rmSync(folder, { recursive: true, force: true });
}

finish();
