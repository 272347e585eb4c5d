// The intro's page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core. The page runs in real time with a key script in its
// address; its canvas is compared with the recorder's shots of the same
// retraces (the recorder runs the same program on a virtual clock), so the
// page must show what the program shows, cell for cell.
//
// Needs the built page (scripts/build-web.sh) and the native recorder
// (build/dist/loader-record). LOADER_WEB_SCREENSHOT=FILE also saves a
// screenshot of the page during the show.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFileSync, mkdirSync, existsSync } from "node:fs";
import { promisify } from "node:util";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";
import { serve, launch } from "./site.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const siteDir = path.resolve(process.env.LOADER_WEB_DIR || path.join(root, "build/web"));
const recorder = path.resolve(process.env.LOADER_RECORD || path.join(root, "build/dist/loader-record"));
const work = path.join(root, "build/web-test");
const kFrameNs = 14268185n; // one retrace of 70.086 Hz, as the program rounds it

let site, chromium;
before(async () => {
  for (const f of [path.join(siteDir, "index.html"), path.join(siteDir, "intro.wasm"), recorder])
    assert.ok(existsSync(f), `${f} is missing: run scripts/build-web.sh`);
  mkdirSync(work, { recursive: true });
  site = await serve(siteDir);
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  await site?.close();
});

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The start of retrace r (1 at time 0) as exact seconds for the recorder.
function retraceSeconds(r) {
  const ns = BigInt(r - 1) * kFrameNs;
  return `${ns / 1000000000n}.${(ns % 1000000000n).toString().padStart(9, "0")}`;
}

// A page of the intro; collects console errors and uncaught exceptions.
async function openPage(hash) {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 960, height: 800 });
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(site.url + "index.html" + hash, { waitUntil: "load" });
  return { page, errors };
}

// The canvas as RGB with the retrace count of its picture.
function capture(page) {
  return page.evaluate(() => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint8Array((d.length / 4) * 3);
    for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
      rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
    }
    let bin = "";
    for (let i = 0; i < rgb.length; i += 0x8000) bin += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { w: c.width, h: c.height, retraces: window.loaderPage.retraces, rgb: btoa(bin) };
  }).then((c) => ({ ...c, rgb: Buffer.from(c.rgb, "base64") }));
}

async function waitFor(page, fn, arg, timeoutMs, what) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, arg);
  } catch {
    assert.fail(`timed out waiting for ${what}`);
  }
}
const eventSeen = (page, event, timeoutMs) =>
  waitFor(page, (e) => window.loaderPage.events.some((x) => x.event.startsWith(e)), event, timeoutMs, `"${event}"`);
const eventTime = (page, event) =>
  page.evaluate((e) => window.loaderPage.events.find((x) => x.event.startsWith(e))?.t, event);

// Runs the recorder with the key script and a shot of every capture's retrace.
async function recorderShots(keys, captures, name) {
  const args = ["--keys", keys, "--max-seconds", "60"];
  const files = captures.map((c, i) => path.join(work, `${name}-${i}-${c.retraces}.png`));
  captures.forEach((c, i) => args.push("--shot", `${retraceSeconds(c.retraces)}:${files[i]}`));
  await promisify(execFile)(recorder, args).catch((e) => {
    if (e.code !== 124) throw e; // the run may still be on the end screen at the limit
  });
  return files.map((f) => PNG.sync.read(readFileSync(f)));
}

// Cells (cw x ch pixels) in which two RGB pictures differ, as "col,row".
function differingCells(a, png, cw, ch) {
  assert.equal(a.w, png.width, "picture width");
  assert.equal(a.h, png.height, "picture height");
  const cells = new Set();
  for (let y = 0; y < a.h; y++)
    for (let x = 0; x < a.w; x++) {
      const i = (y * a.w + x) * 3, j = (y * a.w + x) * 4;
      if (a.rgb[i] !== png.data[j] || a.rgb[i + 1] !== png.data[j + 1] || a.rgb[i + 2] !== png.data[j + 2])
        cells.add(`${Math.floor(x / cw)},${Math.floor(y / ch)}`);
    }
  return [...cells];
}

function pixelsDiffering(a, b) {
  let n = 0;
  for (let i = 0; i < a.rgb.length; i += 3)
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) n++;
  return n;
}

async function audioLevel(page) {
  return page.evaluate(() => {
    const a = window.loaderPage.audio;
    if (!a) return { state: "none", peak: 0 };
    const buf = new Float32Array(a.analyser.fftSize);
    a.analyser.getFloatTimeDomainData(buf);
    let peak = 0;
    for (const v of buf) peak = Math.max(peak, Math.abs(v));
    return { state: a.context.state, peak };
  });
}

test("a whole run from the address's key script: form, face, show with sound, end screen", async (t) => {
  const keys = "F10@2,ESC@24+3";
  const { page, errors } = await openPage(`#keys=${keys}`);

  // The start screen and form, before F10 (half a second in: the form is up).
  await waitFor(page, () => window.loaderPage.retraces >= 36, null, 10000, "the start screen");
  assert.equal(await page.$eval("#sound-hint", (e) => e.hidden), false, "the sound line shows before a gesture");
  const form = await capture(page);
  assert.equal(form.w, 720, "the form is in 80x25 text");
  await page.mouse.click(480, 300); // the gesture that lets sound start; not a key
  assert.equal(await page.$eval("#sound-hint", (e) => e.hidden), true, "the sound line goes on the first click");

  // The face fades in and speaks.
  await eventSeen(page, "create shit.mod", 10000);
  const face = [];
  for (let i = 0; i < 25; i++) {
    face.push(await capture(page));
    await sleep(120);
  }
  const speaking = await audioLevel(page);

  // The show: letters over the picture, with the main module playing.
  await eventSeen(page, "irqmask 0x7A", 15000);
  const show = [];
  let loudest = 0, state = "none";
  const pace = () => page.evaluate(() => ({ ms: performance.now(), retraces: window.loaderPage.clockRetraces }));
  const paceFrom = await pace();
  for (let i = 0; i < 20; i++) {
    await sleep(250);
    show.push(await capture(page));
    const level = await audioLevel(page);
    loudest = Math.max(loudest, level.peak);
    state = level.state;
  }
  const paceTo = await pace();
  const rateHz = ((paceTo.retraces - paceFrom.retraces) * 1000) / (paceTo.ms - paceFrom.ms);
  if (process.env.LOADER_WEB_SCREENSHOT) await page.screenshot({ path: process.env.LOADER_WEB_SCREENSHOT });

  // ESC held between passes ends the show on the end screen.
  await eventSeen(page, "mode 259", 20000);
  await sleep(500);
  const end = await capture(page);

  const shots = await recorderShots(keys, [form, ...face, end], "run");
  assert.deepEqual(differingCells(form, shots[0], 9, 16), [], "the form equals the recorder's start screen");
  face.forEach((c, i) => {
    // The fade-in may still show the form: compare text by cells, the picture by pixels.
    const [cw, ch] = c.w === 320 ? [1, 1] : [9, 16];
    assert.deepEqual(differingCells(c, shots[1 + i], cw, ch), [], `face picture at retrace ${c.retraces}`);
  });
  const mouths = new Set(face.filter((c) => c.w === 320).map((c) => c.rgb.toString("base64")));
  assert.ok(mouths.size >= 3, `the mouth moves (${mouths.size} different face pictures)`);
  assert.equal(await page.evaluate(() => window.loaderPage.events.filter((x) => x.event.startsWith("mode ")).at(-1).event), "mode 259", "the end screen is in 80x50 text");
  assert.deepEqual(differingCells(end, shots.at(-1), 9, 8), [], "the end screen equals the recorder's, cell for cell");

  const lastFace = face.at(-1);
  const lettered = show.filter((c) => c.w === 320 && pixelsDiffering(c, lastFace) > 300);
  assert.ok(lettered.length >= 5, `the show draws letters over the picture (${lettered.length} of ${show.length})`);
  assert.ok(new Set(lettered.map((c) => c.rgb.toString("base64"))).size >= 3, "the letters move");

  // The browser's clock paces the retrace, not the display's refresh.
  assert.ok(Math.abs(rateHz - 70.086) < 2, `the show runs at 70.086 retraces a second (${rateHz.toFixed(2)})`);
  assert.equal(state, "running", "the audio context runs");
  assert.ok(Math.max(loudest, speaking.peak) > 0.01, `the sound is not silent (peak ${loudest})`);
  assert.deepEqual(errors, [], "no error in the page's console");
  t.diagnostic(`form at retrace ${form.retraces}, ${face.length} face pictures (${mouths.size} different), ` +
    `${lettered.length} of ${show.length} show pictures with letters, sound peak ${Math.max(loudest, speaking.peak).toFixed(3)}, ` +
    `${rateHz.toFixed(2)} retraces a second`);
  await page.close();
});

test("a key typed in the page is the first gesture and reaches the form", async () => {
  const { page, errors } = await openPage("");
  await waitFor(page, () => window.loaderPage.frames > 0, null, 10000, "the first picture");
  await sleep(300);
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.$eval("#sound-hint", (e) => e.hidden), true, "the sound line goes on the first key");
  await eventSeen(page, "key 0x50 down", 5000);
  const t = await eventTime(page, "key 0x50 down");
  await sleep(300);
  const after = await capture(page);
  await page.keyboard.press("KeyX");
  await eventSeen(page, "key 0x2D down", 5000);

  const [shot] = await recorderShots(`DOWN@${t.toFixed(9)}`, [after], "down");
  assert.deepEqual(differingCells(after, shot, 9, 16), [], "the form after DOWN equals the recorder's");
  const before = (await recorderShots("F10@50", [{ retraces: after.retraces }], "before"))[0];
  assert.ok(differingCells(after, before, 9, 16).length > 0, "DOWN changed the form");
  assert.deepEqual(errors, [], "no error in the page's console");
  await page.close();
});

test("a page with a bad key script or without its files says so and still runs", async () => {
  const { mkdtemp, symlink, readdir, rm } = await import("node:fs/promises");
  const partial = await mkdtemp(path.join(work, "partial-"));
  for (const name of await readdir(siteDir))
    if (name !== "apocalyp.669") await symlink(path.join(siteDir, name), path.join(partial, name));
  const partialSite = await serve(partial);
  const cases = [
    { what: "an unknown key", url: site.url + "index.html#keys=F99@1", status: /key script .*unknown key 'F99'/ },
    { what: "a bad time", url: site.url + "index.html#keys=F10@soon", status: /key script .*bad time/ },
    { what: "no main module", url: partialSite.url + "index.html", status: /files could not be loaded \(apocalyp\.669: HTTP 404\)/ },
  ];
  try {
    for (const c of cases) {
      const page = await chromium.browser.newPage();
      await page.goto(c.url, { waitUntil: "load" });
      await waitFor(page, () => window.loaderPage.retraces >= 10, null, 10000, `the start screen (${c.what})`);
      assert.match(await page.$eval("#status", (e) => e.textContent), c.status, c.what);
      assert.equal(await page.evaluate(() => window.loaderPage.exitCode), null, `${c.what}: the program runs on`);
      await page.close();
    }
  } finally {
    await partialSite.close();
    await rm(partial, { recursive: true, force: true });
  }
});

test("a browser whose Web Audio takes no 4000 Hz plays the stream at a multiple of its rate", async () => {
  const page = await chromium.browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  // As some browsers are: contexts and buffers from 8000 Hz only.
  await page.evaluateOnNewDocument(() => {
    const Native = window.AudioContext;
    window.AudioContext = class extends Native {
      constructor(options) {
        if (options?.sampleRate < 8000) throw new DOMException("rate not supported", "NotSupportedError");
        super(options);
      }
      createBuffer(channels, length, rate) {
        if (rate < 8000) throw new DOMException("rate not supported", "NotSupportedError");
        return super.createBuffer(channels, length, rate);
      }
    };
  });
  await page.goto(site.url + "index.html#keys=F10@0.3", { waitUntil: "load" });
  await page.mouse.click(480, 300);
  await eventSeen(page, "create shit.mod", 10000);
  let peak = 0;
  for (let i = 0; i < 20 && peak <= 0.01; i++) {
    await sleep(100);
    peak = Math.max(peak, (await audioLevel(page)).peak);
  }
  const how = await page.evaluate(() => ({ repeat: window.loaderPage.audio?.repeat, rate: window.loaderPage.audio?.context.sampleRate }));
  assert.equal(how.repeat, 2, `each 4000 Hz sample is played twice (context at ${how.rate} Hz)`);
  assert.ok(peak > 0.01, `the speech is heard (peak ${peak})`);
  assert.deepEqual(errors, []);
  await page.close();
});
