// The page's figures beside a bare SDL program's, in the same run (bench/README.md):
//   node bench.mjs PAGE REFERENCE [SECONDS [ROUNDS]]
// PAGE and REFERENCE are the built folders (tools/web/build.sh --tests). Prints what the page
// fetches (raw, gzip, brotli), navigation -> launcher shown and -> first game frame, and while
// playing the CPU of chromium's renderer and GPU processes, the passes a second and the time
// the page's own callbacks take a browser frame, for the game and the reference alike, in
// turns, ROUNDS (default 3) times. Figures only: nothing is asserted.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { browser, serve, sleep, waitIn } from "./lib.mjs";

const [pageDir, refDir, secondsArg, roundsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 10);
const rounds = Number(roundsArg || 3);
const tick = 100;  // USER_HZ: /proc's clock ticks a second on Linux

// CPU seconds so far of the browser's processes of `type` (renderer, gpu-process).
function cpu(rootPid, type) {
  let total = 0;
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    let cmd, stat;
    try {
      cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    } catch { continue; }
    if (!cmd.includes(`--type=${type}`) || !cmd.includes(`--user-data-dir=`)) continue;
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const ppidOk = isDescendant(Number(pid), rootPid);
    if (!ppidOk) continue;
    total += (Number(fields[11]) + Number(fields[12])) / tick;
  }
  return total;
}
function isDescendant(pid, root) {
  for (let p = pid, i = 0; p > 1 && i < 20; ++i) {
    if (p === root) return true;
    try {
      const s = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      p = Number(s.slice(s.lastIndexOf(")") + 2).split(" ")[1]);
    } catch { return false; }
  }
  return false;
}

// Plays `seconds` in a fresh browser on `url` (the game after Space, or the reference) and
// measures; `start` opens the game.
async function measure(url, start) {
  const b = await browser();
  const root = b.process().pid;
  const page = await b.newPage();
  await page.setViewport({ width: 1280, height: 960 });
  // The time the page's own callbacks of each browser frame take (JavaScript and WebAssembly).
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.pelkFrameTime = [0, 0];
    window.requestAnimationFrame = (cb) => raf((t) => {
      const a = performance.now();
      cb(t);
      pelkFrameTime[0] += performance.now() - a;
      ++pelkFrameTime[1];
    });
  });
  const t = await start(page, url);
  await sleep(1000);  // past the start
  const c0 = { r: cpu(root, "renderer"), g: cpu(root, "gpu-process") };
  const p0 = await page.evaluate(() => [Module._pelk_passes(), performance.now(), ...pelkFrameTime]);
  await sleep(seconds * 1000);
  const p1 = await page.evaluate(() => [Module._pelk_passes(), performance.now(), ...pelkFrameTime]);
  const c1 = { r: cpu(root, "renderer"), g: cpu(root, "gpu-process") };
  await b.close();
  const wall = (p1[1] - p0[1]) / 1000;
  return { ...t, renderer: (c1.r - c0.r) / wall, gpu: (c1.g - c0.g) / wall,
    rate: (p1[0] - p0[0]) / wall, frame: (p1[2] - p0[2]) / (p1[3] - p0[3]) };
}

async function game(page, url) {
  await page.goto(url);
  await waitIn(page, `!document.getElementById("opener").hidden && window.pelkReady === true && document.fonts.status === "loaded"`, 30000, "the launcher");
  const shown = await page.evaluate(() => performance.now());
  await page.keyboard.press("Space");
  await waitIn(page, "!!window.Module && typeof Module._pelk_passes === 'function' && Module._pelk_passes() >= 1", 30000, "the first frame");
  const first = await page.evaluate(() => performance.now());
  return { shown, first };
}
async function reference(page, url) {
  await page.goto(url);
  await waitIn(page, "!!window.Module && typeof Module._pelk_passes === 'function' && Module._pelk_passes() >= 1", 30000, "the first frame");
  return { first: await page.evaluate(() => performance.now()) };
}

const site = await serve(path.resolve(pageDir));
const ref = await serve(path.resolve(refDir));

// What a first visit fetches: every file the page asked for, once.
{
  const b = await browser();
  const page = await b.newPage();
  await game(page, site.url);
  await sleep(500);
  await b.close();
  const names = [...new Set(site.fetched)].map((n) => (n.endsWith("/") ? n + "index.html" : n));
  let raw = 0, gz = 0, br = 0;
  for (const n of names) {
    const file = path.join(path.resolve(pageDir), n);
    if (!fs.existsSync(file)) continue;
    const data = fs.readFileSync(file);
    raw += data.length;
    gz += zlib.gzipSync(data, { level: 9 }).length;
    br += zlib.brotliCompressSync(data, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
  console.log(`fetched: ${names.length} files, ${kb(raw)} raw, ${kb(gz)} gzip, ${kb(br)} brotli (${names.join(" ")})`);
}

const rows = [];
for (let round = 1; round <= rounds; ++round) {
  rows.push(["game", round, await measure(site.url, game)]);
  rows.push(["reference", round, await measure(ref.url, reference)]);
}
console.log(`playing ${seconds} s at 1280 x 960 each, ${rounds} rounds in turn:`);
console.log("what       round  nav->launcher  nav->first frame  renderer CPU  GPU CPU  passes/s  ms a frame");
for (const [what, round, m] of rows) {
  const ms = (v) => (v === undefined ? "-" : `${v.toFixed(0)} ms`);
  console.log(`${what.padEnd(10)} ${String(round).padEnd(6)} ${ms(m.shown).padStart(13)}  ${ms(m.first).padStart(16)}  ` +
    `${(m.renderer * 100).toFixed(1).padStart(10)} %  ${(m.gpu * 100).toFixed(1).padStart(5)} %  ${m.rate.toFixed(2).padStart(8)}  ` +
    `${m.frame.toFixed(3).padStart(10)}`);
}
const median = (what, key) => {
  const v = rows.filter((r) => r[0] === what).map((r) => r[2][key]).sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
for (const [key, what] of [["renderer", "renderer CPU"], ["gpu", "gpu CPU"], ["frame", "ms a frame"]]) {
  console.log(`${what}, median of the game / median of the reference: ` +
    `${(median("game", key) / median("reference", key)).toFixed(2)}`);
}
await site.close();
await ref.close();
