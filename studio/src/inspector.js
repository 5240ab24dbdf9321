// The inspector beside the text: the node under the cursor as fields (speaker, text with its
// rows in the game's dialogue box, its effects, its choices with their requirements and
// effects). A field's edit goes out as a path and a value (see spans.js); the text is the
// record, and the inspector is drawn again from it whenever it changes from elsewhere.
import { requirementOperations, effectOperations } from "./vocabulary.js";

const SIZE_NAMES = ["标准", "大", "特大"];

function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "dataset") Object.assign(made.dataset, value);
    else if (name.startsWith("on")) made.addEventListener(name.slice(2), value);
    else if (value !== undefined && value !== null) made.setAttribute(name, value);
  }
  made.append(...children);
  return made;
}

// A choice id the node does not use yet: choice1, choice2, ...
function freeChoiceId(choices) {
  const taken = new Set((choices ?? []).map((choice) => choice?.id));
  let number = (choices?.length ?? 0) + 1;
  while (taken.has(`choice${number}`)) number++;
  return `choice${number}`;
}

export class Inspector {
  // root: the panel; actions: { set(path, value), append(path, value), measure(text) → Promise,
  // undo(), redo(), words() → { nodes, targets, speakers, portraits } }.
  constructor(root, actions) {
    this.root = root;
    this.actions = actions;
    this.shown = null; // { key, node } of what the fields show
    this.measured = { text: null, rows: null };
    // Undo in a field is the text's undo: the field and the text share one history.
    root.addEventListener("keydown", (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const key = event.key.toLowerCase();
      const redo = key === "y" || (key === "z" && event.shiftKey);
      if (key !== "z" && !redo) return;
      event.preventDefault();
      if (redo) actions.redo();
      else actions.undo();
    });
  }

  // Shows the node (parsed from its span) with this key (its id and place); null for none,
  // a string for why it cannot be shown.
  show(key, node) {
    if (typeof node === "string" || node === null) {
      this.shown = null;
      this.root.replaceChildren(element("p", { class: "hint" }, node ?? "把光标放进一个节点：这里显示它的字段"));
      return;
    }
    const focused = this.root.contains(document.activeElement) ? document.activeElement : null;
    const focusPath = focused?.dataset.path;
    const selection = focused && "selectionStart" in focused ? [focused.selectionStart, focused.selectionEnd] : null;
    this.shown = { key, node };
    this.root.replaceChildren(...this.fields(node));
    if (focusPath) {
      const again = this.root.querySelector(`[data-path='${focusPath}']`);
      if (again) {
        again.focus();
        if (selection && "setSelectionRange" in again) again.setSelectionRange(...selection);
      }
    }
    this.measure(node.text ?? "");
  }

  // After the inspector's own edit: the fields already show it; only the rows are counted again.
  took(node) {
    if (this.shown) this.shown.node = node;
    this.measure(node.text ?? "");
  }

  async measure(text) {
    const rows = this.root.querySelector("#line-counts");
    if (!rows) return;
    if (this.measured.text === text && this.measured.rows) {
      this.paintRows(rows, this.measured.rows);
      return;
    }
    this.measured = { text, rows: null };
    const answer = await this.actions.measure(text);
    if (this.measured.text !== text) return; // typed on meanwhile
    this.measured.rows = answer;
    this.paintRows(this.root.querySelector("#line-counts"), answer);
  }

  paintRows(rows, answer) {
    if (!rows) return;
    if (!answer?.measured) {
      rows.textContent = `行数未知：${answer?.error ?? "引擎没有回答"}`;
      return;
    }
    const each = answer.measured[0];
    rows.replaceChildren(
      "对话框：",
      ...each.flatMap((size, index) => [
        element("span", { class: size.scrolls ? "rows scrolls" : "rows", dataset: { size: SIZE_NAMES[index] } },
          `${SIZE_NAMES[index]} ${size.lines} 行${size.scrolls ? "（需滚动）" : ""}`),
        index < each.length - 1 ? " · " : "",
      ]),
    );
    rows.title = `按游戏自己的排版数行：同一字体与断行规则，文字宽 ${answer.width} 像素（1080 宽的画布），字号 ${answer.sizes.join("/")}`;
  }

  fields(node) {
    const words = this.actions.words();
    const lists = element("div", { hidden: "" },
      element("datalist", { id: "inspector-nodes" }, ...words.nodes.map((id) => element("option", { value: id }))),
      element("datalist", { id: "inspector-targets" }, ...words.targets.map((id) => element("option", { value: id }))),
      element("datalist", { id: "inspector-speakers" }, ...words.speakers.map((id) => element("option", { value: id }))),
      element("datalist", { id: "inspector-portraits" }, ...words.portraits.map((id) => element("option", { value: id }))));
    const parts = [
      lists,
      element("h3", {}, "节点 ", element("code", {}, String(node.id ?? "（无 id）"))),
      this.input("说话人", ["speaker"], node.speaker, { list: "inspector-speakers" }),
      this.input("立绘", ["portrait"], node.portrait, { list: "inspector-portraits" }, true),
      this.textArea("文本", ["text"], node.text),
      element("div", { id: "line-counts", class: "line-counts" }, "对话框：数行中…"),
    ];
    if (!node.choices?.length) parts.push(this.input("下一个", ["next"], node.next, { list: "inspector-nodes" }));
    parts.push(this.triples("效果", ["effects"], node.effects, effectOperations));
    const choices = element("div", { class: "choices" }, element("h4", {}, `选择（${node.choices?.length ?? 0}）`));
    (node.choices ?? []).forEach((choice, index) => {
      if (!choice || typeof choice !== "object") return;
      const at = ["choices", index];
      choices.append(element("fieldset", { class: "choice", dataset: { index } },
        element("legend", {}, `选择 ${index + 1}`, " ",
          element("button", { class: "remove", title: "删除这个选择", onclick: () => this.actions.set(at, undefined) }, "删除")),
        this.input("文字", [...at, "text"], choice.text),
        this.input("去往", [...at, "next"], choice.next, { list: "inspector-nodes" }),
        this.triples("条件", [...at, "requirements"], choice.requirements, requirementOperations),
        this.triples("效果", [...at, "effects"], choice.effects, effectOperations)));
    });
    choices.append(element("button", {
      id: "add-choice",
      onclick: () => this.actions.append(["choices"], { id: freeChoiceId(node.choices), text: "", next: "" }),
    }, "添加选择"));
    parts.push(choices);
    return parts;
  }

  // An optional field emptied takes its key out of the text.
  input(label, path, value, extra = {}, optional = false) {
    return element("label", { class: "field" }, element("span", {}, label),
      element("input", {
        ...extra, value: value ?? "", dataset: { path: JSON.stringify(path) },
        oninput: (event) => this.edited(path, event.target.value, optional),
      }));
  }

  textArea(label, path, value) {
    const area = element("textarea", {
      rows: 3, dataset: { path: JSON.stringify(path) },
      oninput: (event) => this.edited(path, event.target.value),
    });
    area.value = value ?? "";
    return element("label", { class: "field" }, element("span", {}, label), area);
  }

  // A list of requirements or effects: a row of fields each, a button to add one.
  triples(label, path, list, operations) {
    const box = element("div", { class: "triples", dataset: { list: path.at(-1) } }, element("h5", {}, label));
    (Array.isArray(list) ? list : []).forEach((entry, index) => {
      if (!entry || typeof entry !== "object") return;
      const at = [...path, index];
      const operation = element("select", {
        dataset: { path: JSON.stringify([...at, "operation"]) },
        onchange: (event) => this.edited([...at, "operation"], event.target.value),
      }, ...[...new Set([entry.operation ?? "", ...operations])].map((name) => element("option", { value: name }, name)));
      operation.value = entry.operation ?? "";
      box.append(element("div", { class: "triple" },
        element("input", { class: "target", value: entry.target ?? "", list: "inspector-targets", placeholder: "目标", dataset: { path: JSON.stringify([...at, "target"]) }, oninput: (event) => this.edited([...at, "target"], event.target.value) }),
        operation,
        element("input", { class: "value", value: entry.value ?? "", placeholder: "值", dataset: { path: JSON.stringify([...at, "value"]) }, oninput: (event) => this.edited([...at, "value"], event.target.value, true) }),
        element("button", { class: "remove", title: `删除这一条${label}`, onclick: () => this.actions.set(at, undefined) }, "✕")));
    });
    box.append(element("button", {
      class: "add",
      onclick: () => this.actions.append(path, { target: "", operation: operations[0] }),
    }, `添加${label}`));
    return box;
  }

  // An optional value emptied goes from the text: the game reads a missing one as empty.
  edited(path, value, optional = false) {
    this.actions.set(path, optional && value === "" ? undefined : value, { typed: true });
  }
}
