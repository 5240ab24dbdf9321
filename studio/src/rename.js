// Renaming a node id: every JSON string that is the id (a node's id, a next, a choice's
// target, the start, a staging map's key) or names one of its choices ("ID.choice", as the
// facts do) becomes the new id. Pure: the changes for one file's text.
export const validNodeId = (id) => /^[A-Za-z][A-Za-z0-9_]*$/.test(id);

export function renameChanges(text, from, to) {
  const changes = [];
  const quoted = JSON.stringify(from).slice(0, -1); // the opening quote and the id
  for (let at = text.indexOf(quoted); at >= 0; at = text.indexOf(quoted, at + 1)) {
    const after = text[at + quoted.length];
    if (after === '"' || after === ".") changes.push({ from: at + 1, to: at + 1 + from.length, insert: to });
  }
  return changes;
}

// Renaming a flag: every "flag:NAME" string (a requirement's or an effect's target) in a
// file; a longer flag that starts with the same name is left alone.
export const validFlag = (name) => /^[A-Za-z0-9_]+$/.test(name);

export function flagRenameChanges(text, from, to) {
  const changes = [];
  const quoted = `"flag:${from}"`;
  const name = '"flag:'.length;
  for (let at = text.indexOf(quoted); at >= 0; at = text.indexOf(quoted, at + 1))
    changes.push({ from: at + name, to: at + name + from.length, insert: to });
  return changes;
}
