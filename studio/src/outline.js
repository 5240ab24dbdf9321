// Where each node of a night's text is, read from the JSON syntax tree so that it holds
// while the text is mid-edit and not valid JSON: node id, its span, the span of its id
// string, and every next or choice target with its span.
import { parser } from "@lezer/json";

function stringValue(text, node) {
  if (!node || (node.name !== "String" && node.name !== "PropertyName")) return null;
  try {
    return JSON.parse(text.slice(node.from, node.to));
  } catch {
    return null;
  }
}

function properties(object) {
  const list = [];
  for (let child = object.firstChild; child; child = child.nextSibling) {
    if (child.name !== "Property") continue;
    const name = child.getChild("PropertyName");
    let value = name?.nextSibling;
    while (value && value.name === ":") value = value.nextSibling;
    list.push({ name, value });
  }
  return list;
}

export function outline(text, tree = parser.parse(text)) {
  const result = { nodes: [], targets: [] };
  const top = tree.topNode.getChild("Object");
  if (!top) return result;
  for (const { name, value } of properties(top)) {
    const key = name && stringValue(text, name);
    if (key === "startNodeId" && value?.name === "String")
      result.targets.push({ id: stringValue(text, value), from: value.from, to: value.to, node: null });
    if (key !== "nodes" || value?.name !== "Array") continue;
    for (let item = value.firstChild; item; item = item.nextSibling) {
      if (item.name !== "Object") continue;
      const entry = { id: null, from: item.from, to: item.to, idFrom: item.from, idTo: item.from };
      const targets = [];
      for (const property of properties(item)) {
        const field = property.name && stringValue(text, property.name);
        if (field === "id" && property.value?.name === "String") {
          entry.id = stringValue(text, property.value);
          entry.idFrom = property.value.from;
          entry.idTo = property.value.to;
        } else if (field === "next" && property.value?.name === "String") {
          targets.push({ id: stringValue(text, property.value), from: property.value.from, to: property.value.to });
        } else if (field === "choices" && property.value?.name === "Array") {
          for (let choice = property.value.firstChild; choice; choice = choice.nextSibling) {
            if (choice.name !== "Object") continue;
            for (const part of properties(choice))
              if (part.name && stringValue(text, part.name) === "next" && part.value?.name === "String")
                targets.push({ id: stringValue(text, part.value), from: part.value.from, to: part.value.to });
          }
        }
      }
      result.nodes.push(entry);
      for (const target of targets) result.targets.push({ ...target, node: entry.id });
    }
  }
  return result;
}

// The node whose span holds the position, or null.
export function nodeAt(nodes, position) {
  let low = 0, high = nodes.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const node = nodes[middle];
    if (position < node.from) high = middle - 1;
    else if (position > node.to) low = middle + 1;
    else return node;
  }
  return null;
}

// A finding's line and column (columns count Unicode characters, as the engine counts
// them) as an offset into the text.
export function offsetOf(text, line, column) {
  let offset = 0;
  for (let current = 1; current < line; current++) {
    const next = text.indexOf("\n", offset);
    if (next < 0) return text.length;
    offset = next + 1;
  }
  for (let characters = 1; characters < column && offset < text.length && text[offset] !== "\n"; characters++)
    offset += text.codePointAt(offset) > 0xffff ? 2 : 1;
  return offset;
}
