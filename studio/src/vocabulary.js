// The words a night's requirements and effects take, as the game's evaluator and effect
// executor read them, and the ids the project already uses, for completion.
export const meters = ["money", "sanity", "anomaly"];
export const scopes = ["flag", "clue", "equipment", "relation", "ending"];
export const requirementOperations = [
  "exists", "not_exists", "contains", "not_contains", "equals", "not_equal",
  "greater", "greater_or_equal", "less", "less_or_equal",
];
export const effectOperations = ["add", "set", "remove", "unlock"];

// Every id of the project's texts: nodes per file, scoped targets, speakers, portraits.
export function collectIds(texts) {
  const ids = { nodes: new Set(), targets: new Set(meters), speakers: new Set(), portraits: new Set() };
  for (const text of texts) {
    for (const match of text.matchAll(/"id"\s*:\s*"([A-Za-z0-9_]+)"/g)) if (/^[A-Z]/.test(match[1])) ids.nodes.add(match[1]);
    for (const match of text.matchAll(/"target"\s*:\s*"([^"\\]+)"/g)) ids.targets.add(match[1]);
    for (const match of text.matchAll(/"speaker"\s*:\s*"([^"\\]+)"/g)) ids.speakers.add(match[1]);
    for (const match of text.matchAll(/"portrait"\s*:\s*"([^"\\]+)"/g)) ids.portraits.add(match[1]);
  }
  for (const scope of scopes) ids.targets.add(`${scope}:`);
  return ids;
}

// What to offer inside the string being typed, from the text of its line before the
// cursor: { field, typed } or null outside a completable value.
export function completionContext(lineBefore) {
  const match = /"(next|startNodeId|target|operation|speaker|portrait)"\s*:\s*"([^"]*)$/.exec(lineBefore);
  return match ? { field: match[1], typed: match[2] } : null;
}

// The operations allowed where the cursor is: a requirement's inside requirements, else an effect's.
export function operationsFor(textBefore) {
  const requirements = textBefore.lastIndexOf('"requirements"');
  const effects = textBefore.lastIndexOf('"effects"');
  return requirements > effects ? requirementOperations : effectOperations;
}
