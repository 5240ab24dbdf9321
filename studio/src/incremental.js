// The explorer run again after an edit, on what the edit can have changed: an answer is
// kept when it is "reached" by a witness path that plays only nights the edit left as they
// were (the same nights from a new game give the same states, so the path still holds);
// every other target is asked again with --goal, and the nodes of an edited night that had
// no answer are asked for the first time. A refutation is never kept: an edit anywhere can
// open a way, chapter replays included.

// Which nights (by number) differ between two maps of path → text.
export function editedNights(before, after, nightOf) {
  const nights = new Set();
  for (const [path, text] of after) if (before.get(path) !== text) nights.add(nightOf(path));
  for (const path of before.keys()) if (!after.has(path)) nights.add(nightOf(path));
  return nights;
}

// previous: the last report; edited: night numbers; nodes: Map(night → node ids now).
// → { kept: [target entries], goals: [target names] }, or null when nothing can be kept.
export function planExplore(previous, edited, nodes) {
  if (!previous) return null;
  const kept = [], goals = [];
  const seen = new Set();
  for (const entry of previous.targets) {
    seen.add(entry.target);
    const node = /^node:(\d+):(.+)$/.exec(entry.target);
    if (node && !nodes.get(Number(node[1]))?.includes(node[2])) continue; // the node is gone
    const holds = entry.answer === "reached" && Array.isArray(entry.path) && entry.path.every((step) => !edited.has(step.night));
    if (holds) kept.push(entry);
    else goals.push(entry.target);
  }
  for (const night of edited)
    for (const id of nodes.get(night) ?? []) if (!seen.has(`node:${night}:${id}`)) goals.push(`node:${night}:${id}`);
  return kept.length ? { kept, goals } : null;
}

// The answers kept and the fresh run's together, in the previous report's order with new
// targets after; the counts over all of them. The rest of the report is the fresh run's.
export function mergeReports(previous, kept, fresh) {
  const answers = new Map(kept.map((entry) => [entry.target, entry]));
  for (const entry of fresh?.targets ?? []) answers.set(entry.target, entry);
  const targets = [];
  for (const entry of previous.targets) if (answers.has(entry.target)) targets.push(answers.get(entry.target));
  const placed = new Set(targets.map((entry) => entry.target));
  for (const entry of fresh?.targets ?? []) if (!placed.has(entry.target)) targets.push(entry);
  const counts = { reached: 0, refuted: 0, exhausted: 0, unknown: 0, unexpected: 0 };
  for (const entry of targets) {
    if (entry.answer in counts) counts[entry.answer]++;
    if (entry.expected === false) counts.unexpected++;
  }
  return { ...(fresh ?? previous), targets, counts };
}
