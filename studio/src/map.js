// The live map: a night's graph laid out by ELK in its own worker and drawn as SVG. The
// view (pan and zoom) survives every relayout; nodes carry the explorer's answers.
import ELK from "elkjs/lib/elk-api.js";

// ELK for the page itself, loaded only when a night is too long for the worker's stack.
function loadElkHere() {
  return new Promise((resolve, reject) => {
    if (window.ELK) return resolve(window.ELK);
    const script = document.createElement("script");
    script.src = "elk.bundled.js";
    script.onload = () => resolve(window.ELK);
    script.onerror = reject;
    document.head.appendChild(script);
  });
}

const SVG = "http://www.w3.org/2000/svg";
const WIDTH = 150, HEIGHT = 40;

function element(name, attributes = {}, parent = null) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (parent) parent.appendChild(node);
  return node;
}

export class StoryMap {
  constructor(host, { onSelect }) {
    this.elk = new ELK({ workerUrl: "elk-worker.min.js" });
    // The drawing sits on a plane the compositor moves: a pan or a zoom repaints nothing,
    // however many nodes the night has.
    this.host = host;
    this.plane = document.createElement("div");
    this.plane.className = "plane";
    host.appendChild(this.plane);
    this.svg = element("svg", { class: "map" }, this.plane);
    this.view = element("g", { transform: "translate(10 10)" }, this.svg);
    this.edgesLayer = element("g", { class: "edges" }, this.view);
    this.nodesLayer = element("g", { class: "nodes" }, this.view);
    this.transform = { x: 20, y: 20, scale: 0.8 };
    this.onSelect = onSelect;
    this.elements = new Map();
    this.answers = new Map();
    this.lost = new Set();
    this.cursor = null;
    this.generation = 0;
    this.workerLimit = Infinity; // nights this long overflowed the worker's stack
    this.applyTransform();
    this.listen();
  }

  listen() {
    let drag = null;
    this.host.addEventListener("pointerdown", (event) => {
      drag = { x: event.clientX, y: event.clientY, moved: false, target: event.target.closest?.("[data-id]") };
      this.host.setPointerCapture(event.pointerId);
    });
    this.host.addEventListener("pointermove", (event) => {
      if (!drag) return;
      const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
      if (!drag.moved && Math.hypot(dx, dy) < 4) return;
      drag.moved = true;
      this.transform.x += dx;
      this.transform.y += dy;
      drag.x = event.clientX;
      drag.y = event.clientY;
      this.applyTransform();
    });
    // The map never takes the focus, so that the editor keeps the selection a click sets.
    this.host.addEventListener("mousedown", (event) => event.preventDefault());
    this.host.addEventListener("pointerup", () => {
      const chosen = drag && !drag.moved && drag.target;
      drag = null;
      if (chosen) setTimeout(() => this.onSelect(chosen.dataset.id));
    });
    this.host.addEventListener("wheel", (event) => {
      event.preventDefault();
      const box = this.host.getBoundingClientRect();
      const px = event.clientX - box.left, py = event.clientY - box.top;
      const factor = Math.exp(-event.deltaY * 0.0015);
      const scale = Math.min(3, Math.max(0.05, this.transform.scale * factor));
      const ratio = scale / this.transform.scale;
      this.transform.x = px - (px - this.transform.x) * ratio;
      this.transform.y = py - (py - this.transform.y) * ratio;
      this.transform.scale = scale;
      this.applyTransform();
    }, { passive: false });
  }

  // As much width in view as keeps the labels readable, the start node at the top middle;
  // the view is the author's after that.
  fit(laid, start) {
    const box = this.host.getBoundingClientRect();
    const scale = Math.min(1, Math.max(0.55, (box.width - 40) / laid.width));
    const first = laid.children.find((child) => child.id === start) ?? laid.children[0] ?? { x: 0, y: 0 };
    const x = laid.width * scale <= box.width ? (box.width - laid.width * scale) / 2 : box.width / 2 - (first.x + WIDTH / 2) * scale;
    this.transform = { x, y: 20 - first.y * scale, scale };
    this.applyTransform();
  }

  // The node in the middle of the view, at the current zoom.
  center(id) {
    const group = this.elements.get(id);
    if (!group) return false;
    const [x, y] = group.getAttribute("transform").match(/[-\d.]+/g).map(Number);
    const box = this.host.getBoundingClientRect();
    const { scale } = this.transform;
    this.transform = { x: box.width / 2 - (x + 10 + WIDTH / 2) * scale, y: box.height / 2 - (y + 10 + HEIGHT / 2) * scale, scale };
    this.applyTransform();
    return true;
  }

  applyTransform() {
    const { x, y, scale } = this.transform;
    this.plane.style.transform = `translate(${x}px, ${y}px) scale(${scale})`;
  }

  // Lays the graph out and draws it; resolves with the layout's milliseconds, or null when
  // a newer graph arrived meanwhile.
  async show(graph, { fit = false } = {}) {
    const generation = ++this.generation;
    const started = performance.now();
    const request = {
      id: "night",
      layoutOptions: {
        "elk.algorithm": "layered", "elk.direction": "DOWN",
        "elk.layered.spacing.nodeNodeBetweenLayers": "36", "elk.spacing.nodeNode": "18",
      },
      children: graph.nodes.map((node) => ({ id: node.id, width: WIDTH, height: HEIGHT })),
      edges: graph.edges.map((edge, i) => ({ id: `e${i}`, sources: [edge.from], targets: [edge.to] })),
    };
    let laid;
    try {
      if (graph.nodes.length >= this.workerLimit) throw new RangeError("Maximum call stack size exceeded");
      laid = await this.elk.layout(request);
    } catch (error) {
      // A worker's stack is smaller than the page's: ELK's deep recursion on very long
      // nights overflows it, and the page lays them out itself (from then on, at that size).
      if (!/call stack/i.test(String(error?.message ?? error))) throw error;
      this.workerLimit = Math.min(this.workerLimit, graph.nodes.length);
      this.here ??= new (await loadElkHere())();
      laid = await this.here.layout(request);
    }
    if (generation !== this.generation) return null;
    const ms = performance.now() - started;
    this.draw(graph, laid);
    if (fit) this.fit(laid, graph.start);
    return ms;
  }

  draw(graph, laid) {
    this.graph = graph;
    this.svg.setAttribute("width", laid.width + 20);
    this.svg.setAttribute("height", laid.height + 20);
    const byId = new Map(graph.nodes.map((node) => [node.id, node]));
    const edgeParts = [];
    const gatedParts = [];
    laid.edges.forEach((edge, i) => {
      for (const section of edge.sections ?? []) {
        const points = [section.startPoint, ...(section.bendPoints ?? []), section.endPoint];
        const d = "M" + points.map((p) => `${p.x.toFixed(1)} ${p.y.toFixed(1)}`).join("L");
        (graph.edges[i].gated ? gatedParts : edgeParts).push(d);
      }
    });
    this.edgesLayer.replaceChildren();
    element("path", { d: edgeParts.join(""), class: "edge" }, this.edgesLayer);
    element("path", { d: gatedParts.join(""), class: "edge gated" }, this.edgesLayer);
    const fragment = document.createDocumentFragment();
    this.elements = new Map();
    for (const child of laid.children) {
      const node = byId.get(child.id);
      const group = element("g", { transform: `translate(${child.x} ${child.y})`, "data-id": child.id }, fragment);
      element("rect", { width: WIDTH, height: HEIGHT, rx: node.ending ? 18 : 4 }, group);
      const label = element("text", { x: 8, y: 16 }, group);
      label.textContent = child.id;
      const detail = element("text", { x: 8, y: 32, class: "detail" }, group);
      detail.textContent = node.ending ? "结局" : node.choices ? `${node.choices} 个选项${node.gated ? " · 有条件" : ""}` : node.speaker.slice(0, 10);
      const title = element("title", {}, group);
      title.textContent = `${node.speaker}：${node.text.slice(0, 60)}`;
      this.elements.set(child.id, group);
    }
    this.nodesLayer.replaceChildren(fragment);
    if (graph.start) this.elements.get(graph.start)?.classList.add("start");
    for (const [id, group] of this.elements) {
      const node = byId.get(id);
      if (node.ending) group.classList.add("ending");
      if (node.choices) group.classList.add("choice");
      if (node.gated) group.classList.add("gated");
    }
    this.paintAnswers();
    this.highlight(this.cursor);
  }

  clear() {
    this.generation++;
    this.edgesLayer.replaceChildren();
    this.nodesLayer.replaceChildren();
    this.elements = new Map();
  }

  // answers: node id → {answer, reason, path}; lost: ids an edit just made unreachable.
  setAnswers(answers, lost) {
    this.answers = answers;
    this.lost = lost;
    this.paintAnswers();
  }

  paintAnswers() {
    for (const [id, group] of this.elements) {
      group.classList.remove("reached", "refuted", "exhausted", "unknown", "lost");
      const answer = this.answers.get(id);
      if (answer) group.classList.add(answer.answer);
      if (this.lost.has(id)) group.classList.add("lost");
    }
  }

  highlight(id) {
    if (this.cursor) this.elements.get(this.cursor)?.classList.remove("cursor");
    this.cursor = id;
    if (id) this.elements.get(id)?.classList.add("cursor");
  }
}
