// A night of any size for measurements and tests: a spine of scenes, each branching into
// two or three choices that meet again, with gates, as the shipped nights are built.
export function generateNight(count, night = 9) {
  const id = (i) => `G${night}_${String(i).padStart(5, "0")}`;
  const nodes = [];
  for (let i = 0; i < count; i++) {
    const node = { id: id(i), speaker: "夜班记录", text: `第${i}段。货架上的灯闪了一下。` };
    if (i === count - 1) {
      node.type = "ending";
      node.effects = [{ target: "ending:bad_next_clerk", operation: "unlock" }];
    } else if (i % 5 === 0 && i + 3 < count) {
      node.choices = [
        { id: "look", text: "看一眼", next: id(i + 1), effects: [{ target: "sanity", operation: "add", value: "-1" }] },
        { id: "wait", text: "等一等", next: id(i + 2) },
        { id: "gate", text: "打开柜门", next: id(i + 3), requirements: [{ target: "sanity", operation: "greater_or_equal", value: "1" }] },
      ];
    } else {
      node.next = id(i + 1);
    }
    nodes.push(node);
  }
  return { schemaVersion: 1, startNodeId: id(0), nodes };
}
