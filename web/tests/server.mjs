// The local server the browser tests load the built site from, on a free port.
import { spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const serve = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "tools", "serve.mjs");

export function startServer(site) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [serve, "--root", site, "--port", "0"],
                         { stdio: ["ignore", "pipe", "inherit"] });
    server.once("error", reject);
    server.stdout.on("data", (chunk) => {
      const match = /serving (http:\/\/\S+)/.exec(String(chunk));
      if (match) resolve({ server, url: match[1] });
    });
    server.once("exit", (code) => reject(new Error(`server exited with ${code}`)));
  });
}
