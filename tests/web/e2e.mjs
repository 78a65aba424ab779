// The page end to end in headless chromium: node e2e.mjs SITE CASE. SITE is the built page's
// folder (tools/web/build.sh); each CASE a fresh browser on a fresh page. Fails with a message
// on the first check that does not hold.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { browser, serve, sleep, waitIn } from "./lib.mjs";

const [site, name] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);

// --- the page's state, read in it -----------------------------------------------------------

const shown = (id) => `(() => { const e = document.getElementById("${id}");
  return !!e && !e.hidden && e.offsetParent !== null; })()`;
const gameRunning = "!!window.Module && typeof Module._pelk_passes === 'function' && Module._pelk_passes() > 2";

// The canvas's pixels as [r, g, b] at frame pixel (x, y); the canvas is the frame's own size.
async function pixel(page, x, y) {
  return page.evaluate((x, y) => {
    const d = document.getElementById("canvas").getContext("2d").getImageData(x, y, 1, 1).data;
    return [d[0], d[1], d[2]];
  }, x, y);
}

// Rows of the COUNT gauge (x 537, y 66..364) in its colour (0, 255, 184, widened from RGB565):
// the gauge empties as push-ups count, by one row a unit of count.
async function countRows(page) {
  return page.evaluate(() => {
    const d = document.getElementById("canvas").getContext("2d").getImageData(537, 66, 1, 299).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] < 16 && d[i + 1] > 240 && d[i + 2] > 170 && d[i + 2] < 200) ++n;
    return n;
  });
}

// With PELK_E2E_SHOTS set, screenshots (base64 PNG) are kept in that folder to look at.
function keep(label, base64) {
  const dir = process.env.PELK_E2E_SHOTS;
  if (dir) fs.writeFileSync(path.join(dir, `${name}-${label}.png`), Buffer.from(base64, "base64"));
}
async function keepPage(page, label) {
  if (process.env.PELK_E2E_SHOTS) keep(label, await page.screenshot({ encoding: "base64" }));
}

// What the end's picture (292 x 117 at 101, 140) shows: "clear" (CLEAR!'s yellow letters),
// "fail" (FAIL's crimson band) or "" (neither: the game still on).
async function overlay(page) {
  return page.evaluate(() => {
    const d = document.getElementById("canvas").getContext("2d").getImageData(101, 140, 292, 117).data;
    let yellow = 0, crimson = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] > 224 && d[i + 1] > 224 && d[i + 2] < 96) ++yellow;
      if (d[i] >= 160 && d[i] < 224 && d[i + 1] < 64 && d[i + 2] >= 64 && d[i + 2] < 128) ++crimson;
    }
    return yellow > 1500 && crimson < 500 ? "clear" : crimson > 1500 && yellow < 500 ? "fail" : "";
  });
}
async function waitOverlay(page, want, ms) {
  const until = Date.now() + ms;
  let got = await overlay(page);
  while (got !== want && Date.now() < until) {
    await waitPasses(page, 1);
    got = await overlay(page);
  }
  assert.equal(got, want, "the end's picture");
}

async function passes(page) {
  return page.evaluate(() => Module._pelk_passes());
}
// Waits until the game has run `n` more passes (it presents one frame a pass).
async function waitPasses(page, n) {
  const target = (await passes(page)) + n;
  await waitIn(page, (t) => Module._pelk_passes() >= t, 10000, `pass ${target}`, target);
}

async function press(page, key, holdMs = 100) {
  await page.keyboard.down(key);
  await sleep(holdMs);  // held about six passes, as a player's key is
  await page.keyboard.up(key);
}

// Opens a fresh page of `w` x `h` CSS pixels; resolves when the launcher shows and the page's
// program is ready. `init(...initArgs)` runs in the page before any of its own scripts.
async function open(b, url, w = 800, h = 600, init = null, ...initArgs) {
  const page = await b.newPage();
  await page.setViewport({ width: w, height: h });
  if (init) await page.evaluateOnNewDocument(init, ...initArgs);
  page.on("pageerror", (e) => console.error(`page error: ${e.message}`));
  page.on("dialog", (d) => { console.error(`dialog: ${d.message()}`); d.dismiss(); });
  await page.goto(url);
  await waitIn(page, `${shown("opener")} && window.pelkReady === true && document.fonts.status === "loaded"`,
    20000, "the launcher");
  return page;
}

async function setSettings(page, time, count) {
  await page.evaluate((t, c) => {
    document.getElementById("Text1").value = t;
    document.getElementById("Text2").value = c;
  }, time, count);
}

// Starts the game with Space on the focused (hidden) button, as a player can right away.
async function startGame(page) {
  await page.keyboard.press("Space");
  await waitIn(page, gameRunning, 10000, "the game's first passes");
}

// A fresh launcher after a game: the page loaded again, with the default settings.
async function waitFreshLauncher(page, ms) {
  await waitIn(page, `${shown("opener")} && !${shown("game")} && window.pelkReady === true &&
    document.getElementById("Text1").value === "0.1" &&
    document.getElementById("Text2").value === "1"`, ms, "a fresh launcher");
}

// Where frame pixel (fx, fy) is on a page of w x h: the letterbox's own arithmetic.
function onPage(w, h, fx, fy) {
  const scale = Math.min(w / 640, h / 480);
  const bw = Math.round(640 * scale), bh = Math.round(480 * scale);
  const x0 = Math.floor((w - bw) / 2), y0 = Math.floor((h - bh) / 2);
  return [x0 + (fx + 0.5) * scale, y0 + (fy + 0.5) * scale];
}

// --- the cases -------------------------------------------------------------------------------

const cases = {
  // The launcher as the desktop shows it: its controls' places and sizes, the picture against
  // the desktop launcher's screenshot, the hidden buttons, the tab order, the hover colours.
  async launcher(b, url) {
    const page = await open(b, url);
    const rects = await page.evaluate(() => {
      const o = document.getElementById("opener").getBoundingClientRect();
      const out = {};
      for (const e of document.querySelectorAll("#opener > *, #opener .panel > *")) {
        const r = e.getBoundingClientRect(), p = e.parentElement.getBoundingClientRect();
        const base = e.parentElement.id === "opener" ? o : p;
        out[e.id] = [r.left - base.left, r.top - base.top, r.width, r.height];
      }
      out.opener = [0, 0, o.width, o.height];
      return out;
    });
    // Twips of the desktop's layout, 15 to a pixel.
    const layout = {
      opener: [0, 0, 4890, 2400], Image1: [240, 120, 4455, 1845], Label1: [3120, 240, 1455, 375],
      Label2: [360, 240, 1575, 255], Label3: [360, 600, 2055, 255], Label4: [360, 1320, 855, 255],
      Label5: [3120, 600, 1335, 375], Label6: [3120, 960, 1335, 375], Label7: [0, 2040, 4935, 255],
      Label8: [3840, 1560, 615, 255], Command1: [4920, 120, 1815, 495],
      Command2: [4920, 720, 1815, 495], Command3: [4920, 1320, 1815, 495],
      Text1: [1920, 240, 375, 270], Text2: [2160, 600, 495, 270], Command4: [1320, 1200, 495, 375],
      Command5: [1920, 1200, 495, 375], Command6: [2520, 1200, 495, 375],
    };
    for (const [id, t] of Object.entries(layout)) {
      assert.deepEqual(rects[id], t.map((v) => Math.floor(v / 15)), `${id}'s place and size`);
    }
    // The hidden buttons lie right of the client area, which shows none of them.
    for (const id of ["Command1", "Command2", "Command3"]) assert.ok(rects[id][0] >= rects.opener[2]);

    // The picture: the desktop launcher's client area, taken under Xvfb, against the page's.
    const shot = await (await page.$("#opener")).screenshot({ encoding: "base64" });
    keep("launcher", shot);
    const desk = fs.readFileSync(path.join(here, "launcher-desktop.png")).toString("base64");
    const diff = await page.evaluate(async (a, b) => {
      const load = (s) => new Promise((r) => { const i = new Image(); i.onload = () => r(i); i.src = "data:image/png;base64," + s; });
      const [ia, ib] = await Promise.all([load(a), load(b)]);
      const px = (img) => { const c = document.createElement("canvas"); c.width = 326; c.height = 160;
        const x = c.getContext("2d"); x.drawImage(img, 0, 0); return x.getImageData(0, 0, 326, 160).data; };
      const pa = px(ia), pb = px(ib);
      let far = 0;
      for (let i = 0; i < pa.length; i += 4) {
        const d = Math.abs(pa[i] - pb[i]) + Math.abs(pa[i + 1] - pb[i + 1]) + Math.abs(pa[i + 2] - pb[i + 2]);
        if (d > 96) ++far;
      }
      return { far: far / (pa.length / 4), w: ia.width, h: ia.height };
    }, shot, desk);
    console.log(`launcher: ${(diff.far * 100).toFixed(1)} % of pixels differ from the desktop's`);
    assert.deepEqual([diff.w, diff.h], [326, 160]);
    // The browser smooths the letters, which the desktop draws crisp (about 7 % of the pixels);
    // the pictures, places and colours are the same.
    assert.ok(diff.far < 0.09, `${(diff.far * 100).toFixed(1)} % of the launcher differs`);

    // Tab order, from the first button, which has the focus.
    const order = [];
    for (let i = 0; i < 8; ++i) {
      order.push(await page.evaluate(() => document.activeElement.id));
      await page.keyboard.press("Tab");
    }
    assert.deepEqual(order, ["Command1", "Command2", "Command3", "Text1", "Text2", "Command4",
      "Command5", "Command6"]);
    assert.deepEqual(await page.evaluate(() => [document.getElementById("opener").scrollLeft]), [0]);

    // Hover: the pointer on a command lights it yellow, on the window's background none.
    const colour = (id) => page.evaluate((id) => getComputedStyle(document.getElementById(id)).color, id);
    const box = await (await page.$("#opener")).boundingBox();
    for (const id of ["Label1", "Label5", "Label6"]) {
      const r = await (await page.$(`#${id}`)).boundingBox();
      await page.mouse.move(r.x + 10, r.y + 10);
      assert.equal(await colour(id), "rgb(255, 255, 0)", `${id} lit`);
    }
    await page.mouse.move(box.x + 318, box.y + 30);  // between the commands and the edge
    for (const id of ["Label1", "Label5", "Label6"]) assert.equal(await colour(id), "rgb(0, 0, 0)");
  },

  // The three presets, and a fresh launcher's defaults.
  async presets(b, url) {
    const page = await open(b, url);
    const values = () => page.evaluate(() => [document.getElementById("Text1").value, document.getElementById("Text2").value]);
    assert.deepEqual(await values(), ["0.1", "1"]);
    for (const [id, want] of [["Command5", ["0.2", "1.3"]], ["Command6", ["0.3", "1.5"]], ["Command4", ["0.1", "1"]]]) {
      await page.click(`#${id}`);
      assert.deepEqual(await values(), want, id);
    }
  },

  // A setting that is not a number: the loading text for its two seconds, then the error panel
  // instead of the game; 확 인 hides it. The game's own reader decides.
  async badSetting(b, url) {
    const page = await open(b, url);
    const cases = [["abc", "1", false], ["1,5", "1", false], ["1e999", "1", false], [" 2 ", "-1e-3", true]];
    for (const [time, count, ok] of cases) {
      assert.equal(await page.evaluate((t) => Module.ccall("pelk_setting_ok", "number", ["string", "string"], [t, "."]), time) === 1 &&
        await page.evaluate((t) => Module.ccall("pelk_setting_ok", "number", ["string", "string"], [t, "."]), count) === 1, ok, `${time} / ${count}`);
    }
    await setSettings(page, "abc", "1");
    const t0 = Date.now();
    await page.click("#Label1");
    await waitIn(page, shown("Frame1"), 2000, "the loading text");
    await keepPage(page, "loading");
    assert.equal(await page.evaluate(() => document.getElementById("Label9").textContent), "게임을 로드합니다.");
    await waitIn(page, `${shown("Frame2")} && !${shown("Frame1")}`, 6000, "the error panel");
    await keepPage(page, "error-panel");
    const waited = Date.now() - t0;
    assert.ok(waited >= 1900, `the error came after ${waited} ms, not after the 2 s of loading`);
    assert.ok(!(await page.evaluate(shown("game"))), "no game");
    assert.equal(await page.evaluate(() => document.getElementById("Label11").textContent),
      "ERROR : 설정창엔 숫자만 들어가야 합니다.");
    const ok = await (await page.$("#Label12")).boundingBox();
    await page.mouse.move(ok.x + 5, ok.y + 5);
    assert.ok(await page.evaluate(shown("Shape2")), "확 인's frame on hover");
    await page.mouse.click(ok.x + 5, ok.y + 5);
    await waitIn(page, `!${shown("Frame2")}`, 2000, "the panel to close");
  },

  // Space right away starts the game at once; Right then Left counts a push-up of COUNT SPEED;
  // holding Left adds nothing more.
  async pushups(b, url) {
    const page = await open(b, url);
    await setSettings(page, "0", "50");
    await startGame(page);
    const before = await countRows(page);
    await press(page, "ArrowRight");
    await press(page, "ArrowLeft");
    await waitPasses(page, 3);
    const one = await countRows(page);
    assert.equal(before - one, 50, `one push-up: ${before} -> ${one} rows`);
    await page.keyboard.down("ArrowLeft");
    await waitPasses(page, 10);
    await page.keyboard.up("ArrowLeft");
    await waitPasses(page, 3);
    assert.equal(await countRows(page), one, "holding Left counts nothing");
    await press(page, "ArrowRight");
    await press(page, "ArrowLeft");
    await waitPasses(page, 3);
    assert.equal(one - (await countRows(page)), 50, "a second push-up");
  },

  // Left Ctrl held: the character glides into place in steps of 40 instead of 10, so that it
  // comes to rest in a quarter of the passes.
  async glide(b, url) {
    // The pass after which the left part of the picture (the character's way in, not the
    // cursor square's place) no longer changes, over the game's first 40 passes.
    const settled = async (ctrl) => {
      const page = await open(b, url);
      await setSettings(page, "0", "1");
      const result = page.evaluate(() => new Promise((done) => {
        let last = null, lastChange = 0, seen = 0;
        const read = () => {
          const pass = typeof Module._pelk_passes === "function" ? Module._pelk_passes() : 0;
          if (pass > seen) {
            seen = pass;
            const d = document.getElementById("canvas").getContext("2d").getImageData(0, 0, 300, 480).data;
            let h = 0;
            for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] * 7 + d[i + 1] * 3 + d[i + 2]) | 0;
            if (last !== null && h !== last) lastChange = pass;
            last = h;
          }
          if (seen < 40) requestAnimationFrame(read); else done(lastChange);
        };
        requestAnimationFrame(read);
      }));
      await page.keyboard.press("Space");
      if (ctrl) await page.keyboard.down("ControlLeft");
      const pass = await result;
      await page.close();
      return pass;
    };
    const plain = await settled(false);
    const gliding = await settled(true);
    console.log(`glide: in place after pass ${plain} plain, ${gliding} with Ctrl held`);
    assert.ok(plain >= 18 && gliding <= 10, `in place after ${plain} passes plain, ${gliding} gliding`);
  },

  // CLEAR!, then a fresh launcher with the default settings after about 2.5 s.
  async clear(b, url) {
    const page = await open(b, url);
    await setSettings(page, "0.5", "300");
    await startGame(page);
    assert.equal(await overlay(page), "");
    await press(page, "ArrowRight");
    await press(page, "ArrowLeft");
    await waitOverlay(page, "clear", 3000);
    await keepPage(page, "clear");
    const t0 = Date.now();
    await waitFreshLauncher(page, 10000);
    console.log(`clear: a fresh launcher ${Date.now() - t0} ms after CLEAR! was seen`);
  },

  // FAIL when the time runs out (TIME SPEED 300: at once), then a fresh launcher.
  async fail(b, url) {
    const page = await open(b, url);
    await setSettings(page, "300", "1");
    await startGame(page);
    await waitOverlay(page, "fail", 3000);
    await keepPage(page, "fail");
    await waitFreshLauncher(page, 10000);
  },

  // The MENU button of the side menu, clicked where the letterbox puts it, at two page sizes:
  // the cursor square follows the pointer there first.
  async pointer(b, url) {
    for (const [w, h] of [[800, 600], [1280, 600]]) {
      const page = await open(b, url, w, h);
      await setSettings(page, "0", "1");
      await startGame(page);
      const [px, py] = onPage(w, h, 100, 60);
      await page.mouse.move(px, py);
      await waitPasses(page, 3);
      // RGB(pulse, pulse, 200), the pulse between 100 and 255, widened from RGB565.
      const [r, g, bl] = await pixel(page, 105, 65);
      assert.ok(Math.abs(bl - 200) <= 8 && Math.abs(r - g) <= 8 && r >= 90, `the cursor square at 100, 60 on ${w} x ${h}: ${r},${g},${bl}`);
      await keepPage(page, `${w}x${h}`);
      const [mx, my] = onPage(w, h, 565, 437);
      await page.mouse.click(mx, my);
      await waitFreshLauncher(page, 10000);
      await page.close();
    }
  },

  // Escape ends the game: the page says so and offers to start again, which gives a launcher.
  async escape(b, url) {
    const page = await open(b, url);
    await startGame(page);
    await press(page, "Escape");
    await waitIn(page, `${shown("ended")} && !${shown("game")}`, 5000, "the page of the end");
    assert.equal(await page.evaluate(() => document.getElementById("endedText").textContent), "게임을 마쳤습니다.");
    await keepPage(page, "ended");
    await page.click("#again");
    await waitFreshLauncher(page, 10000);
    // E X I T too.
    await page.click("#Label6");
    await waitIn(page, shown("ended"), 5000, "the page of the end after E X I T");
  },

  // 홈 페 이 지 opens the build's home page in a new tab; the launcher stays.
  async homepage(b, url) {
    const page = await open(b, url);
    const home = await page.evaluate(() => pelkHomePage);
    assert.match(home, /^https?:\/\//);
    const opened = b.waitForTarget((t) => t.url() === home, { timeout: 10000 });
    await page.click("#Label5");
    await opened;
    assert.ok(await page.evaluate(shown("opener")), "the launcher still there");
  },

  // The loading text's 2000 ms: 게 임 시 작 opens the game only after it.
  async loading(b, url) {
    const page = await open(b, url);
    const t0 = Date.now();
    await page.click("#Label1");
    await waitIn(page, gameRunning, 8000, "the game");
    const waited = Date.now() - t0;
    assert.ok(waited >= 1950, `the game opened ${waited} ms after the click`);
  },

  // Alt+Enter: the game on the whole screen, the canvas in the screen's letterbox, and back.
  async fullscreen(b, url) {
    const page = await open(b, url, 800, 600);
    await startGame(page);
    const rect = () => page.evaluate(() => { const r = document.getElementById("canvas").getBoundingClientRect(); return [r.width, r.height, window.innerWidth, window.innerHeight]; });
    const [w0, h0] = await rect();
    assert.deepEqual([w0, h0], [800, 600]);
    await page.keyboard.down("AltLeft");
    await page.keyboard.press("Enter");
    await page.keyboard.up("AltLeft");
    await waitIn(page, "!!document.fullscreenElement", 5000, "the full screen");
    const [w1, h1, sw, sh] = await rect();
    assert.ok(Math.abs(w1 / h1 - 4 / 3) < 0.01 && (w1 === sw || h1 === sh), `${w1} x ${h1} on ${sw} x ${sh}`);
    await page.keyboard.down("AltLeft");
    await page.keyboard.press("Enter");
    await page.keyboard.up("AltLeft");
    await waitIn(page, "!document.fullscreenElement", 5000, "the page again");
  },

  // A hidden page gets no frames from the browser; when it shows again the game goes on from
  // the pass it was at, one pass a refresh, with no burst of passes for the time it was away.
  async hiddenTab(b, url) {
    const page = await open(b, url);
    await setSettings(page, "0", "50");
    await startGame(page);
    // The pass count after the game's pass of each of the browser's frames, with its time.
    await page.evaluate(() => {
      window.pelkFrames = [];
      const log = (t) => { pelkFrames.push([t, Module._pelk_passes()]); requestAnimationFrame(log); };
      requestAnimationFrame(log);
    });
    await waitPasses(page, 30);
    // The browser's window minimised: the page is hidden, its timers run, its frames do not.
    const cdp = await page.target().createCDPSession();
    const { windowId } = await cdp.send("Browser.getWindowForTarget");
    const state = async (windowState) => {
      await cdp.send("Browser.setWindowBounds", { windowId, bounds: { windowState } });
      await waitIn(page, `document.visibilityState === "${windowState === "minimized" ? "hidden" : "visible"}"`,
        5000, `the page ${windowState}`);
    };
    await state("minimized");
    await sleep(2000);
    await state("normal");
    await waitPasses(page, 60);
    const frames = await page.evaluate(() => pelkFrames);
    let away = 1;  // the frame after the longest gap: the first one back
    for (let i = 2; i < frames.length; ++i) {
      if (frames[i][0] - frames[i - 1][0] > frames[away][0] - frames[away - 1][0]) away = i;
    }
    const gap = frames[away][0] - frames[away - 1][0];
    const rose = frames[away][1] - frames[away - 1][1];
    console.log(`hiddenTab: away ${gap.toFixed(0)} ms, the pass count rose by ${rose} on coming back`);
    assert.ok(gap >= 1500, `the tab was hidden for ${gap.toFixed(0)} ms only`);
    assert.ok(rose <= 2, `${rose} passes at once on coming back`);
    // The next second plays at the game's rate again.
    const t = frames[away][0];
    const later = frames.filter(([at]) => at >= t && at <= t + 1000);
    const rate = (later.at(-1)[1] - later[0][1]) / ((later.at(-1)[0] - later[0][0]) / 1000);
    assert.ok(Math.abs(rate - 60) <= 3, `${rate.toFixed(1)} passes a second after coming back`);
  },

  // A display faster than 60 Hz (the browser's frames at 120 and 144 a second): the game still
  // plays 60 passes a second.
  async fastDisplay(b, url) {
    for (const hz of [120, 144]) {
      // The browser's frames on a timer at `hz`, all callbacks asked for run on each beat.
      const page = await open(b, url, 800, 600, (hz) => {
        const period = 1000 / hz;
        let queue = [], timer = 0, id = 0;
        window.pelkBeats = 0;
        const beat = () => {
          timer = 0;
          ++window.pelkBeats;
          const run = queue;
          queue = [];
          const now = performance.now();
          for (const [, cb] of run) cb(now);
        };
        window.requestAnimationFrame = (cb) => {
          queue.push([++id, cb]);
          if (!timer) {
            const now = performance.now();
            // The beat after the one nearest now (a timer fires up to a millisecond early).
            timer = setTimeout(beat, (Math.round(now / period) + 1) * period - now);
          }
          return id;
        };
        window.cancelAnimationFrame = (handle) => { queue = queue.filter(([i]) => i !== handle); };
      }, hz);
      await setSettings(page, "0", "50");
      await startGame(page);
      await waitPasses(page, 30);
      const at = () => page.evaluate(() => [performance.now(), Module._pelk_passes(), pelkBeats]);
      const a = await at();
      await sleep(3000);
      const z = await at();
      const seconds = (z[0] - a[0]) / 1000;
      const rate = (z[1] - a[1]) / seconds, beats = (z[2] - a[2]) / seconds;
      console.log(`fastDisplay: ${beats.toFixed(1)} frames a second (${hz} Hz asked), ${rate.toFixed(2)} passes a second`);
      assert.ok(beats >= 90, `the browser's frames came ${beats.toFixed(1)} a second only`);
      assert.ok(Math.abs(rate - 60) <= 3, `${rate.toFixed(2)} passes a second at ${hz} Hz`);
      await page.close();
    }
  },

  // A game controller, through SDL's emscripten backend: navigator.getGamepads gives a
  // standard-mapped pad whose snapshot's timestamp moves with each change, as a browser's
  // does. Right then Left on its D-pad counts a push-up, whether the pad was there before the
  // game opened or was connected while it plays.
  async gamepad(b, url) {
    for (const when of ["before", "during"]) {
      const page = await open(b, url, 800, 600, () => {
        const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
        const pad = { id: "Test pad (STANDARD GAMEPAD)", index: 0, connected: true,
          mapping: "standard", timestamp: performance.now(), axes: [0, 0, 0, 0], buttons };
        const pads = [null, null, null, null];
        const snapshot = () => ({ ...pad, axes: [...pad.axes], buttons: pad.buttons.map((x) => ({ ...x })) });
        Navigator.prototype.getGamepads = function () { return pads.map((p) => (p ? snapshot() : null)); };
        window.pelkPad = {
          connect(event) {
            pads[0] = pad;
            if (!event) return;
            const e = new Event("gamepadconnected");
            Object.defineProperty(e, "gamepad", { value: snapshot() });
            window.dispatchEvent(e);
          },
          set(button, down) {
            pad.buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
            pad.timestamp = performance.now();
          },
        };
      });
      await setSettings(page, "0", "50");
      if (when === "before") await page.evaluate(() => pelkPad.connect(false));
      await startGame(page);
      if (when === "during") await page.evaluate(() => pelkPad.connect(true));
      await waitPasses(page, 3);
      const before = await countRows(page);
      for (const button of [15, 14]) {  // the standard mapping's D-pad right, left
        await page.evaluate((i) => pelkPad.set(i, true), button);
        await waitPasses(page, 6);
        await page.evaluate((i) => pelkPad.set(i, false), button);
        await waitPasses(page, 3);
      }
      const after = await countRows(page);
      assert.equal(before - after, 50, `a push-up on the pad connected ${when} the game: ${before} -> ${after} rows`);
      await page.close();
    }
  },
};

const run = cases[name];
if (!run) {
  console.error(`e2e.mjs: no case ${name} (${Object.keys(cases).join(", ")})`);
  process.exit(2);
}
const server = await serve(path.resolve(site));
const b = await browser();
try {
  await run(b, server.url);
  console.log(`${name}: passed`);
} catch (e) {
  console.error(`${name}: FAILED: ${e.message}`);
  process.exitCode = 1;
} finally {
  await b.close();
  await server.close();
}
