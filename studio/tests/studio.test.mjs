// The studio in headless Chromium, driven as an author would: open the shipped nights,
// type a typo into a requirement and see the engine's diagnostic at its line (the same
// finding as quietwick-story lint gives), fix it, reload mid-edit, make a node
// unreachable and see the map mark it, and work offline after one visit. Screenshots of
// each step go to build/studio/. Prints the budgets as ratios.
// Usage: node studio/tests/studio.test.mjs QUIETWICK_STORY
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { unzipSync, strFromU8 } from "fflate";
import { serve, launch, root } from "./browser.mjs";
import { generateNight } from "../src/generate.js";
import { inspectorSteps } from "./inspector-steps.mjs";
import { schemaSteps } from "./schema-steps.mjs";
import { presetSteps } from "./preset-steps.mjs";
import { incrementalSteps } from "./incremental-steps.mjs";
import { previewSteps } from "./preview-steps.mjs";
import { beforeOffline, offlineSteps, neverOpenedSteps } from "./offline-steps.mjs";

const storyTool = process.argv[2] && path.resolve(process.argv[2]);
assert.ok(storyTool && fs.existsSync(storyTool), "usage: studio.test.mjs PATH/TO/quietwick-story");
const shots = path.join(root, "build", "studio");
const shot = (page, name) => page.screenshot({ path: path.join(shots, `${name}.png`) });
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const percentile = (list, p) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.ceil((p / 100) * list.length) - 1)];

// The command line's findings for a night's text, from the repository's root as authors run it.
function cliFindings(file, text) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-studio-lint-"));
  fs.mkdirSync(path.join(folder, "assets", "narrative"), { recursive: true });
  for (const pictures of ["portraits", "scenes"]) fs.symlinkSync(path.join(root, "assets", pictures), path.join(folder, "assets", pictures));
  fs.writeFileSync(path.join(folder, file), text);
  let output;
  try {
    output = execFileSync(storyTool, ["lint", file, "--format", "json"], { cwd: folder, encoding: "utf8" });
  } catch (error) {
    output = error.stdout;
  }
  fs.rmSync(folder, { recursive: true, force: true });
  return JSON.parse(output).findings;
}

// The bytes the server sends for a file, compressed as a browser asks for it.
function bytesOnTheWire(url) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { "accept-encoding": "br, gzip" } }, (response) => {
      let bytes = 0;
      response.on("data", (chunk) => (bytes += chunk.length));
      response.on("end", () => resolve(bytes));
    }).on("error", reject);
  });
}

const server = await serve();
const browser = await launch();
const budgets = [];
const figures = [];
let page;
try {
  page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  let firstLoadBytes = 0;
  cdp.on("Network.loadingFinished", (event) => (firstLoadBytes += event.encodedDataLength));
  const requested = [];
  page.on("request", (request) => requested.push(request.url()));

  // Open the shipped nights with one click.
  await page.goto(server.url);
  await page.waitForFunction(() => window.studio?.ready, { timeout: 30000 });
  assert.ok(await page.$eval("#welcome", (e) => !e.hidden), "an empty studio offers the shipped nights");
  await page.click("#welcome-shipped");
  await page.waitForFunction(() => document.querySelectorAll("#tabs .tab").length === 9 && document.querySelectorAll(".nodes g").length === 68, { timeout: 30000 });
  await page.waitForFunction(() => studio.explore !== null, { timeout: 60000 });
  await page.waitForFunction(() => /0 错误/.test(document.querySelector("#lint-status").textContent), { timeout: 10000 });
  const explore = await page.evaluate(() => ({ ms: studio.explore.ms, counts: studio.explore.report.counts, reached: document.querySelectorAll(".nodes g.reached").length }));
  const shippedAnswers = await page.evaluate(() => Object.fromEntries(studio.explore.report.targets.map((t) => [t.target, t.answer])));
  assert.equal(explore.counts.unknown, 0, "every target of the shipped game is answered");
  assert.ok(await page.evaluate(() => studio.progressLines.some((line) => /^\[\d+\/462\]/.test(line))), "the explorer's progress was shown");
  assert.equal(explore.reached, 68, "the map draws every node of night 1 as reached");
  budgets.push(["explorer answers for the shipped game (browser)", explore.ms, 10000]);
  await wait(500);
  budgets.push(["first load, page's own requests, compressed bytes", firstLoadBytes, 3 * 1024 * 1024]);
  const gameFetched = requested.filter((url) => url.startsWith(server.url + "game/"));
  assert.deepEqual(gameFetched, [], "the game's files wait for the preview's first opening");
  // Everything a first visit downloads: the page, its workers and what the service worker keeps.
  const offline = JSON.parse(/const FILES = (\[.*\]);/.exec(await (await fetch(server.url + "sw.js")).text())[1]);
  let visitBytes = 0;
  for (const file of offline) visitBytes += await bytesOnTheWire(new URL(file, server.url));
  budgets.push(["first visit, everything kept offline, compressed bytes", visitBytes, 3 * 1024 * 1024]);
  // What the game's worker keeps once the preview has opened (packages apart, kept as fetched).
  const gameShell = JSON.parse(/var build = \/\* @QUIETWICK_BUILD@ \*\/ (\{.*\});/.exec(await (await fetch(server.url + "game/sw.js")).text())[1]).shell;
  let gameBytes = 0;
  for (const file of gameShell) gameBytes += await bytesOnTheWire(new URL(file, server.url + "game/"));
  figures.push(["the preview's first opening, the game's files its worker keeps, compressed bytes", gameBytes]);
  await shot(page, "01-open-shipped");

  // The publish check passes on the shipped nights.
  await page.click("#publish");
  await page.waitForFunction(() => studio.publish !== null, { timeout: 60000 });
  const published = await page.evaluate(() => studio.publish);
  assert.deepEqual(published.items.map((item) => [item.name, item.ok]), [["检查无错误", true], ["每个结局都可达", true], ["旧存档可读", true]]);
  await shot(page, "01b-publish-check");

  // Night 5: a typo in a requirement's operation, at a known line.
  await page.$eval('#tabs .tab[data-path="assets/narrative/night5.json"]', (tab) => tab.click());
  await page.waitForFunction(() => studio.active.endsWith("night5.json") && studio.layoutMs.length >= 2, { timeout: 20000 });
  budgets.push(["map layout, shipped night 5 (138 nodes)", await page.evaluate(() => studio.layoutMs.at(-1)), 300]);
  const original = fs.readFileSync(path.join(root, "assets", "narrative", "night5.json"), "utf8");
  const anchor = '"operation": "exists"';
  const at = original.indexOf(anchor, original.indexOf('"requirements"')) + anchor.length - 1; // before the closing quote
  const requirementLine = original.slice(0, original.lastIndexOf("{", at)).split("\n").length;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true });
    studio.view.focus();
  }, at);
  const errorsShown = () => page.evaluate(() => studio.diagnostics().filter((d) => d.severity === "error"));
  await page.evaluate(() => (studio.latencies.length = 0));
  await page.keyboard.type("x");
  await page.waitForFunction(() => studio.diagnostics().some((d) => d.severity === "error"), { timeout: 5000 });
  const shown = await errorsShown();
  const typoText = original.slice(0, at) + "x" + original.slice(at);
  const expected = cliFindings("assets/narrative/night5.json", typoText).filter((f) => f.severity === "error");
  assert.ok(expected.length > 0, "the command line finds the typo");
  assert.deepEqual(shown.map((d) => [d.line, d.message]), expected.map((f) => [f.line, f.message]), "the studio shows the command line's findings");
  // The engine places a requirement's finding at the requirement: the line of its "{".
  assert.ok(shown.some((d) => d.line === requirementLine && /existsx/.test(d.message)), `the diagnostic is at the requirement's line ${requirementLine}`);
  assert.ok(await page.$(".cm-gutter-lint .cm-lint-marker-error"), "the gutter marks the error");
  await shot(page, "02-typo-diagnostic");

  // With the typo the publish check fails, and says where.
  await page.evaluate(() => (studio.publish = null));
  await page.click("#publish");
  await page.waitForFunction(() => studio.publish !== null, { timeout: 60000 });
  const refused = await page.evaluate(() => studio.publish);
  assert.equal(refused.passed, false);
  assert.equal(refused.items[0].ok, false, "the lint item fails");
  assert.ok(await page.$("#publish-items li.failed"));
  await page.evaluate(() => studio.view.focus()); // the button took the focus; the cursor is still after the typo

  // Fix it and see it go.
  await page.keyboard.press("Backspace");
  await page.waitForFunction(() => !studio.diagnostics().some((d) => d.severity === "error"), { timeout: 5000 });
  assert.equal(await page.$(".cm-gutter-lint .cm-lint-marker-error"), null, "the gutter is clear again");
  await shot(page, "03-typo-fixed");

  // Hovering a choice's target shows the node it leads to.
  const radioAt = original.indexOf('"next": "N05_radio"') + '"next": "'.length + 3;
  await page.evaluate((position) => studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true }), radioAt);
  await wait(100);
  const spot = await page.evaluate((position) => {
    const rect = studio.view.coordsAtPos(position);
    return { x: rect.left + 2, y: (rect.top + rect.bottom) / 2 };
  }, radioAt);
  await page.mouse.move(spot.x, spot.y);
  await page.waitForSelector(".node-hover", { timeout: 5000 });
  const radioText = JSON.parse(original).nodes.find((n) => n.id === "N05_radio").text;
  assert.ok((await page.$eval(".node-hover", (e) => e.textContent)).includes(radioText), "the hover shows N05_radio's text");
  await shot(page, "03b-hover-node");
  await page.mouse.move(5, 880);

  // F12 on a choice's target goes to that node; the map outlines the node under the cursor.
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position } });
    studio.view.focus();
  }, radioAt);
  await page.keyboard.press("F12");
  const jumped = await page.evaluate(() => {
    const { from, to } = studio.view.state.selection.main;
    return { text: studio.view.state.sliceDoc(from, to), line: studio.view.state.doc.lineAt(from).number };
  });
  assert.equal(jumped.text, "N05_radio");
  assert.equal(jumped.line, original.slice(0, original.indexOf('"id": "N05_radio"')).split("\n").length, "the cursor is at the node's id");
  await page.waitForFunction(() => document.querySelector(".nodes g.cursor")?.dataset.id === "N05_radio", { timeout: 5000 });

  // Completion of node ids inside a next: typing part of one offers it, Enter takes it.
  const valueFrom = original.indexOf('"next": "N05_radio"') + '"next": "'.length;
  await page.evaluate((a, b) => {
    studio.view.dispatch({ selection: { anchor: a, head: b }, scrollIntoView: true });
    studio.view.focus();
  }, valueFrom, valueFrom + "N05_radio".length);
  await page.keyboard.type("N05_ra");
  await page.waitForFunction(() => [...document.querySelectorAll(".cm-tooltip-autocomplete li")].some((li) => li.textContent.startsWith("N05_radio")), { timeout: 5000 });
  await shot(page, "03c-completion");
  const offered = await page.$$eval(".cm-tooltip-autocomplete li", (items) => items.map((li) => li.textContent));
  assert.ok(offered[0].startsWith("N05_ra"), `the best match comes first (${offered})`);
  assert.ok(offered.every((label) => label.endsWith("节点")), "only node ids are offered in a next");
  while (!/^N05_radio(?![0-9_a-z])/.test(await page.$eval(".cm-tooltip-autocomplete li[aria-selected]", (li) => li.textContent))) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await page.waitForFunction((text) => studio.files.get("assets/narrative/night5.json") === text, { timeout: 5000 }, original);

  // Keystroke to diagnostics, typed as an author types, one typo and its fix at a time.
  for (let i = 0; i < 20; i++) {
    await page.keyboard.type("x");
    await page.waitForFunction(() => studio.diagnostics().some((d) => d.severity === "error"), { timeout: 5000 });
    await page.keyboard.press("Backspace");
    await page.waitForFunction(() => !studio.diagnostics().some((d) => d.severity === "error"), { timeout: 5000 });
  }
  const latencies = await page.evaluate(() => studio.latencies);
  assert.ok(latencies.length >= 40, `a latency per keystroke (${latencies.length})`);
  budgets.push(["keystroke to diagnostics p95, night 5", percentile(latencies, 95), 150]);

  // The inspector beside the text, in step with it both ways; night 5 is left as it was.
  await inspectorSteps(page, original, (name) => shot(page, name));
  // Keys from the night file's schema: completed in a node, a misspelt one flagged as typed.
  await schemaSteps(page, original, (name) => shot(page, name));
  // The preview's starting state from the witness paths' states at the node.
  await presetSteps(page, original, (name) => shot(page, name));
  // The explorer after an edit asks again only what the edit can have changed.
  budgets.push(["explorer after an edit of night 5, answers through nights 1-4 kept (ms, of the full run's)", await incrementalSteps(page, original, shippedAnswers), Math.round(explore.ms)]);
  // Play from the node: the game's web build in the phone-sized preview.
  await previewSteps(page, original, (name) => shot(page, name));

  // Reload mid-edit: the typed text is kept.
  const mark = "夜里的备注";
  const textAt = original.indexOf('"text": "', at) + '"text": "'.length;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position } });
    studio.view.focus();
  }, textAt);
  await page.keyboard.sendCharacter(mark);
  await page.evaluate(() => studio.saving);
  await page.reload();
  await page.waitForFunction(() => window.studio?.ready, { timeout: 30000 });
  const kept = await page.evaluate(() => studio.files.get("assets/narrative/night5.json"));
  assert.ok(kept.includes(mark), "the edit survived the reload");
  assert.ok(await page.$eval("#welcome", (e) => e.hidden), "the project reopens by itself");
  await shot(page, "04-reloaded-edit-kept");

  // Export: a zip of the project with the edit in it.
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-studio-download-"));
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.click("#export");
  const zipFile = path.join(downloads, "quietwick-nights.zip");
  for (let i = 0; i < 100 && !fs.existsSync(zipFile); i++) await wait(100);
  await wait(200);
  const entries = unzipSync(new Uint8Array(fs.readFileSync(zipFile)));
  const projectIndex = JSON.parse(fs.readFileSync(path.join(root, "build", "studio", "site", "project", "index.json"), "utf8")).files;
  assert.ok(projectIndex.includes("assets/narrative/night5.json") && projectIndex.includes("docs/story/facts.json"));
  assert.deepEqual(Object.keys(entries).sort(), [...projectIndex].sort(), "the zip holds every file of the project");
  assert.ok(strFromU8(entries["assets/narrative/night5.json"]).includes(mark), "the export holds the edit");
  fs.rmSync(downloads, { recursive: true, force: true });

  // Import a generated night of 5,000 nodes and type into it.
  const generatedText = JSON.stringify(generateNight(5000), null, 2);
  const generatedFile = path.join(os.tmpdir(), "generated.json");
  fs.writeFileSync(generatedFile, generatedText);
  await (await page.$("#import-input")).uploadFile(generatedFile);
  await page.waitForSelector('#tabs .tab[data-path="assets/narrative/generated.json"]', { timeout: 10000 });
  fs.rmSync(generatedFile);
  await page.$eval('#tabs .tab[data-path="assets/narrative/generated.json"]', (tab) => tab.click()); // the tabs are redrawn as findings come
  await page.waitForFunction(() => studio.active.endsWith("generated.json") && studio.lintRuns > 0, { timeout: 20000 });
  const gateAt = generatedText.indexOf('"operation": "greater_or_equal"', generatedText.length / 2) + '"operation": "greater_or_equal'.length;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true });
    studio.view.focus();
  }, gateAt);
  await wait(500);
  await page.evaluate(() => (studio.latencies.length = 0));
  for (let i = 0; i < 10; i++) {
    await page.keyboard.type("x");
    await page.waitForFunction(() => studio.diagnostics().some((d) => d.severity === "error"), { timeout: 10000 });
    await page.keyboard.press("Backspace");
    await page.waitForFunction(() => !studio.diagnostics().some((d) => d.severity === "error"), { timeout: 10000 });
  }
  const bigLatencies = await page.evaluate(() => studio.latencies);
  budgets.push(["keystroke to diagnostics p95, generated 5,000 nodes", percentile(bigLatencies, 95), 500]);
  await shot(page, "04b-generated-night");

  // Make a node unreachable: night 1's only way into N01_phone_cut leads elsewhere.
  const night1 = fs.readFileSync(path.join(root, "assets", "narrative", "night1.json"), "utf8");
  const data = JSON.parse(night1);
  const incoming = new Map();
  for (const node of data.nodes)
    for (const next of [node.next, ...(node.choices ?? []).map((c) => c.next)].filter(Boolean))
      incoming.set(next, [...(incoming.get(next) ?? []), node.id]);
  const lonely = data.nodes.find((node) => incoming.get(node.id)?.length === 1 && node.next && !node.choices);
  const from = data.nodes.find((node) => node.id === incoming.get(lonely.id)[0]);
  assert.ok(from.next === lonely.id, "the only way in is a plain next");
  await page.$eval('#tabs .tab[data-path="assets/narrative/night1.json"]', (tab) => tab.click());
  await page.waitForFunction((id) => document.querySelector(`.nodes g[data-id="${id}"]`), { timeout: 20000 }, lonely.id);
  const nextAt = night1.indexOf(`"next": "${lonely.id}"`, night1.indexOf(`"id": "${from.id}"`)) + '"next": "'.length;
  await page.evaluate((a, b) => {
    studio.view.dispatch({ selection: { anchor: a, head: b } });
    studio.view.focus();
  }, nextAt, nextAt + lonely.id.length);
  await page.keyboard.sendCharacter(lonely.next);
  await page.waitForFunction((id) => document.querySelector(`.nodes g[data-id="${id}"]`)?.classList.contains("lost"), { timeout: 60000 }, lonely.id);
  const marked = await page.$eval(`.nodes g[data-id="${lonely.id}"]`, (g) => [...g.classList]);
  assert.ok(marked.includes("refuted") || marked.includes("exhausted"), `the map answers it unreachable (${marked})`);
  assert.ok(await page.evaluate((id) => studio.centerOn(id), lonely.id));
  const target = await (await page.$(`.nodes g[data-id="${lonely.id}"] rect`)).boundingBox();
  await page.mouse.click(target.x + target.width / 2, target.y + target.height / 2);
  await page.waitForFunction(() => document.querySelector("#answer .reason"), { timeout: 5000 });
  const answer = await page.$eval("#answer", (e) => e.textContent);
  assert.match(answer, /刚才的编辑使它不可达/);
  const selected = await page.evaluate(() => studio.view.state.sliceDoc(studio.view.state.selection.main.from, studio.view.state.selection.main.to));
  assert.equal(selected, lonely.id, "a click on the map goes to the node's text");
  await shot(page, "05-unreachable-marked");

  // A reached node's witness path is one click away.
  const reachedId = from.id;
  assert.ok(await page.evaluate((id) => studio.centerOn(id), reachedId));
  const reachedBox = await (await page.$(`.nodes g[data-id="${reachedId}"] rect`)).boundingBox();
  await page.mouse.click(reachedBox.x + reachedBox.width / 2, reachedBox.y + reachedBox.height / 2);
  await page.waitForSelector("#show-path", { timeout: 5000 });
  await page.click("#show-path");
  const steps = await page.$$eval("#answer ol li", (items) => items.filter((li) => !li.closest("ol").hidden).map((li) => li.textContent));
  assert.ok(steps.length >= 1 && steps[0].startsWith("第1夜"), `the path starts in night 1 (${steps})`);
  await shot(page, "05b-witness-path");

  // Rename a node with F2: every reference in its night and in the staging map follows, the
  // map too, and 撤销改名 takes it all back in one step.
  const beforeRename = await page.evaluate(() => Object.fromEntries(studio.files));
  const night1Path = "assets/narrative/night1.json", scenesPath = "assets/narrative/scenes.json";
  const references = beforeRename[night1Path].split('"N01_night"').length - 1;
  assert.ok(references >= 3 && beforeRename[scenesPath].includes('"N01_night"'), "N01_night is named in its night and in the staging map");
  const nightIdAt = beforeRename[night1Path].indexOf('"id": "N01_night"') + '"id": "'.length + 2;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true });
    studio.view.focus();
  }, nightIdAt);
  page.once("dialog", (dialog) => dialog.accept("N01_evening"));
  await page.keyboard.press("F2");
  await page.waitForFunction(() => !studio.files.get("assets/narrative/night1.json").includes('"N01_night"'), { timeout: 5000 });
  const renamed = await page.evaluate(() => Object.fromEntries(studio.files));
  assert.equal(renamed[night1Path].split('"N01_evening"').length - 1, references, "every reference in the night follows");
  assert.ok(renamed[scenesPath].includes('"N01_evening"') && !renamed[scenesPath].includes('"N01_night"'), "the staging map follows");
  await page.waitForFunction(() => document.querySelector('.nodes g[data-id="N01_evening"]') && !document.querySelector('.nodes g[data-id="N01_night"]'), { timeout: 10000 });
  await page.waitForFunction(() => studio.lintRuns > 0 && !studio.diagnostics().some((d) => d.severity === "error"), { timeout: 5000 });
  await shot(page, "05c-renamed");
  await page.click("#undo-rename");
  await page.waitForFunction((night, scenes) => studio.files.get("assets/narrative/night1.json") === night && studio.files.get("assets/narrative/scenes.json") === scenes, { timeout: 5000 }, beforeRename[night1Path], beforeRename[scenesPath]);
  await page.waitForFunction(() => document.querySelector('.nodes g[data-id="N01_night"]'), { timeout: 10000 });

  // Rename a flag with F2: every night that sets or tests it follows in one step, and 撤销改名
  // takes it back in every file.
  const flagged = Object.entries(beforeRename).filter(([, text]) => text.includes('"flag:n01_kept_ticket"')).map(([p]) => p);
  assert.ok(flagged.length >= 2, `n01_kept_ticket is set and tested in more than one night (${flagged})`);
  const flagAt = beforeRename[night1Path].indexOf('"flag:n01_kept_ticket"') + '"flag:'.length + 3;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position }, scrollIntoView: true });
    studio.view.focus();
  }, flagAt);
  page.once("dialog", (dialog) => dialog.accept("n01_ticket_kept"));
  await page.keyboard.press("F2");
  await page.waitForFunction(() => ![...studio.files.values()].some((text) => text.includes('"flag:n01_kept_ticket"')), { timeout: 5000 });
  for (const file of flagged) {
    const [was, now] = [beforeRename[file], await page.evaluate((p) => studio.files.get(p), file)];
    assert.equal(now.split('"flag:n01_ticket_kept"').length, was.split('"flag:n01_kept_ticket"').length, `${file} follows`);
  }
  await page.waitForFunction(() => studio.lintRuns > 0 && !studio.diagnostics().some((d) => d.severity === "error"), { timeout: 5000 });
  await page.click("#undo-rename");
  await page.waitForFunction((files) => files.every(([p, text]) => studio.files.get(p) === text), { timeout: 5000 },
    flagged.map((file) => [file, beforeRename[file]]));

  // A generated 5,000-node night in the same map.
  const big = await page.evaluate(() => studio.layoutGenerated(5000));
  assert.equal(big.nodes, 5000);
  budgets.push(["map layout, generated 5,000 nodes", big.layoutMs, 3000]);
  await shot(page, "06-map-5000");
  const intervals = await page.evaluate(() => studio.measurePan(90));
  budgets.push(["pan frame interval p95 at 5,000 nodes (ms; 25 = one dropped frame)", percentile(intervals, 95), 25]);

  // A folder on disk (the origin's private file system stands in for the one a picker
  // gives): opened, edited, written back explicitly, the other files left as they were.
  const shipped = Object.fromEntries(["night1.json", "night2.json", "night3.json", "night4.json", "night5.json"].map((name) => [name, fs.readFileSync(path.join(root, "assets", "narrative", name), "utf8")]));
  shipped["facts.json"] = fs.readFileSync(path.join(root, "docs", "story", "facts.json"), "utf8");
  shipped["scenes.json"] = fs.readFileSync(path.join(root, "assets", "narrative", "scenes.json"), "utf8");
  await page.evaluate(async (files) => {
    const directory = await navigator.storage.getDirectory();
    for (const [name, text] of Object.entries(files)) {
      const stream = await (await directory.getFileHandle(name, { create: true })).createWritable();
      await stream.write(text);
      await stream.close();
    }
    await studio.openFolder(directory);
  }, shipped);
  await page.waitForFunction(() => studio.files.size === 7 && studio.active === "assets/narrative/night1.json" && !document.querySelector("#write-back").hidden, { timeout: 10000 });
  await page.$eval('#tabs .tab[data-path="assets/narrative/night2.json"]', (tab) => tab.click());
  const night2TextAt = shipped["night2.json"].indexOf('"text": "') + '"text": "'.length;
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position } });
    studio.view.focus();
  }, night2TextAt);
  await page.keyboard.sendCharacter("磁盘");
  const beforeWrite = await page.evaluate(async () => (await (await (await navigator.storage.getDirectory()).getFileHandle("night2.json")).getFile()).text());
  assert.equal(beforeWrite, shipped["night2.json"], "nothing is written before the author asks");
  await page.click("#write-back");
  await page.waitForFunction(() => studio.lastWrite?.length === 1 && /已写回 1 个文件/.test(document.querySelector("#notice").textContent), { timeout: 10000 });
  const onDisk = await page.evaluate(async () => {
    const directory = await navigator.storage.getDirectory();
    const out = {};
    for await (const [name, handle] of directory.entries()) out[name] = await (await handle.getFile()).text();
    return out;
  });
  assert.equal(onDisk["night2.json"], shipped["night2.json"].slice(0, night2TextAt) + "磁盘" + shipped["night2.json"].slice(night2TextAt));
  for (const name of ["night1.json", "night3.json", "night4.json", "night5.json", "scenes.json", "facts.json"]) assert.equal(onDisk[name], shipped[name], `${name} is left as it was`);
  await shot(page, "06b-folder-written-back");

  // Offline after one visit, the preview too: online first, a preview with the game's worker
  // in place, then offline a typo, and play from a node.
  const previewTexts = {
    ticket: JSON.parse(shipped["night5.json"]).nodes.find((node) => node.id === "N05_ticket").text,
    night1: { id: from.id, text: from.text },
  };
  const artSeen = await beforeOffline(page, previewTexts);
  await page.setOfflineMode(true);
  await page.reload();
  await page.waitForFunction(() => window.studio?.ready && document.querySelectorAll(".nodes g").length > 30, { timeout: 30000 });
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position } });
    studio.view.focus();
  }, nextAt);
  await page.keyboard.type("q");
  await page.waitForFunction(() => studio.diagnostics().some((d) => d.severity === "error"), { timeout: 10000 });
  await shot(page, "07-offline");
  await page.keyboard.press("Backspace");
  await page.waitForFunction(() => !studio.diagnostics().some((d) => d.severity === "error"), { timeout: 10000 });
  await offlineSteps(page, previewTexts, artSeen, (name) => shot(page, name));
  await page.setOfflineMode(false);
  await neverOpenedSteps(browser, server.url, shot);

  // A new night from nothing: it opens linted clean and mapped, takes a line, and a reload
  // keeps it.
  const newPath = "assets/narrative/night6.json";
  await page.click("#new-night");
  await page.waitForFunction((p) => document.querySelector("#tabs .tab.active")?.dataset.path === p, { timeout: 10000 }, newPath);
  await page.waitForFunction(() => document.querySelectorAll(".nodes g").length === 1, { timeout: 10000 });
  // The engine lints it: a dangling next is an error, and gone again the night is clean.
  const opening = await page.evaluate((p) => studio.files.get(p), newPath);
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position } });
    studio.view.focus();
  }, opening.indexOf('"next": ""') + '"next": "'.length);
  await page.keyboard.type("N06_x");
  await page.waitForFunction(() => studio.diagnostics().some((d) => d.severity === "error"), { timeout: 10000 });
  for (let i = 0; i < 5; i++) await page.keyboard.press("Backspace");
  await page.waitForFunction(() => !studio.diagnostics().some((d) => d.severity === "error" || d.severity === "warning"), { timeout: 10000 });
  assert.equal(await page.evaluate((p) => studio.files.get(p), newPath), opening, "the new night is as it was made");
  const lineAt = opening.indexOf("这一夜的第一句。");
  await page.evaluate((position) => {
    studio.view.dispatch({ selection: { anchor: position } });
    studio.view.focus();
  }, lineAt);
  await page.keyboard.sendCharacter("雨停了。");
  await page.evaluate(() => studio.saving);
  await shot(page, "09-new-night");
  await page.reload();
  await page.waitForFunction(() => window.studio?.ready, { timeout: 30000 });
  const reopened = await page.evaluate((p) => studio.files.get(p), newPath);
  assert.equal(JSON.parse(reopened).nodes[0].text, "雨停了。这一夜的第一句。", "the new night and its line are kept");
  assert.deepEqual(errors, [], "no page errors");
} catch (error) {
  await shot(page, "failure").catch(() => {});
  console.error("studio: failed; the page at that moment is build/studio/failure.png");
  console.error(await page.evaluate(() => [document.querySelector("footer").innerText, document.querySelector("#answer").innerText]).catch(() => ""));
  throw error;
} finally {
  await browser.close();
  server.close();
}
console.log("studio: every step passed; screenshots in build/studio/");
for (const [name, value, budget] of budgets)
  console.log(`budget: ${name}: ${Math.round(value)} of ${budget} (${(value / budget).toFixed(2)})`);
for (const [name, value] of figures) console.log(`figure: ${name}: ${Math.round(value)}`);
