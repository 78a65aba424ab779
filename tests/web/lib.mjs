// What the page's end-to-end cases and its benchmark share: a static server for the built page
// on 127.0.0.1, and Debian's chromium, headless, driven through the DevTools protocol.
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".jpg": "image/jpeg",
  ".ttf": "font/ttf", ".ico": "image/x-icon", ".png": "image/png",
};

// Serves `folder` on a free port of 127.0.0.1; resolves to { url, close, fetched } where
// fetched lists every path asked for.
export function serve(folder) {
  const fetched = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const file = path.join(folder, name.endsWith("/") ? name + "index.html" : name);
    fetched.push(name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
      "Cache-Control": "no-store" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const url = `http://127.0.0.1:${server.address().port}/`;
      resolve({ url, fetched, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

// Debian's chromium, headless, with a fresh profile; no sandbox only as root.
export async function browser(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pelk-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`, ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const b = await puppeteer.launch({
    executablePath: process.env.PELK_CHROMIUM || "/usr/bin/chromium",
    headless: false, args, defaultViewport: null, protocolTimeout: 60000,
  });
  const close = b.close.bind(b);
  b.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return b;
}

// Waits for `predicate()` (run in the page) to be true, polling, for at most `ms`.
export async function waitIn(page, predicate, ms, what, ...args) {
  try {
    await page.waitForFunction(predicate, { timeout: ms, polling: 20 }, ...args);
  } catch (e) {
    throw new Error(`no ${what} within ${ms} ms (${e.message})`);
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
