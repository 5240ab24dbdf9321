// The states a preview can start from at a node: among the states the explorer's witness
// paths stand in there (each path replayed by the engine), the careful clerk's is the one
// with the most 精神, then the most clues, then the most money; the reckless clerk's the
// one with the least 精神, then the fewest clues, then the least money. A state is the
// game's save object; its fields are edited as the author sees them.
export const PRESETS = {
  careful: { name: "谨慎的店员", rule: "精神最高、线索最多", sign: 1 },
  reckless: { name: "莽撞的店员", rule: "精神最低、线索最少", sign: -1 },
};

// The witness paths worth replaying for a node of a night: those that play that night.
export function pathsThrough(targets, night) {
  const seen = new Set();
  const paths = [];
  for (const target of targets) {
    if (target.answer !== "reached" || !target.path?.some((step) => step.night === night && !step.replay)) continue;
    const key = JSON.stringify(target.path);
    if (seen.has(key)) continue;
    seen.add(key);
    paths.push(target.path);
  }
  return paths;
}

// The state the rule picks from the saves' states, or null for none; ties go to the first.
export function choosePreset(states, kind) {
  const { sign } = PRESETS[kind];
  let best = null;
  for (const state of states) {
    if (!best) {
      best = state;
      continue;
    }
    const order = [state.sanity - best.sanity, state.unlockedClues.length - best.unlockedClues.length, state.money - best.money];
    const difference = order.find((value) => value !== 0) ?? 0;
    if (sign * difference > 0) best = state;
  }
  return best;
}

const LISTS = ["flags", "unlockedClues", "equipment"];

// The fields shown for a state: numbers, one id a line, a relation "guest value" a line.
export function fieldsOf(state) {
  return {
    currentNight: String(state.currentNight),
    money: String(state.money),
    sanity: String(state.sanity),
    anomaly: String(state.anomaly),
    ...Object.fromEntries(LISTS.map((list) => [list, state[list].join("\n")])),
    relations: state.relations.map((relation) => `${relation.guestId} ${relation.value}`).join("\n"),
  };
}

// A field's text back into the state: a new state, or an error in Chinese for a text that
// cannot be one (the rest of the state is kept).
export function withField(state, field, text) {
  const next = structuredClone(state);
  if (["currentNight", "money", "sanity", "anomaly"].includes(field)) {
    if (!/^-?\d+$/.test(text.trim())) return { error: "请填整数" };
    next[field] = Number(text.trim());
    return { state: next };
  }
  const lines = text.split("\n").map((line) => line.trim()).filter(Boolean);
  if (LISTS.includes(field)) {
    next[field] = [...new Set(lines)];
    return { state: next };
  }
  if (field === "relations") {
    const relations = [];
    for (const line of lines) {
      const match = /^(\S+)\s+(-?\d+)$/.exec(line);
      if (!match) return { error: `「${line}」应写成「客人 数值」` };
      relations.push({ guestId: match[1], value: Number(match[2]) });
    }
    next.relations = relations;
    return { state: next };
  }
  return { error: `没有这个字段：${field}` };
}
