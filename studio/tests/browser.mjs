// Headless Chromium (Debian's) and the studio's server, shared by the studio's tests.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.join(here, "..", "..");
export const site = path.join(root, "build", "studio", "site");

export async function serve() {
  const server = spawn(process.execPath, [path.join(root, "web", "tools", "serve.mjs"), "--root", site, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    server.stdout.on("data", (data) => {
      const match = /serving (http:\/\/\S+)/.exec(String(data));
      if (match) resolve(match[1].replace(/\/?$/, "/"));
    });
    server.on("exit", (code) => reject(new Error(`the server stopped (${code})`)));
  });
  return { url, close: () => server.kill() };
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quietwick-studio-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--mute-audio"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium", ignoreDefaultArgs: true,
    args: [...args, "--remote-debugging-pipe", "about:blank"], pipe: true, defaultViewport: { width: 1440, height: 900 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}
