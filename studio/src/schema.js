// The keys of a night, a node, a choice, a requirement and an effect, from the night file's
// schema (night-schema.json): completion of a key where one is being typed, and every key
// the game would pass over without a word (it reads only the keys it knows). The values stay
// the engine's lint's to judge.
import { parser } from "@lezer/json";
import nightSchema from "./night-schema.json" with { type: "json" };

export { nightSchema };
const VALUES = new Set(["Object", "Array", "String", "Number", "True", "False", "Null"]);

function resolve(schema) {
  while (schema?.$ref) schema = nightSchema.$defs[schema.$ref.slice("#/$defs/".length)];
  return schema ?? null;
}

function keyOf(text, name) {
  try {
    return JSON.parse(text.slice(name.from, name.to));
  } catch {
    return null;
  }
}

function valueOf(property) {
  let value = property.getChild("PropertyName")?.nextSibling;
  while (value && !VALUES.has(value.name)) value = value.nextSibling;
  return value ?? null;
}

// The schema of an Object node of the tree, from the path that leads to it; null where the
// schema says nothing (inside a value it does not describe).
function schemaOfObject(text, object) {
  const steps = [];
  for (let node = object; node.parent; ) {
    const parent = node.parent;
    if (parent.name === "Property") {
      const name = parent.getChild("PropertyName");
      if (!name || name.from === node.from) return null; // a key is not an object
      steps.push(keyOf(text, name));
      node = parent.parent;
    } else if (parent.name === "Array") {
      steps.push(0);
      node = parent;
    } else if (parent.name === "JsonText") {
      break;
    } else {
      node = parent; // error recovery wraps nodes; go through
    }
    if (!node) return null;
  }
  let schema = resolve(nightSchema);
  for (const step of steps.reverse()) {
    if (typeof step === "number") schema = resolve(schema?.items);
    else schema = resolve(schema?.properties?.[step]);
    if (!schema) return null;
  }
  return schema;
}

function enclosingObject(tree, position) {
  for (let node = tree.resolveInner(position, -1); node; node = node.parent) if (node.name === "Object") return node;
  return null;
}

// What completes a key being typed: the string opened at a line's start or after { or ,
// (`"sp`), or on request an empty place between keys. { from, to, word, options } or null:
// the insert replaces from..to (the opening quote to a closing one typed already), and the
// word typed so far starts at `word`.
export function keyCompletion(text, position, tree = parser.parse(text), explicit = false) {
  const lineStart = text.lastIndexOf("\n", position - 1) + 1;
  const before = text.slice(lineStart, position);
  const typed = /(^|[{,])\s*"([A-Za-z]*)$/.exec(before);
  if (!typed && !(explicit && /(^|[{,])\s*$/.test(before))) return null;
  const object = enclosingObject(tree, position);
  const schema = object && schemaOfObject(text, object);
  if (!schema?.properties) return null;
  const present = new Set();
  for (let child = object.firstChild; child; child = child.nextSibling) {
    const name = child.name === "Property" ? child.getChild("PropertyName") : null;
    if (name && !(position >= name.from && position <= name.to)) present.add(keyOf(text, name));
  }
  const word = typed ? position - typed[2].length : position;
  const from = typed ? word - 1 : position;
  const to = text[position] === '"' ? position + 1 : position; // a closing quote typed already
  const options = Object.entries(schema.properties)
    .filter(([key]) => !present.has(key))
    .map(([key, property]) => {
      const type = [property.type].flat()[0];
      const empty = type === "array" ? "[]" : type === "integer" ? "1" : '""';
      return { key, insert: `"${key}": ${empty}`, cursor: type === "integer" ? 0 : 1, detail: `${schema.title ?? ""}·${property.description ?? type}` };
    });
  return { from, to, word, options };
}

// Every key its object's schema does not have: [{ from, to, message }] at the key. A value
// of the wrong kind is the engine's lint's to report.
export function schemaFindings(text, tree = parser.parse(text)) {
  const findings = [];
  const visit = (node, schema) => {
    schema = resolve(schema);
    if (!node || !schema) return;
    if (node.name === "Object") {
      if (schema.type !== "object" && ![schema.type].flat().includes("object")) return;
      const known = Object.keys(schema.properties ?? {});
      for (let child = node.firstChild; child; child = child.nextSibling) {
        if (child.name !== "Property") continue;
        const name = child.getChild("PropertyName");
        const key = name && keyOf(text, name);
        if (key === null) continue;
        const value = valueOf(child);
        const property = schema.properties?.[key];
        if (!property) {
          if (schema.additionalProperties === false)
            findings.push({ from: name.from, to: name.to, message: `「${key}」不是${schema.title ?? "这里"}的键，游戏会忽略它；${schema.title ?? "这里"}的键有 ${known.join("、")}` });
          continue;
        }
        visit(value, property);
      }
    } else if (node.name === "Array") {
      for (let child = node.firstChild; child; child = child.nextSibling) if (child.name === "Object") visit(child, schema.items);
    }
  };
  const top = tree.topNode.getChild("Object");
  visit(top, nightSchema);
  return findings;
}
