// A project folder on disk through the File System Access API: the night files (and the
// facts) read from it, and written back only when the author asks, each file whole through
// a writable stream, which the browser swaps in at close, so that a file is either the old
// text or the new one.
async function child(directory, parts, create = false) {
  let handle = directory;
  for (const part of parts.slice(0, -1)) handle = await handle.getDirectoryHandle(part, { create });
  return handle.getFileHandle(parts.at(-1), { create });
}

async function tryChild(directory, parts) {
  try {
    return await child(directory, parts);
  } catch {
    return null;
  }
}

// Reads the folder: the repository's layout (assets/narrative, docs/story/facts.json) or a
// flat folder of night files, with the staging map (scenes.json) beside the nights. Returns [{path, text, disk}], disk being the parts on disk.
export async function readFolder(directory) {
  const files = [];
  let nights = null;
  try {
    nights = await (await directory.getDirectoryHandle("assets")).getDirectoryHandle("narrative");
  } catch {
    nights = null;
  }
  const base = nights ? ["assets", "narrative"] : [];
  for await (const [name, handle] of (nights ?? directory).entries())
    if (handle.kind === "file" && (/^night\d+\.json$/.test(name) || name === "scenes.json"))
      files.push({ path: `assets/narrative/${name}`, text: await (await handle.getFile()).text(), disk: [...base, name] });
  for (const parts of [["docs", "story", "facts.json"], ["facts.json"]]) {
    const handle = await tryChild(directory, parts);
    if (handle) {
      files.push({ path: "docs/story/facts.json", text: await (await handle.getFile()).text(), disk: parts });
      break;
    }
  }
  return files.sort((a, b) => a.path.localeCompare(b.path));
}

// Writes each file whose text differs from what the disk had; returns the paths written.
export async function writeFolder(directory, files, diskTexts) {
  if (directory.requestPermission && (await directory.requestPermission({ mode: "readwrite" })) !== "granted")
    throw new Error("没有写入这个文件夹的权限");
  const written = [];
  for (const file of files) {
    if (diskTexts.get(file.path) === file.text) continue;
    const handle = await child(directory, file.disk, true);
    const stream = await handle.createWritable();
    await stream.write(file.text);
    await stream.close();
    diskTexts.set(file.path, file.text);
    written.push(file.path);
  }
  return written;
}
