// The web build's budgets, measured in headless Chromium as a phone (390 x 844 at 3x):
//   - bytes sent before the menu, brotli as served (the title's key art included, voices, scene pictures and sound not): at most 1.5 MB;
//   - the first interactive menu frame (a screen with a button that answers a tap, not the
//     loading screen) on a slow phone (9 Mbit/s, 85 ms latency, the CPU slowed 4 times),
//     from a cold cache: within 2 s (the median of three runs); the stages on the way,
//     the first frame on the canvas among them, are printed;
//   - idle CPU on the static menu, every process of the browser together (the page's
//     renderer, the browser, the GPU and utility processes): at most 1% of one core; the
//     page's main thread alone is printed beside it;
//   - the time a save's commit to IndexedDB takes (reported).
// The size is exact, so it passes or fails; the timings depend on the machine and what else
// it runs, so they are printed as ratios to their budgets and fail only with --strict.
// Prints "N passed, N failed".
//
// Usage: node web/tests/budgets.mjs [--strict]
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startServer } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const require = createRequire(path.join(here, "..", "package.json"));
const puppeteer = require("puppeteer-core");
const strict = process.argv.includes("--strict");
const site = path.join(root, "build", "web", "site");

const Budget = {
  compressedBytes: 1.5e6,
  firstFrameMs: 2000,
  idleCpu: 0.01,
};
const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// What the page fetches before the menu can show.
const BeforeMenu = ["index.html", "page.js", "quietwick.js", "quietwick.wasm", "quietwick.data",
                    "manifest.webmanifest", "icons/icon-192.png"];

const results = [];
function report(name, passed, line, exact) {
  const counts = exact || strict;
  if (counts) results.push(passed);
  console.log(`${passed ? "ok" : counts ? "not ok" : "over"} - ${name}: ${line}${counts ? "" : " (reported)"}`);
}
const mb = (bytes) => (bytes / 1e6).toFixed(2) + " MB";

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--mute-audio"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: process.env.QUIETWICK_CHROMIUM || "/usr/bin/chromium",
    ignoreDefaultArgs: true, args: [...args, "--remote-debugging-pipe", "about:blank"], pipe: true,
    protocolTimeout: 120000,
  });
  const page = await browser.newPage();
  await page.emulate({ viewport: Phone, userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36" });
  return {
    page,
    pid: browser.process()?.pid,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function tapButton(page, text) {
  const handle = await page.waitForFunction((text) => [...document.querySelectorAll("#actions button")]
    .find((button) => button.textContent === text), { timeout: 30000 }, text);
  const at = await handle.evaluate((button) => ({
    x: Number(button.dataset.x) + Number(button.dataset.width) / 2,
    y: Number(button.dataset.y) + Number(button.dataset.height) / 2,
  }));
  await page.touchscreen.tap(at.x, at.y);
}

// CPU seconds used so far by a process and every process under it, by pid (Linux's /proc;
// its ticks are 1/100 s on every architecture Debian builds Chromium for).
function browserCpuSeconds(root) {
  const stats = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      // The command name may hold spaces and parentheses: the fields follow its last ')'.
      const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
      stats.set(Number(name), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const seconds = new Map();
  const under = (pid) => {
    for (let at = pid, hops = 0; at > 1 && hops < 64; at = stats.get(at)?.parent ?? 0, hops++)
      if (at === root) return true;
    return false;
  };
  for (const [pid, stat] of stats) if (under(pid)) seconds.set(pid, stat.ticks / 100);
  return seconds;
}

// Sizes, from the files as the server sends them.
let raw = 0;
let compressed = 0;
for (const name of BeforeMenu) {
  const file = path.join(site, name);
  raw += fs.statSync(file).size;
  compressed += fs.existsSync(file + ".br") ? fs.statSync(file + ".br").size : fs.statSync(file).size;
}
const wasm = fs.statSync(path.join(site, "quietwick.wasm")).size;
const wasmBrotli = fs.statSync(path.join(site, "quietwick.wasm.br")).size;
const packages = (folder) => fs.existsSync(path.join(site, folder))
  ? fs.readdirSync(path.join(site, folder)).map((name) => fs.statSync(path.join(site, folder, name)).size) : [];
const voices = packages("voices");
const art = packages("art");
const soundDir = path.join(site, "sound");
const sounds = fs.existsSync(soundDir)
  ? fs.readdirSync(soundDir).map((name) => `${name.replace(/\.[0-9a-f]+\.pack$/, "")} ${mb(fs.statSync(path.join(soundDir, name)).size)}`)
  : [];
console.log(`sizes: wasm ${mb(wasm)} (${mb(wasmBrotli)} brotli); before the menu ${mb(raw)} raw, ${mb(compressed)} brotli; ` +
            `voices ${mb(voices.reduce((a, b) => a + b, 0))} in ${voices.length} packages ` +
            `(${mb(Math.min(...voices))} to ${mb(Math.max(...voices))} a night); ` +
            `scene pictures ${mb(art.reduce((a, b) => a + b, 0))} in ${art.length} packages ` +
            `(${mb(Math.min(...art))} to ${mb(Math.max(...art))} a night); sound: ${sounds.join(", ")}`);
report("compressed before the menu", compressed <= Budget.compressedBytes,
       `${mb(compressed)} of ${mb(Budget.compressedBytes)} (${(compressed / Budget.compressedBytes).toFixed(2)})`, true);

const { server, url } = await startServer(site);
try {
  // What the server sends is what was counted: the build's brotli copies, not a copy
  // compressed again (which would be larger and slow each request).
  let served = 0;
  for (const name of BeforeMenu) {
    const response = await fetch(new URL(name, url), { headers: { "Accept-Encoding": "br" } });
    served += Number(response.headers.get("content-length"));
    await response.arrayBuffer();
  }
  report("the server sends the counted copies", served === compressed, `${served} bytes sent, ${compressed} counted`, true);

  // The first frame, unthrottled and then as a slow phone on a slow network, each cold. The
  // slow one runs three times (the median counts) and says where its time went.
  const phases = ["script loaded", "script run", "package loaded", "wasm compiled", "instantiated", "main", "first frame",
                  "interactive MainMenu"];
  const menuMark = "interactive MainMenu";
  const slowRuns = [];
  for (const slow of [false, true, true, true]) {
    const browser = await launch();
    try {
      const cdp = await browser.page.createCDPSession();
      if (slow) {
        await cdp.send("Network.enable");
        await cdp.send("Network.emulateNetworkConditions", {
          offline: false, latency: 85, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8,
        });
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
      }
      await browser.page.goto(url);
      await browser.page.waitForFunction((mark) => window.quietwickTest?.marks()[mark] !== undefined,
                                         { timeout: 60000 }, menuMark);
      const { ms, marks } = await browser.page.evaluate((mark) => {
        const marks = quietwickTest.marks();
        return { ms: marks[mark], marks };
      }, menuMark);
      if (slow) slowRuns.push({ ms, marks });
      else console.log(`first interactive menu frame on the local server: ${Math.round(ms)} ms`);
    } finally {
      await browser.close();
    }
  }
  slowRuns.sort((a, b) => a.ms - b.ms);
  const median = slowRuns[1];
  console.log("  the median slow start, ms from navigation: " +
              phases.map((phase) => `${phase} ${Math.round(median.marks[phase] ?? NaN)}`).join(", "));
  report("first interactive menu frame at 9 Mbit/s, 85 ms, CPU / 4", median.ms <= Budget.firstFrameMs,
         `${Math.round(median.ms)} ms of ${Budget.firstFrameMs} (${(median.ms / Budget.firstFrameMs).toFixed(2)}; ` +
         `median of ${slowRuns.length}, ${Math.round(slowRuns[0].ms)} to ${Math.round(slowRuns.at(-1).ms)} ms)`);

  // Idle CPU on the menu, then a save's commit to IndexedDB.
  const browser = await launch();
  try {
    const { page } = browser;
    const cdp = await page.createCDPSession();
    await cdp.send("Performance.enable");
    await page.goto(url);
    await tapButton(page, "开始值班");
    await page.waitForFunction(() => document.querySelector("#actions button")?.textContent === "继续游戏" ||
      [...document.querySelectorAll("#actions button")].some((b) => b.textContent === "新的夜班"), { timeout: 30000 });
    await new Promise((resolve) => setTimeout(resolve, 2000)); // the menu settles
    const busy = async () => {
      const { metrics } = await cdp.send("Performance.getMetrics");
      return metrics.find((metric) => metric.name === "TaskDuration").value;
    };
    const seconds = 10;
    const before = await busy();
    const processesBefore = browserCpuSeconds(browser.pid);
    const started = Date.now();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const elapsed = (Date.now() - started) / 1000;
    const mainThread = (await busy() - before) / elapsed;
    const processesAfter = browserCpuSeconds(browser.pid);
    // Processes that ran through the whole window; one that came or went is counted from zero.
    let cpu = 0;
    for (const [pid, after] of processesAfter) cpu += after - (processesBefore.get(pid) ?? 0);
    const share = cpu / elapsed;
    console.log(`idle CPU on the menu: the page's main thread ${(mainThread * 100).toFixed(2)}%, ` +
                `${processesAfter.size} browser processes ${(share * 100).toFixed(2)}% of one core`);
    report("idle CPU on the menu, every browser process", share <= Budget.idleCpu,
           `${(share * 100).toFixed(2)}% of ${Budget.idleCpu * 100}% (${(share / Budget.idleCpu).toFixed(2)})`);

    await tapButton(page, "新的夜班");
    await page.waitForFunction(() => quietwickTest.mirror?.commits >= 2, { timeout: 30000 });
    const commits = [];
    for (let i = 0; i < 5; i++) {
      const done = await page.evaluate(() => quietwickTest.mirror.commits);
      await tapButton(page, "继续  ›").catch(() => {});
      await page.waitForFunction((done) => quietwickTest.mirror.commits > done, { timeout: 10000 }, done).catch(() => {});
      commits.push(await page.evaluate(() => quietwickTest.mirror.lastCommitMilliseconds));
    }
    commits.sort((a, b) => a - b);
    console.log(`a save's commit to IndexedDB: ${commits[Math.floor(commits.length / 2)]} ms (median of ${commits.length}, ` +
                `${commits[0]} to ${commits[commits.length - 1]} ms)`);
  } finally {
    await browser.close();
  }
} finally {
  server.kill();
}

const passed = results.filter(Boolean).length;
console.log(`${passed} passed, ${results.length - passed} failed`);
process.exit(passed === results.length ? 0 : 1);
