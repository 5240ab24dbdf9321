// Measures the two layout libraries on a shipped night and a generated 5,000-node night, so
// the map's choice is made by numbers: node tools/measure-layout.mjs
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import dagre from "@dagrejs/dagre";
import ELK from "elkjs/lib/elk.bundled.js";
import { nightGraph } from "../src/graph.js";
import { generateNight } from "../src/generate.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const shipped = JSON.parse(fs.readFileSync(path.join(here, "../../assets/narrative/night5.json"), "utf8"));
const W = 150, H = 44;

function withDagre(graph) {
  const g = new dagre.graphlib.Graph();
  g.setGraph({ rankdir: "TB", nodesep: 20, ranksep: 40 });
  g.setDefaultEdgeLabel(() => ({}));
  for (const n of graph.nodes) g.setNode(n.id, { width: W, height: H });
  for (const e of graph.edges) g.setEdge(e.from, e.to);
  dagre.layout(g);
}
const elk = new ELK();
async function withElk(graph) {
  await elk.layout({
    id: "root",
    layoutOptions: { "elk.algorithm": "layered", "elk.direction": "DOWN", "elk.layered.spacing.nodeNodeBetweenLayers": "40" },
    children: graph.nodes.map((n) => ({ id: n.id, width: W, height: H })),
    edges: graph.edges.map((e, i) => ({ id: `e${i}`, sources: [e.from], targets: [e.to] })),
  });
}
async function time(f, graph, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    await f(graph);
    times.push(performance.now() - t);
  }
  return Math.min(...times).toFixed(0);
}
for (const [name, graph, runs] of [["night5", nightGraph(shipped), 5], ["5000", nightGraph(generateNight(5000)), 1]]) {
  let d; try { d = `${await time(withDagre, graph, runs)} ms`; } catch (e) { d = `fails (${String(e.message).slice(0, 60)})`; }
  console.log(`${name} (${graph.nodes.length} nodes): dagre ${d}, elk ${await time(withElk, graph, runs)} ms`);
}
