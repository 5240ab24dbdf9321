// Edits of one value inside a night's text that touch only that value's span: the inspector
// writes a field through these, so the author's formatting everywhere else is kept. A path
// leads from a node's object to the value: ["choices", 1, "requirements", 0, "target"].
import { parser } from "@lezer/json";

const VALUES = new Set(["Object", "Array", "String", "Number", "True", "False", "Null"]);

function properties(text, object) {
  const list = [];
  for (let child = object.firstChild; child; child = child.nextSibling) {
    if (child.name !== "Property") continue;
    const name = child.getChild("PropertyName");
    let value = name?.nextSibling;
    while (value && !VALUES.has(value.name)) value = value.nextSibling;
    let key = null;
    try {
      key = name ? JSON.parse(text.slice(name.from, name.to)) : null;
    } catch {
      key = null;
    }
    list.push({ key, from: child.from, to: child.to, value: value ? { from: value.from, to: value.to, node: value } : null });
  }
  return list;
}

function items(array) {
  const list = [];
  for (let child = array.firstChild; child; child = child.nextSibling)
    if (VALUES.has(child.name)) list.push({ from: child.from, to: child.to, value: { from: child.from, to: child.to, node: child } });
  return list;
}

// The Object node that starts at `from`.
function objectAt(tree, from) {
  for (let node = tree.resolveInner(from, 1); node; node = node.parent)
    if (node.name === "Object" && node.from === from) return node;
  return null;
}

// The container the last step of the path is taken in, and that step's entry if present.
function locate(text, tree, nodeFrom, path) {
  let container = objectAt(tree, nodeFrom);
  if (!container) return null;
  for (let index = 0; index < path.length; index++) {
    const step = path[index];
    const entries = typeof step === "number" ? (container.name === "Array" ? items(container) : null) : container.name === "Object" ? properties(text, container) : null;
    if (!entries) return null;
    const entry = typeof step === "number" ? entries[step] : entries.findLast((each) => each.key === step);
    if (index === path.length - 1) return { container, entries, entry: entry ?? null };
    if (!entry?.value) return null;
    container = entry.value.node;
  }
  return null;
}

// The indentation unit the text uses: the first indented line's, else two spaces.
export function indentUnit(text) {
  const match = /\n([ \t]+)\S/.exec(text);
  return match ? match[1] : "  ";
}

function lineIndent(text, position) {
  const start = text.lastIndexOf("\n", position - 1) + 1;
  return /^[ \t]*/.exec(text.slice(start))[0];
}

// Written at `indent` in steps of `unit`; with no unit, on one line.
function format(value, indent, unit) {
  if (!unit) return JSON.stringify(value);
  return JSON.stringify(value, null, unit).split("\n").join("\n" + indent);
}

// Whether the container is written on one line: new entries then stay on it.
const inline = (text, container) => !text.slice(container.from, container.to).includes("\n");

function insertEntry(text, container, entries, entryText, unit) {
  if (entries.length) {
    const last = entries[entries.length - 1];
    if (inline(text, container)) return { from: last.to, insert: `, ${entryText("", "")}` };
    const indent = lineIndent(text, last.from);
    return { from: last.to, insert: `,\n${indent}${entryText(indent, unit)}` };
  }
  const outer = lineIndent(text, container.from);
  const indent = outer + unit;
  return { from: container.from + 1, to: container.to - 1, insert: `\n${indent}${entryText(indent, unit)}\n${outer}` };
}

function removeEntry(text, container, entries, entry) {
  const index = entries.indexOf(entry);
  if (entries.length === 1) return { from: container.from + 1, to: container.to - 1, insert: "" };
  if (index > 0) return { from: entries[index - 1].to, to: entry.to, insert: "" };
  return { from: entry.from, to: entries[1].from, insert: "" };
}

// The change that sets the value at the path (a key added where it is missing), or removes
// it when `value` is undefined. Null when the path does not lead anywhere in the text.
export function setValue(text, nodeFrom, path, value, tree = parser.parse(text)) {
  const found = locate(text, tree, nodeFrom, path);
  if (!found) return null;
  const { container, entries, entry } = found;
  const unit = indentUnit(text);
  if (value === undefined) return entry ? removeEntry(text, container, entries, entry) : null;
  if (entry?.value) return { from: entry.value.from, to: entry.value.to, insert: format(value, lineIndent(text, entry.value.from), unit) };
  const key = path[path.length - 1];
  if (typeof key === "number") return null; // an array's entries are added with append
  return insertEntry(text, container, entries, (indent, step) => `${JSON.stringify(key)}: ${format(value, indent, step)}`, unit);
}

// The change that adds `value` at the end of the array at the path, the array made when the
// key is missing.
export function append(text, nodeFrom, path, value, tree = parser.parse(text)) {
  const found = locate(text, tree, nodeFrom, path);
  if (!found) return null;
  if (!found.entry?.value || found.entry.value.node.name !== "Array") return setValue(text, nodeFrom, path, [value], tree);
  const array = found.entry.value.node;
  const unit = indentUnit(text);
  return insertEntry(text, array, items(array), (indent, step) => format(value, indent, step), unit);
}

// Applies one change to a text (for the tests and for chaining).
export function applyChange(text, change) {
  return text.slice(0, change.from) + change.insert + text.slice(change.to ?? change.from);
}
