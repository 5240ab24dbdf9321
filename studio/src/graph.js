// The map's graph of one night's text: nodes with their kind (ending, choice, gate) and
// edges from next and choice targets. Pure, so the worker, the page and Node tests share it.
export function nightGraph(night) {
  const nodes = [];
  const edges = [];
  const ids = new Set();
  for (const node of Array.isArray(night?.nodes) ? night.nodes : []) {
    if (!node || typeof node.id !== "string" || ids.has(node.id)) continue;
    ids.add(node.id);
    const choices = Array.isArray(node.choices) ? node.choices : [];
    const ending = node.type === "ending" || (!node.next && choices.length === 0);
    const gated = choices.some((choice) => Array.isArray(choice?.requirements) && choice.requirements.length > 0);
    nodes.push({ id: node.id, ending, choices: choices.length, gated, speaker: String(node.speaker ?? ""), text: String(node.text ?? "") });
    if (typeof node.next === "string") edges.push({ from: node.id, to: node.next, choice: null, gated: false });
    for (const choice of choices)
      if (typeof choice?.next === "string")
        edges.push({ from: node.id, to: choice.next, choice: String(choice.id ?? ""), gated: Array.isArray(choice.requirements) && choice.requirements.length > 0 });
  }
  return { start: typeof night?.startNodeId === "string" ? night.startNodeId : null, nodes, edges: edges.filter((e) => ids.has(e.to)) };
}
