// Quietwick Studio: the night files in CodeMirror, kept in IndexedDB as they are typed,
// linted by the game's own engine in a Worker, mapped live and explored.
import { EditorState } from "@codemirror/state";
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection, hoverTooltip } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, undo, redo } from "@codemirror/commands";
import { json } from "@codemirror/lang-json";
import { syntaxHighlighting, defaultHighlightStyle, bracketMatching, ensureSyntaxTree } from "@codemirror/language";
import { lintGutter, setDiagnostics, forEachDiagnostic } from "@codemirror/lint";
import { autocompletion, completionKeymap } from "@codemirror/autocomplete";
import { searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import { zipSync, unzipSync, strToU8, strFromU8 } from "fflate";
import { outline, nodeAt, offsetOf } from "./outline.js";
import { collectIds, completionContext, operationsFor, requirementOperations } from "./vocabulary.js";
import { nightGraph } from "./graph.js";
import { StoryMap } from "./map.js";
import { ProjectStore } from "./storage.js";
import { generateNight } from "./generate.js";
import { readFolder, writeFolder } from "./folder.js";
import { flagRenameChanges, renameChanges, validFlag, validNodeId } from "./rename.js";
import { Inspector } from "./inspector.js";
import { setValue, append } from "./spans.js";
import { keyCompletion, schemaFindings } from "./schema.js";
import { PRESETS, pathsThrough, choosePreset, fieldsOf, withField } from "./presets.js";
import { editedNights, planExplore, mergeReports } from "./incremental.js";

const $ = (selector) => document.querySelector(selector);
const LINT_DELAY = 25; // ms after a keystroke: long enough to merge a burst, short beside the budget
const PROJECT_DELAY = 1200; // ms of quiet before the explorer and the project's lint run again

// One engine per Worker: the quick lint of the open file never waits behind the explorer.
class Engine {
  constructor() {
    this.worker = new Worker("engine-worker.js");
    this.next = 1;
    this.waiting = new Map();
    this.worker.onmessage = (event) => {
      if (event.data.progress !== undefined) {
        this.onProgress?.(event.data.progress);
        return;
      }
      const resolve = this.waiting.get(event.data.id);
      this.waiting.delete(event.data.id);
      resolve?.(event.data);
    };
  }
  call(request) {
    const id = this.next++;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.worker.postMessage({ id, ...request });
    });
  }
}

const studio = {
  latencies: [], // keystroke to diagnostics, ms, one per keystroke
  lintRuns: 0,
  explore: null, // the last explore report and its milliseconds
  layoutMs: [],
  publish: null, // the last publish check
  progressLines: [], // the explorer's progress lines as they came
  files: new Map(), // path → text
  states: new Map(), // path → EditorState (each file keeps its own undo history)
  findings: new Map(), // path → quick findings of its own lint
  projectFindings: new Map(), // path → {text, findings} of the project's lint
  active: null,
  portraits: [], // ids, for completion
  pictures: [], // paths of the pictures lint asks about
};
window.studio = studio;

const isNight = (path) => /(^|\/)night\d+\.json$/.test(path);
const nightNumber = (path) => Number(/night(\d+)\.json$/.exec(path)?.[1]);
const nightPaths = () => [...studio.files.keys()].filter(isNight).sort((a, b) => nightNumber(a) - nightNumber(b));
const factsPath = () => [...studio.files.keys()].find((path) => path.endsWith("facts.json"));

const quick = new Engine();
const deep = new Engine();
let store;
let view;
let map;
let ids = collectIds([]);
let outlineCache = { text: null, value: { nodes: [], targets: [] } };

function currentOutline() {
  const text = view.state.doc.toString();
  if (outlineCache.text !== text) {
    const tree = ensureSyntaxTree(view.state, view.state.doc.length, 200);
    outlineCache = { text, value: tree ? outline(text, tree) : outline(text) };
  }
  return outlineCache.value;
}

// --- lint ------------------------------------------------------------------------------
let lintTimer = 0, lintBusy = false, lintAgain = false, version = 0;
const keystrokes = []; // {version, time}

function scheduleLint() {
  clearTimeout(lintTimer);
  lintTimer = setTimeout(runLint, LINT_DELAY);
}

async function runLint() {
  if (lintBusy) {
    lintAgain = true;
    return;
  }
  lintBusy = true;
  const path = studio.active, text = studio.files.get(path), asked = version;
  const answer = await quick.call({ files: [{ path, text }], placeholders: studio.pictures, arguments: ["lint", path, "--format", "json"] });
  lintBusy = false;
  studio.lintRuns++;
  if (answer.output) studio.findings.set(path, { text, findings: JSON.parse(answer.output).findings });
  if (path === studio.active && text === studio.files.get(path)) {
    showDiagnostics();
    const now = performance.now();
    while (keystrokes.length && keystrokes[0].version <= asked) studio.latencies.push(now - keystrokes.shift().time);
  }
  $("#engine-time").textContent = `检查 ${answer.ms.toFixed(0)} ms`;
  if (lintAgain || text !== studio.files.get(studio.active)) {
    lintAgain = false;
    runLint();
  }
}

function diagnosticsFor(path) {
  const text = studio.files.get(path);
  const own = studio.findings.get(path);
  const list = own && own.text === text ? [...own.findings] : [];
  const project = studio.projectFindings.get(path);
  if (project && project.text === text) {
    const seen = new Set(list.map((f) => `${f.line}:${f.column}:${f.message}`));
    for (const finding of project.findings) if (!seen.has(`${finding.line}:${finding.column}:${finding.message}`)) list.push(finding);
  }
  return list;
}

function showDiagnostics() {
  const text = view.state.doc.toString();
  const findings = diagnosticsFor(studio.active);
  const diagnostics = findings.map((finding) => {
    const from = Math.min(offsetOf(text, finding.line, finding.column), text.length);
    const lineEnd = view.state.doc.lineAt(from).to;
    return { from, to: Math.max(from, Math.min(lineEnd, from + 1)), severity: finding.severity === "note" ? "info" : finding.severity, message: finding.message, source: `${finding.line}:${finding.column}` };
  });
  // The keys the game would pass over without a word, flagged as typed.
  const keys = unknownKeys(text);
  for (const finding of keys) diagnostics.push({ ...finding, severity: "warning", source: "键" });
  findings.push(...keys.map(() => ({ severity: "warning" })));
  view.dispatch(setDiagnostics(view.state, diagnostics));
  const count = (severity) => findings.filter((f) => f.severity === severity).length;
  $("#lint-status").textContent = `${count("error")} 错误 · ${count("warning")} 警告 · ${count("note")} 提示`;
  $("#lint-status").className = count("error") ? "bad" : "good";
  renderTabs();
}

let keysCache = { text: null, findings: [] };
function unknownKeys(text) {
  if (!isNight(studio.active)) return [];
  if (keysCache.text !== text) {
    const tree = ensureSyntaxTree(view.state, view.state.doc.length, 200);
    keysCache = { text, findings: tree ? schemaFindings(text, tree) : schemaFindings(text) };
  }
  return keysCache.findings;
}

// --- the project's lint and the explorer, after a pause ------------------------------
let projectTimer = 0, projectBusy = false, projectAgain = false;
const REACHED_KEY = "quietwick-studio-reached";
let previousReached = new Map(JSON.parse(localStorage.getItem(REACHED_KEY) ?? "[]").map((key) => [key, true])); // "night:id" of nodes the last answers reached
let answersByNight = new Map(); // night → Map(id → answer)
let lostByNight = new Map();

function scheduleProject() {
  clearTimeout(projectTimer);
  projectTimer = setTimeout(runProject, PROJECT_DELAY);
}

function projectRequest(args) {
  const files = [...studio.files].map(([path, text]) => ({ path, text }));
  return { files, placeholders: studio.pictures, arguments: args };
}

// The last answers and the nights they answer for: the next run asks again only what an
// edit can have changed (see incremental.js).
let explored = null; // { texts: Map(path → text), report }

async function runProject() {
  if (projectBusy) {
    projectAgain = true;
    return;
  }
  const nights = nightPaths();
  if (!nights.length) return;
  projectBusy = true;
  const snapshot = new Map(studio.files);
  const texts = new Map(nights.map((path) => [path, snapshot.get(path)]));
  const edited = explored && editedNights(explored.texts, texts, nightNumber);
  const nodes = new Map(nights.map((path) => [nightNumber(path), outline(texts.get(path)).nodes.map((node) => node.id).filter(Boolean)]));
  const plan = edited ? (edited.size ? planExplore(explored.report, edited, nodes) : { kept: explored.report.targets, goals: [] }) : null;
  const started = performance.now();
  let report = null, failure = null, engineMs = null;
  if (plan && !plan.goals.length) {
    report = mergeReports(explored.report, plan.kept, null);
  } else {
    const goals = plan ? plan.goals.flatMap((goal) => ["--goal", goal]) : [];
    // The explorer searches nights 1 and 2 in full before its goal searches, for their own
    // nodes; when the edit is later and none of those is asked again, that pass is skipped.
    if (plan && [...edited].every((night) => night > 2) && plan.goals.every((goal) => !/^node:[12]:/.test(goal))) goals.push("--exhaustive-nights", "0");
    const reusing = plan ? `（重用 ${plan.kept.length} 个答案）` : "";
    $("#explore-status").textContent = `探索中…${reusing}`;
    deep.onProgress = (line) => {
      studio.progressLines.push(line);
      $("#explore-status").textContent = `探索中 ${line.replace(/\s+\S+ MB$/, "")}${reusing}`;
    };
    const answer = await deep.call({ ...projectRequest(["explore", ...nights, ...goals, "--threads", "1", "--budget-seconds", "5", "--format", "json"]), progress: true });
    deep.onProgress = null;
    engineMs = answer.ms;
    if (answer.output) report = plan ? mergeReports(explored.report, plan.kept, JSON.parse(answer.output)) : JSON.parse(answer.output);
    else failure = (answer.errors || answer.error || "").split("\n")[0];
  }
  const ms = engineMs ?? performance.now() - started;
  if (report) {
    explored = { texts, report };
    studio.explore = { report, ms, texts, kept: plan?.kept.length ?? 0, asked: plan ? plan.goals.length : report.targets.length };
    takeAnswers(report);
    const reused = plan ? `，重用 ${plan.kept.length} 个答案、重探 ${plan.goals.length} 个` : "";
    $("#explore-status").textContent = `${report.targets.length} 个目标：${report.counts.reached} 可达 · ${report.counts.refuted} 已证不可达 · ${report.counts.exhausted} 穷尽 · ${report.counts.unknown} 未知（${(ms / 1000).toFixed(1)} s${reused}）`;
  } else {
    $("#explore-status").textContent = `探索未运行：${failure}`;
  }
  const facts = factsPath();
  const linted = await deep.call(projectRequest(["lint", ...nights, ...(facts ? ["--facts", facts] : []), "--format", "json"]));
  if (linted.output) {
    const findings = JSON.parse(linted.output).findings;
    for (const [path, text] of snapshot) studio.projectFindings.set(path, { text, findings: findings.filter((f) => f.file === path) });
    if (studio.active) showDiagnostics();
  }
  projectBusy = false;
  const changed = [...studio.files].some(([path, text]) => snapshot.get(path) !== text);
  if (projectAgain || changed) {
    projectAgain = false;
    runProject();
  }
}

function takeAnswers(report) {
  answersByNight = new Map();
  const reached = new Map();
  for (const target of report.targets) {
    const match = /^node:(\d+):(.+)$/.exec(target.target);
    if (!match) continue;
    const night = Number(match[1]);
    if (!answersByNight.has(night)) answersByNight.set(night, new Map());
    answersByNight.get(night).set(match[2], target);
    if (target.answer === "reached") reached.set(`${night}:${match[2]}`, true);
  }
  lostByNight = new Map();
  for (const key of previousReached.keys()) {
    if (reached.has(key)) continue;
    const [night, id] = [Number(key.split(":")[0]), key.slice(key.indexOf(":") + 1)];
    if (answersByNight.get(night)?.has(id)) {
      if (!lostByNight.has(night)) lostByNight.set(night, new Set());
      lostByNight.get(night).add(id);
    }
  }
  previousReached = reached;
  // Kept across reloads, so that an edit made before the next answers is still compared.
  localStorage.setItem(REACHED_KEY, JSON.stringify([...reached.keys()]));
  paintMapAnswers();
}

function paintMapAnswers() {
  const night = nightNumber(studio.active ?? "");
  map.setAnswers(answersByNight.get(night) ?? new Map(), lostByNight.get(night) ?? new Set());
}

// --- the map -----------------------------------------------------------------------------
let mapTimer = 0, mapText = null, mapFit = false;
function scheduleMap() {
  clearTimeout(mapTimer);
  // A long night is laid out in the page (see StoryMap.show): only once the author pauses.
  const long = (studio.files.get(studio.active)?.length ?? 0) > 400_000;
  mapTimer = setTimeout(updateMap, long ? 2000 : 150);
}

async function updateMap() {
  const path = studio.active, text = studio.files.get(path);
  if (!isNight(path)) {
    map.clear();
    $("#map-status").textContent = "这个文件不是夜晚，没有地图";
    return;
  }
  if (text === mapText) return;
  let night;
  try {
    night = JSON.parse(text);
  } catch {
    $("#map-status").textContent = "文本暂不是完整的 JSON，地图保持上一次的样子";
    return;
  }
  mapText = text;
  const graph = nightGraph(night);
  const ms = await map.show(graph, { fit: mapFit });
  if (ms === null) return;
  mapFit = false;
  studio.layoutMs.push(ms);
  $("#map-status").textContent = `${graph.nodes.length} 个节点 · 布局 ${ms.toFixed(0)} ms`;
  paintMapAnswers();
  highlightCursorNode();
}

function highlightCursorNode() {
  const node = nodeAt(currentOutline().nodes, view.state.selection.main.head);
  map.highlight(node?.id ?? null);
}

function showAnswer(id) {
  const answer = answersByNight.get(nightNumber(studio.active))?.get(id);
  const panel = $("#answer");
  panel.replaceChildren();
  const title = document.createElement("b");
  title.textContent = id;
  panel.append(title);
  if (!answer) {
    panel.append(" · 还没有探索结果");
    return;
  }
  const names = { reached: "可达", refuted: "已证不可达", exhausted: "穷尽搜索后不可达", unknown: "预算内未知" };
  const lost = lostByNight.get(nightNumber(studio.active))?.has(id) ? "（刚才的编辑使它不可达）" : "";
  panel.append(` · ${names[answer.answer] ?? answer.answer}${lost}`);
  if (answer.reason) {
    const reason = document.createElement("div");
    reason.className = "reason";
    reason.textContent = `原因：${answer.reason}`;
    panel.append(reason);
  }
  if (answer.path) {
    const button = document.createElement("button");
    button.textContent = "见证路径";
    button.id = "show-path";
    const list = document.createElement("ol");
    list.hidden = true;
    for (const step of answer.path) {
      const item = document.createElement("li");
      item.textContent = `第${step.night}夜：${step.choices.join(" → ") || "（无选择）"}${step.upgrade ? ` · 升级 ${step.upgrade}` : ""}`;
      list.append(item);
    }
    button.onclick = () => (list.hidden = !list.hidden);
    panel.append(" ", button, list);
  }
}

// --- the inspector -----------------------------------------------------------------------
let inspector;
let inspectorTyping = false; // while a field's own keystroke goes into the text
let inspected = { key: null, text: null };

function cursorNode() {
  return nodeAt(currentOutline().nodes, view.state.selection.main.head);
}

function updateInspector(force = false) {
  const node = cursorNode();
  if (!node) {
    inspected = { key: null, text: null };
    inspector.show(null, null);
    return;
  }
  const key = `${studio.active}#${node.id}`, text = view.state.sliceDoc(node.from, node.to);
  if (!force && inspected.key === key && inspected.text === text) return;
  inspected = { key, text };
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    inspector.show(key, `节点 ${node.id ?? ""} 暂不是完整的 JSON：改好文本后这里再显示它的字段`);
    return;
  }
  inspector.show(key, data);
}

// A field's edit: the one span it names in the node under the cursor, into the text's history.
function inspectorChange(make, typed) {
  const node = cursorNode();
  if (!node || `${studio.active}#${node.id}` !== inspected.key) return;
  const tree = ensureSyntaxTree(view.state, view.state.doc.length, 500);
  const change = make(view.state.doc.toString(), node.from, tree ?? undefined);
  if (!change) return;
  inspectorTyping = typed;
  try {
    view.dispatch({ changes: change, userEvent: typed ? "input.type.inspector" : "input.inspector" });
  } finally {
    inspectorTyping = false;
  }
  if (!typed) return updateInspector(true);
  const after = cursorNode();
  if (!after) return;
  inspected = { key: inspected.key, text: view.state.sliceDoc(after.from, after.to) };
  try {
    inspector.took(JSON.parse(inspected.text));
  } catch {
    // the field's edit keeps the node whole; a text that was not whole stays as it was
  }
}

function makeInspector() {
  inspector = new Inspector($("#inspector"), {
    set: (path, value, { typed = false } = {}) =>
      inspectorChange((text, from, tree) => setValue(text, from, path, value, tree), typed),
    append: (path, value) => inspectorChange((text, from, tree) => append(text, from, path, value, tree), false),
    measure: (text) => quick.call({ measure: [text] }),
    undo: () => undo(view),
    redo: () => redo(view),
    words: () => ({
      nodes: currentOutline().nodes.map((node) => node.id).filter(Boolean),
      targets: [...ids.targets].sort(),
      speakers: [...ids.speakers].sort(),
      portraits: [...new Set([...ids.portraits, ...studio.portraits])].sort(),
    }),
  });
  studio.inspector = inspector;
}

// --- the state a preview starts from -------------------------------------------------------
// studio.preset: { kind, night, node, state (the game's save object), count, missed, edited }
studio.preset = null;

async function takePreset(kind) {
  const node = cursorNode();
  const status = $("#preset .preset-status");
  if (!node?.id || !isNight(studio.active)) {
    status.textContent = "先把光标放进一个夜晚的节点";
    return null;
  }
  if (!studio.explore) {
    status.textContent = "还没有探索结果：稍等探索结束";
    return null;
  }
  const night = nightNumber(studio.active);
  const paths = pathsThrough(studio.explore.report.targets, night);
  status.textContent = `重放 ${paths.length} 条见证路径…`;
  const answer = await deep.call({ ...projectRequest([]), witness: { nights: nightPaths(), paths, night, node: node.id } });
  if (answer.error) {
    status.textContent = `重放失败：${answer.error}`;
    return null;
  }
  const states = answer.states.map((entry) => JSON.parse(entry.save));
  const state = choosePreset(states, kind);
  if (!state) {
    studio.preset = null;
    renderPreset(`没有见证路径经过第${night}夜的 ${node.id}`);
    return null;
  }
  studio.preset = { kind, night, node: node.id, state, count: states.length, missed: answer.missed.length, edited: false };
  renderPreset();
  return studio.preset;
}

// What the status line says of the state: the clerk's and how it was chosen, or, once a
// field was changed by hand, that it is no longer that clerk's.
function presetStatus(chosen) {
  if (!chosen) return "选一位店员：从探索的见证路径里取这个节点的状态";
  const { name, rule } = PRESETS[chosen.kind];
  const where = `第${chosen.night}夜 ${chosen.node}`;
  if (chosen.edited) return `已手动修改：${where} 的状态，不再是${name}的预设`;
  return `${name}：${where}，${chosen.count} 条见证路径经过这里，取${rule}的一个${chosen.missed ? `（${chosen.missed} 条在改过的夜里走不通）` : ""}`;
}

function renderPreset(message) {
  const panel = $("#preset");
  const buttons = document.createElement("div");
  buttons.className = "preset-buttons";
  for (const [kind, preset] of Object.entries(PRESETS)) {
    const button = document.createElement("button");
    button.textContent = preset.name;
    button.dataset.preset = kind;
    button.title = `在光标所在的节点：见证路径经过这里时的状态中，${preset.rule}的一个`;
    button.onclick = () => takePreset(kind);
    buttons.append(button);
  }
  const title = document.createElement("h4");
  title.textContent = "预览的起始状态";
  const status = document.createElement("div");
  status.className = "preset-status";
  const chosen = studio.preset;
  status.textContent = message ?? presetStatus(chosen);
  panel.replaceChildren(title, buttons, status);
  if (!chosen) return;
  const grid = document.createElement("div");
  grid.className = "state";
  const names = { currentNight: "夜", money: "金钱", sanity: "精神", anomaly: "异常", flags: "标记", unlockedClues: "线索", equipment: "装备", relations: "关系" };
  const fields = fieldsOf(chosen.state);
  for (const [field, name] of Object.entries(names)) {
    const label = document.createElement("label");
    label.textContent = name;
    const list = !["currentNight", "money", "sanity", "anomaly"].includes(field);
    const input = document.createElement(list ? "textarea" : "input");
    input.value = fields[field];
    input.dataset.field = field;
    if (list) {
      input.className = "wide";
      input.rows = Math.min(Math.max(fields[field].split("\n").length, 2), 6);
      input.placeholder = field === "relations" ? "每行一位：客人 数值" : "每行一个";
    }
    input.oninput = () => {
      const result = withField(studio.preset.state, field, input.value);
      input.classList.toggle("invalid", Boolean(result.error));
      input.title = result.error ?? "";
      if (result.error) return;
      studio.preset.state = result.state;
      studio.preset.edited = true;
      // Only the line: the fields stay as typed, with the focus where it is.
      status.textContent = presetStatus(studio.preset);
    };
    grid.append(label, input);
  }
  panel.append(grid);
}

// --- play from a node ----------------------------------------------------------------------
// The game's web build (game/, same origin) in a phone-sized frame, started from the node
// with the starting state and the project's nights; it reports the state after each step.
const preview = { night: null, node: null, save: null, timer: 0, before: null, lastSave: null };
studio.previewState = null; // the game's save after its last step
studio.previewLine = ""; // what its live region read last

function startingState(night, node) {
  const preset = studio.preset && studio.preset.night === night && studio.preset.node === node ? studio.preset.state : null;
  const state = preset ? structuredClone(preset) : {
    schemaVersion: 1, currentNight: night, currentNodeId: node, money: 0, sanity: 100, anomaly: 0,
    flags: [], equipment: [], unlockedClues: [], unlockedEndings: [], executedActions: [], relations: [],
  };
  return { ...state, currentNight: night, currentNodeId: node };
}

// Offline, the game plays only from the copy its worker kept when the preview was first
// opened online; without one the frame would show the browser's error page.
async function gameKept() {
  if (navigator.onLine || !("serviceWorker" in navigator)) return true;
  // The nearest registration: the studio's own, whose scope holds game/ too, until the game's.
  const scope = new URL("game/", location.href).href;
  const registration = await navigator.serviceWorker.getRegistration(scope);
  return Boolean(registration?.active && registration.scope === scope);
}

async function playFrom(night, node) {
  Object.assign(preview, { night, node, save: JSON.stringify(startingState(night, node)), before: null, lastSave: null });
  studio.previewState = null;
  studio.previewLine = "";
  $("#preview").hidden = false;
  const preset = studio.preset?.night === night && studio.preset.node === node ? studio.preset : null;
  const from = preset ? `${PRESETS[preset.kind].name}${preset.edited ? "（已手动修改）" : ""}` : "新开局的状态";
  $("#preview-title").textContent = `第${night}夜 ${node} · ${from}`;
  requestAnimationFrame(fitPhone); // once the pane is laid out
  if (!(await gameKept())) {
    $("#preview-frame").src = "about:blank";
    const note = document.createElement("p");
    note.className = "note";
    note.textContent = "离线时还不能试玩：游戏要在联网时打开一次预览，才会保存在本机。";
    $("#preview-state").replaceChildren(note);
    return;
  }
  $("#preview-frame").src = `game/index.html?preview&run=${Date.now()}`;
  renderPreviewState();
}

function playHere() {
  const node = cursorNode();
  if (!node?.id || !isNight(studio.active)) {
    $("#notice").textContent = "先把光标放进一个夜晚的节点，再从这里试玩";
    return;
  }
  playFrom(nightNumber(studio.active), node.id);
}

// 390 × 844 CSS pixels, scaled to the room the pane has.
function fitPhone() {
  const room = $("#preview .phone").getBoundingClientRect();
  const scale = Math.min(1, room.width / 390, room.height / 844);
  $("#preview-frame").style.transform = `translateX(-50%) scale(${scale})`;
}

function previewMessage(event) {
  const frame = $("#preview-frame");
  if (event.origin !== location.origin || event.source !== frame.contentWindow || !event.data?.quietwickPreview) return;
  if (event.data.quietwickPreview === "waiting") {
    const nights = Object.fromEntries(nightPaths().map((path) => [path.split("/").pop(), studio.files.get(path)]));
    frame.contentWindow.postMessage({ quietwickPreview: "start", nights, save: preview.save }, location.origin);
  } else if (event.data.quietwickPreview === "state") {
    studio.previewLine = event.data.line;
    // A new save is a step taken: what it changed is marked until the next one.
    if (event.data.save && event.data.save !== preview.lastSave) {
      preview.lastSave = event.data.save;
      preview.before = studio.previewState;
      studio.previewState = JSON.parse(event.data.save);
    }
    renderPreviewState();
  }
}

function renderPreviewState() {
  const panel = $("#preview-state");
  const state = studio.previewState ?? JSON.parse(preview.save ?? "null");
  panel.replaceChildren();
  if (!state) return;
  const before = preview.before;
  const rows = [
    ["夜", state.currentNight, before?.currentNight], ["节点", state.currentNodeId, before?.currentNodeId],
    ["金钱", state.money, before?.money], ["精神", state.sanity, before?.sanity], ["异常", state.anomaly, before?.anomaly],
    ["标记", state.flags.length, before?.flags.length], ["线索", state.unlockedClues.length, before?.unlockedClues.length],
    ["装备", state.equipment.join("、") || "无", before?.equipment.join("、") || "无"],
    ["关系", state.relations.map((r) => `${r.guestId} ${r.value}`).join("、") || "无", before?.relations.map((r) => `${r.guestId} ${r.value}`).join("、") || "无"],
  ];
  for (const [name, value, was] of rows) {
    const label = document.createElement("span");
    label.className = "name";
    label.textContent = name;
    const shown = document.createElement("span");
    shown.dataset.state = name;
    shown.textContent = String(value);
    if (before && was !== value) shown.className = "changed";
    panel.append(label, shown);
  }
}

// An edit while the preview plays: it starts again at the same node with the edited nights.
function previewEdited() {
  if ($("#preview").hidden || preview.node === null) return;
  clearTimeout(preview.timer);
  preview.timer = setTimeout(() => playFrom(preview.night, preview.node), 1500);
}

// --- editor ------------------------------------------------------------------------------
function goToNode(id) {
  const node = currentOutline().nodes.find((entry) => entry.id === id);
  if (!node) return false;
  view.dispatch({ selection: { anchor: node.idFrom + 1, head: node.idTo - 1 }, scrollIntoView: true });
  view.focus();
  return true;
}

function goToTargetAtCursor() {
  const head = view.state.selection.main.head;
  const target = currentOutline().targets.find((entry) => head >= entry.from && head <= entry.to);
  return target ? goToNode(target.id) : false;
}

// F2 on a node id or a target: the node renamed in its night and in the catalogues that
// name nodes (the staging map, the facts), in one step that 撤销改名 takes back.
let lastRename = null;
function renameAtCursor() {
  const head = view.state.selection.main.head;
  const flag = flagAt(head);
  if (flag) return renameFlagAt(flag);
  const found = currentOutline();
  const spot = [...found.targets, ...found.nodes.map((n) => ({ id: n.id, from: n.idFrom, to: n.idTo }))].find((entry) => head >= entry.from && head <= entry.to);
  if (!spot?.id || !found.nodes.some((node) => node.id === spot.id)) return false;
  const name = window.prompt(`把节点 ${spot.id} 改名为：`, spot.id);
  if (!name || name === spot.id) return true;
  if (!validNodeId(name) || found.nodes.some((node) => node.id === name)) {
    $("#notice").textContent = `不能改名为「${name}」：${validNodeId(name) ? "这一夜已有这个节点" : "节点名只用字母、数字和下划线"}`;
    return true;
  }
  renameNode(spot.id, name);
  return true;
}

// The flag a "flag:NAME" string under the cursor names, if the cursor is in one.
function flagAt(head) {
  const line = view.state.doc.lineAt(head);
  const pattern = /"flag:([A-Za-z0-9_]+)"/g;
  for (let match; (match = pattern.exec(line.text));) {
    const from = line.from + match.index;
    if (head > from && head < from + match[0].length) return match[1];
  }
  return null;
}

// F2 on a flag: renamed in every file of the project, in one step 撤销改名 takes back. A name
// another flag has already is refused: the two would become one.
function renameFlagAt(flag) {
  const name = window.prompt(`把标记 ${flag} 改名为：`, flag);
  if (!name || name === flag) return true;
  const taken = [...studio.files.values()].some((text) => text.includes(`"flag:${name}"`));
  if (!validFlag(name) || taken) {
    $("#notice").textContent = `不能改名为「${name}」：${validFlag(name) ? "项目里已有这个标记" : "标记名只用字母、数字和下划线"}`;
    return true;
  }
  applyRename([...studio.files.keys()], (text) => flagRenameChanges(text, flag, name), flag, name);
  return true;
}

function setFileText(path, change) {
  if (path === studio.active) {
    view.dispatch(change);
    return;
  }
  const state = (studio.states.get(path) ?? makeState(studio.files.get(path))).update(change).state;
  studio.states.set(path, state);
  const text = state.doc.toString();
  studio.files.set(path, text);
  store.put(path, text);
}

function renameNode(from, to) {
  const paths = [studio.active, ...[...studio.files.keys()].filter((path) => !isNight(path))];
  applyRename(paths, (text) => renameChanges(text, from, to), from, to);
}

function applyRename(paths, changesOf, from, to) {
  const before = new Map();
  for (const path of paths) {
    const changes = changesOf(studio.files.get(path));
    if (!changes.length) continue;
    before.set(path, studio.files.get(path));
    setFileText(path, { changes });
  }
  lastRename = { from, to, before };
  $("#undo-rename").hidden = false;
  $("#notice").textContent = `已把 ${from} 改名为 ${to}：${[...before.keys()].map((p) => p.split("/").pop()).join("、")}`;
  scheduleProject();
  renderTabs();
}

function undoRename() {
  if (!lastRename) return;
  for (const [path, text] of lastRename.before)
    setFileText(path, { changes: { from: 0, to: (path === studio.active ? view.state.doc : EditorState.create({ doc: studio.files.get(path) }).doc).length, insert: text } });
  $("#notice").textContent = `已撤销改名 ${lastRename.from} → ${lastRename.to}`;
  lastRename = null;
  $("#undo-rename").hidden = true;
  scheduleProject();
}

// Before publishing: the nights lint without an error (with the facts), every ending is
// reached by the explorer, and saves of the last release read under these nights.
async function publishCheck() {
  const panel = $("#answer");
  panel.textContent = "发布检查中…";
  const nights = nightPaths(), facts = factsPath();
  const released = [...studio.files.keys()].find((path) => path.endsWith("released-ids.json"));
  const items = [];
  const linted = await deep.call(projectRequest(["lint", ...nights, ...(facts ? ["--facts", facts] : []), "--format", "json"]));
  const lintReport = linted.output ? JSON.parse(linted.output) : null;
  items.push({ name: "检查无错误", ok: lintReport?.errors === 0, detail: lintReport ? `${lintReport.errors} 个错误，${lintReport.warnings} 个警告` : linted.errors || linted.error });
  const explored = await deep.call(projectRequest(["explore", ...nights, "--threads", "1", "--budget-seconds", "5", "--format", "json"]));
  const endings = explored.output ? JSON.parse(explored.output).targets.filter((t) => t.target.startsWith("ending:")) : [];
  const missed = endings.filter((t) => t.answer !== "reached").map((t) => t.target.slice("ending:".length));
  items.push({ name: "每个结局都可达", ok: endings.length > 0 && missed.length === 0, detail: explored.output ? (missed.length ? `未达：${missed.join("、")}` : `${endings.length} 个结局都可达`) : "夜晚读不出来，探索没有运行" });
  if (released) {
    const compat = await deep.call(projectRequest(["compat", released, ...nights, "--format", "json"]));
    const report = compat.output ? JSON.parse(compat.output) : null;
    items.push({ name: "旧存档可读", ok: compat.status === 0 && report?.errors === 0, detail: report ? (report.errors ? report.findings.filter((f) => f.severity === "error").map((f) => f.message).slice(0, 3).join("；") : "上一版的存档都能继续") : compat.errors || compat.error });
  } else {
    items.push({ name: "旧存档可读", ok: false, detail: "项目里没有上一版的发布记录（released-ids.json）" });
  }
  studio.publish = { items, passed: items.every((item) => item.ok) };
  panel.replaceChildren();
  const title = document.createElement("b");
  title.textContent = studio.publish.passed ? "发布检查通过" : "发布检查未通过";
  panel.append(title);
  const list = document.createElement("ul");
  list.id = "publish-items";
  for (const item of items) {
    const row = document.createElement("li");
    row.className = item.ok ? "ok" : "failed";
    row.textContent = `${item.ok ? "✓" : "✗"} ${item.name}：${item.detail}`;
    list.append(row);
  }
  panel.append(list);
  return studio.publish;
}

// A key where one is being typed: the keys the schema gives the object the cursor is in.
function completeKey(context) {
  const line = context.state.doc.lineAt(context.pos);
  if (!/(^|[{,])\s*"?[A-Za-z]*$/.test(line.text.slice(0, context.pos - line.from))) return null;
  const tree = ensureSyntaxTree(context.state, context.pos, 200);
  const found = keyCompletion(context.state.doc.toString(), context.pos, tree ?? undefined, context.explicit);
  if (!found?.options.length) return null;
  // Matched on the word after the quote; taken, the whole key from its quote is replaced.
  const quote = found.word - found.from;
  return {
    from: found.word,
    options: found.options.map((option) => ({
      label: option.key, detail: option.detail, type: "property",
      apply: (editor, completion, from, to) => {
        const start = from - quote, end = editor.state.sliceDoc(to, to + 1) === '"' ? to + 1 : to;
        editor.dispatch({
          changes: { from: start, to: end, insert: option.insert },
          selection: { anchor: start + option.insert.length - option.cursor },
          userEvent: "input.complete",
        });
      },
    })),
    validFor: /^[A-Za-z]*$/,
  };
}

function complete(context) {
  const key = completeKey(context);
  if (key) return key;
  const line = context.state.doc.lineAt(context.pos);
  const found = completionContext(line.text.slice(0, context.pos - line.from));
  if (!found) return null;
  let words;
  if (found.field === "next" || found.field === "startNodeId") words = currentOutline().nodes.map((node) => node.id).filter(Boolean);
  else if (found.field === "target") words = [...ids.targets];
  else if (found.field === "operation") words = operationsFor(context.state.doc.sliceString(Math.max(0, context.pos - 2000), context.pos));
  else if (found.field === "speaker") words = [...ids.speakers];
  else words = [...new Set([...ids.portraits, ...studio.portraits])];
  const detail = { next: "节点", startNodeId: "节点", target: "目标", operation: "操作", speaker: "说话人", portrait: "立绘" }[found.field];
  return {
    from: context.pos - found.typed.length,
    options: [...new Set(words)].sort().map((label) => ({ label, detail, type: requirementOperations.includes(label) ? "keyword" : "variable" })),
    validFor: /^[\w:\u4e00-\u9fff]*$/,
  };
}

// Hovering a node id (its own or a target's) shows the node's speaker and text.
const nodeHover = hoverTooltip((editor, position) => {
  const found = currentOutline();
  const spot = [...found.targets, ...found.nodes.map((n) => ({ id: n.id, from: n.idFrom, to: n.idTo }))].find((entry) => position >= entry.from && position <= entry.to);
  if (!spot?.id) return null;
  const node = found.nodes.find((entry) => entry.id === spot.id);
  if (!node) return null;
  let data;
  try {
    data = JSON.parse(editor.state.sliceDoc(node.from, node.to));
  } catch {
    return null;
  }
  return {
    pos: spot.from, end: spot.to, above: true,
    create() {
      const dom = document.createElement("div");
      dom.className = "node-hover";
      const speaker = document.createElement("b");
      speaker.textContent = `${data.speaker ?? ""}`;
      dom.append(speaker, document.createElement("br"), String(data.text ?? ""));
      return { dom };
    },
  };
});

function makeState(text) {
  return EditorState.create({
    doc: text,
    extensions: [
      lineNumbers(), history(), drawSelection(), highlightActiveLine(), bracketMatching(), highlightSelectionMatches(),
      json(), syntaxHighlighting(defaultHighlightStyle), lintGutter(),
      autocompletion({ override: [complete] }), nodeHover,
      keymap.of([{ key: "F12", run: goToTargetAtCursor }, { key: "F2", run: renameAtCursor }, { key: "Mod-b", run: goToTargetAtCursor }, ...completionKeymap, ...searchKeymap, ...historyKeymap, ...defaultKeymap]),
      EditorView.domEventHandlers({
        mousedown(event, editor) {
          if (!(event.ctrlKey || event.metaKey)) return false;
          const position = editor.posAtCoords({ x: event.clientX, y: event.clientY });
          if (position === null) return false;
          editor.dispatch({ selection: { anchor: position } });
          return goToTargetAtCursor();
        },
      }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) edited(update.state.doc.toString());
        if (update.selectionSet || update.docChanged) {
          highlightCursorNode();
          if (!inspectorTyping) updateInspector();
        }
      }),
    ],
  });
}

function edited(text) {
  const path = studio.active;
  studio.files.set(path, text);
  version++;
  keystrokes.push({ version, time: performance.now() });
  studio.saving = store.put(path, text); // kept as typed
  scheduleLint();
  scheduleMap();
  scheduleProject();
  previewEdited();
}

function open(path) {
  if (studio.active) studio.states.set(studio.active, view.state);
  studio.active = path;
  if (!studio.states.has(path)) studio.states.set(path, makeState(studio.files.get(path)));
  view.setState(studio.states.get(path));
  outlineCache = { text: null, value: { nodes: [], targets: [] } };
  mapText = null;
  mapFit = true;
  $("#answer").textContent = "点击地图上的节点：跳到它的文本，看探索结果";
  showDiagnostics();
  scheduleLint();
  updateMap();
  paintMapAnswers();
  updateInspector(true);
}

function renderTabs() {
  const tabs = $("#tabs");
  tabs.replaceChildren();
  for (const path of studio.files.keys()) {
    const tab = document.createElement("button");
    tab.className = "tab" + (path === studio.active ? " active" : "");
    const errors = diagnosticsFor(path).filter((f) => f.severity === "error").length;
    tab.textContent = path.split("/").pop() + (errors ? ` (${errors})` : "");
    tab.dataset.path = path;
    tab.onclick = () => open(path);
    tabs.append(tab);
  }
}

async function loadProject(files) {
  studio.files = new Map(files.map((file) => [file.path, file.text]));
  explored = null;
  studio.states = new Map();
  studio.findings = new Map();
  studio.projectFindings = new Map();
  ids = collectIds([...studio.files.values()]);
  studio.active = null;
  $("#welcome").hidden = studio.files.size > 0;
  const first = nightPaths()[0] ?? [...studio.files.keys()][0];
  if (first) open(first);
  renderTabs();
  scheduleProject();
}

async function openShipped() {
  const index = await (await fetch("project/index.json")).json();
  const files = await Promise.all(index.files.map(async (path) => ({ path, text: await (await fetch(`project/${path}`)).text() })));
  await store.replaceAll(files);
  previousReached = new Map();
  await forgetFolder();
  await loadProject(files);
}

async function forgetFolder() {
  Object.assign(folder, { handle: null, disk: new Map(), texts: new Map() });
  await store.setMeta("folder", null);
  showFolder();
}

function projectPathFor(name) {
  if (name === "facts.json") return "docs/story/facts.json";
  return `assets/narrative/${name}`;
}

// The folder on disk: its handle, where each project file lives in it, and what it holds.
const folder = { handle: null, disk: new Map(), texts: new Map() };

function showFolder() {
  $("#write-back").hidden = !folder.handle;
  $("#write-back").title = folder.handle ? `把改过的文件写回「${folder.handle.name}」` : "";
}

async function openFolder(handle) {
  const files = await readFolder(handle);
  if (!files.length) throw new Error("这个文件夹里没有夜晚文件");
  folder.handle = handle;
  folder.disk = new Map(files.map((file) => [file.path, file.disk]));
  folder.texts = new Map(files.map((file) => [file.path, file.text]));
  await store.setMeta("folder", { handle, disk: [...folder.disk], texts: [...folder.texts] });
  await store.replaceAll(files);
  previousReached = new Map();
  await loadProject(files);
  showFolder();
}
studio.openFolder = openFolder;

async function writeBack() {
  const files = [...studio.files].map(([path, text]) => ({ path, text, disk: folder.disk.get(path) ?? projectDiskPath(path) }));
  const written = await writeFolder(folder.handle, files, folder.texts);
  await store.setMeta("folder", { handle: folder.handle, disk: [...folder.disk], texts: [...folder.texts] });
  studio.lastWrite = written;
  $("#notice").textContent = written.length ? `已写回 ${written.length} 个文件：${written.map((p) => p.split("/").pop()).join("、")}` : "磁盘上的文件已是最新";
  return written;
}

// Where a file the folder did not have goes: beside the nights the folder had.
function projectDiskPath(path) {
  const night = [...folder.disk.values()].find((parts) => /^night\d+\.json$/.test(parts.at(-1)));
  const name = path.split("/").pop();
  return night ? [...night.slice(0, -1), name] : [name];
}

async function importFiles(list) {
  const files = new Map(studio.files);
  for (const file of list) {
    if (file.name.endsWith(".zip")) {
      const entries = unzipSync(new Uint8Array(await file.arrayBuffer()));
      for (const [path, bytes] of Object.entries(entries)) if (path.endsWith(".json")) files.set(path, strFromU8(bytes));
    } else {
      files.set(projectPathFor(file.name), await file.text());
    }
  }
  const all = [...files].map(([path, text]) => ({ path, text }));
  await store.replaceAll(all);
  await loadProject(all);
}

// A night after the project's last (or the first of an empty project): its opening line,
// which ends the night, so it lints clean at once and the author writes on from there.
async function newNight() {
  const number = Math.max(0, ...nightPaths().map(nightNumber)) + 1;
  const path = projectPathFor(`night${number}.json`);
  const start = `N${String(number).padStart(2, "0")}_open`;
  const night = { schemaVersion: 1, startNodeId: start, nodes: [{ id: start, speaker: "夜班记录", text: "这一夜的第一句。", next: "" }] };
  const text = `${JSON.stringify(night, null, 2)}\n`;
  studio.files.set(path, text);
  studio.saving = store.put(path, text);
  await studio.saving;
  ids = collectIds([...studio.files.values()]);
  $("#welcome").hidden = true;
  open(path);
  renderTabs();
  scheduleProject();
  return path;
}
studio.newNight = newNight;

function exportZip() {
  const entries = {};
  for (const [path, text] of studio.files) entries[path] = strToU8(text);
  const blob = new Blob([zipSync(entries)], { type: "application/zip" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "quietwick-nights.zip";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

async function start() {
  store = await new ProjectStore().ready();
  studio.pictures = (await (await fetch("project/pictures.json")).json()).pictures;
  studio.portraits = studio.pictures.filter((p) => p.startsWith("assets/portraits/")).map((p) => p.slice("assets/portraits/".length, -4));
  view = new EditorView({ parent: $("#editor"), state: makeState("") });
  studio.view = view;
  makeInspector();
  renderPreset();
  map = new StoryMap($("#map"), {
    onSelect(id) {
      goToNode(id);
      showAnswer(id);
    },
  });
  $("#open-shipped").onclick = $("#welcome-shipped").onclick = () => openShipped();
  $("#import").onclick = () => $("#import-input").click();
  $("#import-input").onchange = (event) => importFiles([...event.target.files]);
  $("#export").onclick = exportZip;
  $("#new-night").onclick = $("#welcome-new").onclick = () => newNight();
  $("#undo-rename").onclick = undoRename;
  $("#publish").onclick = () => publishCheck();
  $("#play").onclick = playHere;
  $("#preview-close").onclick = () => {
    $("#preview").hidden = true;
    $("#preview-frame").src = "about:blank";
  };
  window.addEventListener("message", previewMessage);
  window.addEventListener("resize", () => $("#preview").hidden || fitPhone());
  if ("showDirectoryPicker" in window) {
    $("#open-folder").hidden = false;
    $("#open-folder").onclick = async () => {
      try {
        await openFolder(await window.showDirectoryPicker({ mode: "readwrite" }));
      } catch (error) {
        if (error?.name !== "AbortError") $("#notice").textContent = `打不开文件夹：${error.message}`;
      }
    };
  }
  $("#write-back").onclick = () => writeBack().catch((error) => ($("#notice").textContent = `写回失败：${error.message}`));
  const kept = await store.getMeta("folder");
  if (kept) Object.assign(folder, { handle: kept.handle, disk: new Map(kept.disk), texts: new Map(kept.texts) });
  showFolder();
  const saved = await store.all();
  await loadProject(saved);
  if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});
  studio.ready = true;
}

// For the tests and the budgets: what the gutter shows, and a layout of a generated night.
studio.diagnostics = () => {
  const list = [];
  forEachDiagnostic(view.state, (diagnostic, from) =>
    list.push({ line: view.state.doc.lineAt(from).number, severity: diagnostic.severity, message: diagnostic.message }));
  return list;
};
// Frames while the map pans, one step a frame: their intervals, for the smoothness budget.
studio.measurePan = (frames = 90) => new Promise((resolve) => {
  const intervals = [];
  let last = null, left = frames;
  const step = (now) => {
    if (last !== null) intervals.push(now - last);
    last = now;
    map.transform.x -= 4;
    map.transform.y -= 3;
    map.applyTransform();
    if (--left > 0) requestAnimationFrame(step);
    else resolve(intervals);
  };
  requestAnimationFrame(step);
});
studio.centerOn = (id) => map.center(id);
studio.layoutGenerated = async (count) => {
  const started = performance.now();
  const graph = nightGraph(generateNight(count));
  const ms = await map.show(graph, { fit: true });
  return { nodes: graph.nodes.length, layoutMs: ms, totalMs: performance.now() - started };
};

start();
