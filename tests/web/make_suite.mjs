// The make page (make.html) in a real browser, headless: the tests of
// make_chromium.test.mjs and make_firefox.test.mjs. A board is made by
// script as a sysop makes one, and what the page makes is held against the
// native board kit: the kit's lines for a table of broken boards are the
// lines `loader-board check` prints; the board's .zip, made by `loader-board
// make`, gives the page's program file byte for byte; the site's .zip is what
// `loader-board page` writes, and it runs; the page's "Run it" shows what
// the recorder shows of the board's program file. What only chromium's
// protocol can do (a phone's touch screen, the network off) runs there.
//
// Needs the built page (scripts/build-web.sh), the native board kit and the
// recorder (build/tools/board/loader-board, build/dist/loader-record).
import { test as nodeTest, describe, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { promisify } from "node:util";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";
import { serve, launch } from "./site.mjs";
import { facePhoto, voiceWav, tuneMod } from "./make_fixtures.mjs";
import { readZip, writeZip } from "../../web/make/zip.js";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const siteDir = path.resolve(process.env.LOADER_WEB_DIR || path.join(root, "build/web"));
const boardSite = path.resolve(process.env.LOADER_WEB_SITE || path.join(root, "build/web-site"));
const kit = path.resolve(process.env.LOADER_BOARD_TOOL || path.join(root, "build/tools/board/loader-board"));
const recorder = path.resolve(process.env.LOADER_RECORD || path.join(root, "build/dist/loader-record"));
const builtProgram = path.resolve(process.env.LOADER_PROGRAM || path.join(root, "build/dist/loader"));
const sample = path.join(root, "boards/nightfall");
const kFrameNs = 14268185n; // one retrace of 70.086 Hz, as the program rounds it
const run = promisify(execFile);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

function retraceSeconds(r) {
  const ns = BigInt(r - 1) * kFrameNs;
  return `${ns / 1000000000n}.${(ns % 1000000000n).toString().padStart(9, "0")}`;
}

// The sample board's files, as a Map of name to bytes.
const sampleFiles = () => new Map(readdirSync(sample).map((n) => [n, readFileSync(path.join(sample, n))]));

// The length of a program file's program proper: what lies before its data
// block, whose trailer (its length, then LDRBLOCK) ends where the tail begins.
function properLength(file) {
  const tail = 64000 + 67608, at = file.length - tail - 12;
  assert.equal(file.subarray(at + 4, at + 12).toString("latin1"), "LDRBLOCK", "a program file");
  return file.length - tail - file.readUInt32LE(at);
}

// The lines `loader-board check DIR` prints, run in DIR's folder: what it
// says on stderr, then on stdout.
async function checkLines(folder, dir) {
  const r = await run(kit, ["check", dir], { cwd: folder }).catch((e) => e);
  return [...r.stderr.split("\n"), ...r.stdout.split("\n")].filter(Boolean);
}

// Writes a board's files into DIR, which is made anew.
function writeBoard(dir, files) {
  mkdirSync(dir, { recursive: true });
  for (const [n, b] of files) writeFileSync(path.join(dir, n), b);
}

async function unzipInto(zipFile, dir) {
  const entries = new Map([...(await readZip(readFileSync(zipFile)))].map(([n, b]) => [n, Buffer.from(b)]));
  for (const [name, bytes] of entries) {
    mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    writeFileSync(path.join(dir, name), bytes);
  }
  return entries;
}

// Every file under dir, by its path in it.
function filesUnder(dir, prefix = "") {
  const out = new Map();
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) for (const [k, v] of filesUnder(p, `${prefix}${e.name}/`)) out.set(k, v);
    else out.set(prefix + e.name, readFileSync(p));
  }
  return out;
}

// Cells (cw x ch pixels) in which a canvas capture and a PNG differ.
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

// The intro's canvas in a frame (or page) as RGB, with its retrace count.
function capture(frame) {
  return frame.evaluate(() => {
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

// The recorder's shot of a program file at a capture's retrace, the keys
// pressed as given (by default none before the shot).
async function recorderShot(program, capture, file, keys = "F10@60") {
  const at = retraceSeconds(capture.retraces);
  await run(recorder, ["--program", program, "--keys", keys, "--max-seconds", String(Math.max(20, Math.ceil(Number(at)) + 2)), "--shot", `${at}:${file}`])
    .catch((e) => assert.equal(e.code, 124, `the recorder failed: ${e.stderr}`));
  return PNG.sync.read(readFileSync(file));
}

// The rows of the pages typed in the tests.
const kRows = ["RUSTBELT", "BBS", "CALL NOW", "555 0199", ...Array.from({ length: 40 }, (_, i) => (i % 2 ? `${(i >> 1) + 3} OF 22` : "PAGE"))];

// The make page's tests in one browser ("chromium" or "firefox").
export function makeTests(browserName) {
  const chromiumOnly = browserName === "chromium" ? false : "needs chromium's DevTools protocol";
  const work = path.join(root, "build/web-test", `make-${browserName}`);
  const downloads = path.join(work, "downloads");
  let site, browser, savingContext;
  const opened = new Set();

  async function openMake(url, { viewport = { width: 1100, height: 1000 }, context = savingContext } = {}) {
    const page = await context.newPage();
    opened.add(page);
    await page.setViewport(viewport);
    const errors = [];
    page.loaded = new Set(); // the site's files the page (and its frames) asked for
    page.on("request", (r) => page.loaded.add(decodeURIComponent(new URL(r.url()).pathname).replace(/^\/+/, "")));
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.loaderMake?.kit, { timeout: 30000, polling: 50 });
    return { page, errors };
  }
  const idle = (page) => page.evaluate(() => window.loaderMake.idle());
  // A field's text typed over what it holds.
  const typeOver = async (page, field, text) => {
    const handle = typeof field === "string" ? await page.$(field) : field;
    await handle.focus();
    await handle.evaluate((e) => e.select());
    await page.keyboard.type(text);
  };
  const lines = (page) => page.$eval("#lines", (e) => e.textContent.split("\n").filter(Boolean));
  const boardFile = (page, name) => page.evaluate((n) => {
    const b = window.loaderMake.state.files.get(n);
    return b ? new TextDecoder().decode(b) : null;
  }, name);

  // Files dropped on the page, as a sysop drops them from a file manager.
  function drop(page, files) {
    return page.evaluate((list) => {
      const dt = new DataTransfer();
      for (const f of list) dt.items.add(new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
      window.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, files.map((f) => ({ name: f.name, type: f.type ?? "", b64: Buffer.from(f.bytes).toString("base64") })));
  }

  // The file a click (or tap) on the button downloads.
  async function download(page, selector, how = "click") {
    const before = new Set(readdirSync(downloads));
    if (how === "tap") await page.tap(selector);
    else await page.click(selector);
    for (let i = 0; i < 600; i++) {
      await sleep(50);
      const now = readdirSync(downloads);
      const name = now.find((f) => !before.has(f) && f.endsWith(".zip"));
      const writing = now.some((f) => f.endsWith(".part") || f.endsWith(".crdownload"));
      if (name && !writing && statSync(path.join(downloads, name)).size > 0) return path.join(downloads, name);
    }
    assert.fail(`${selector} downloads a .zip`);
  }

  // The frame "Run it" runs the intro in, once its program draws.
  async function runFrame(page) {
    await page.waitForFunction(() => document.querySelector("#run-frame iframe")?.contentWindow?.loaderPage?.frames > 0,
      { timeout: 30000, polling: 50 });
    const handle = await page.$("#run-frame iframe");
    return handle.contentFrame();
  }
  // The screen editor of a panel ("start" or "end"): its cells, and where on
  // the page a cell (col, row from 0) is, or its upper (half 0) or lower
  // (half 1) half, with the screen scrolled into view.
  const kDepth = { start: 25, end: 50 };
  const editorCells = (page, which) => page.evaluate((w) => [...window.loaderMake.editors[w].cells().bytes], which);
  async function cellPoint(page, which) {
    const r = await page.$eval(`#${which}-editor .ed-screen`, (c) => {
      c.scrollIntoView({ block: "center" });
      const b = c.getBoundingClientRect();
      return { x: b.left, y: b.top, w: b.width, h: b.height };
    });
    const depth = kDepth[which];
    return ([col, row, half]) => ({ x: r.x + ((col + 0.5) * r.w) / 80,
      y: r.y + ((half === undefined ? row + 0.5 : row + (half ? 0.75 : 0.25)) * r.h) / depth });
  }
  // A stroke of the mouse over cells [col, row, half?] of a screen.
  async function stroke(page, which, cellList, button = "left") {
    const at = await cellPoint(page, which);
    const points = cellList.map(at);
    await page.mouse.move(points[0].x, points[0].y);
    await page.mouse.down({ button });
    for (const p of points.slice(1)) await page.mouse.move(p.x, p.y, { steps: 4 });
    await page.mouse.up({ button });
  }
  const editorClick = (page, which, selector) => page.click(`#${which}-editor ${selector}`);
  async function chord(page, keys) {
    for (const k of keys.slice(0, -1)) await page.keyboard.down(k);
    await page.keyboard.press(keys.at(-1));
    for (const k of keys.slice(0, -1).reverse()) await page.keyboard.up(k);
  }
  // What the board's file of a screen holds, read by the page's kit, as cells.
  const fileCells = (page, which) => page.evaluate((name, depth) => {
    const r = window.loaderMake.kit.ansCells(window.loaderMake.state.files.get(name), depth);
    return r.error ? r.error : [...r.cells.bytes];
  }, `${which}.ans`, kDepth[which]);
  const cellOf = (b, col, row) => [b[row * 160 + col * 2], b[row * 160 + col * 2 + 1]];

  // Words typed in the voice panel and spoken (by a click or a tap): the
  // board's speech.wav is espeak-ng's, as the panel shapes it (8 bits).
  async function spoken(page, words, how = "click") {
    await page.evaluate(() => { window.voiceBefore = window.loaderMake.state.files.get("speech.wav"); });
    if (how === "tap") await page.tap('#voice [data-voice="words"]');
    else await page.click('#voice [data-voice="words"]');
    await page.keyboard.type(words);
    if (how === "tap") await page.tap('#voice [data-voice="speak"]');
    else await page.click('#voice [data-voice="speak"]');
    await page.waitForFunction(() => window.loaderMake.state.files.get("speech.wav") !== window.voiceBefore, { timeout: 60000, polling: 50 });
    await idle(page);
    assert.match(await page.$eval('#voice [data-voice="status"]', (e) => e.textContent), /^Spoken by espeak-ng /);
    const wav = await page.evaluate(() => [...window.loaderMake.state.files.get("speech.wav").subarray(0, 44)]);
    assert.equal(wav[34], 8, "an 8-bit WAV");
    assert.match(await page.$eval("#voice-now", (e) => e.textContent), /^speech\.wav: [0-9.]+ s of words/);
  }

  const frameEvent = (frame, event, timeout) => frame.waitForFunction((e) => window.loaderPage.events.some((x) => x.event.startsWith(e)),
    { timeout, polling: 50 }, event);

  const test = (name, options, fn) =>
    fn ? nodeTest(name, { timeout: 300000, ...options }, fn) : nodeTest(name, { timeout: 300000 }, options);

  describe(`the make page in ${browserName}`, () => {
    before(async () => {
      for (const f of [path.join(siteDir, "make.html"), path.join(siteDir, "make/kit.wasm"), kit, recorder, builtProgram])
        assert.ok(existsSync(f), `${f} is missing: run scripts/build-web.sh`);
      await rm(work, { recursive: true, force: true });
      mkdirSync(downloads, { recursive: true });
      site = await serve(siteDir);
      // The browser's fake microphone: chromium's plays a file of a voice,
      // Firefox's a tone of its own.
      const capture = path.join(work, "microphone.wav");
      writeFileSync(capture, voiceWav(2.5, 48000));
      browser = await launch(browserName, { "media.cubeb.force_mock_context": true, "media.navigator.streams.fake": true,
        "media.navigator.permission.disabled": true, "media.autoplay.default": 0 },
      ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", `--use-file-for-fake-audio-capture=${capture}`,
        "--autoplay-policy=no-user-gesture-required"]);
      savingContext = await browser.browser.createBrowserContext({ downloadBehavior: { policy: "allow", downloadPath: downloads } });
    });
    afterEach(async () => {
      await Promise.allSettled([...opened].filter((p) => !p.isClosed()).map((p) => p.close()));
      opened.clear();
    });
    after(async () => {
      try {
        await savingContext?.close();
        await browser?.close();
      } finally {
        await site?.close();
      }
    });

    test("a board made by script from an empty one (its screens drawn with the mouse, its voice recorded) runs in the page, and what it downloads is what the native kit makes: the same program file, the same site, which runs", async (t) => {
      const url = site.url + "make.html";
      const opening = Date.now();
      const { page, errors } = await openMake(url);
      const kitReady = Date.now() - opening;
      const readyWith = new Set(page.loaded);
      await page.click("#start-empty");
      await idle(page);
      assert.deepEqual(await lines(page), [
        "myboard/board.toml:2:8: name is empty",
        "myboard/pages.txt: 0 pages; the intro shows exactly 22 (two rows each, a blank line between pages)",
        "myboard: no voice: give speech.wav (a recording) or speech.txt (words to speak)",
        "myboard: no music: give one module, music.669, .mod, .s3m, .xm or .it",
        "loader-board: 4 problems in myboard",
      ], "an empty board: what it lacks, as the kit says it");

      // Its folder and name, then the pages, typed; a lower-case row is
      // named at its row, as the kit says it, at once.
      await typeOver(page, "#f-dir", "rustbelt");
      await page.keyboard.press("Tab");
      await page.type("#f-name", "RUSTBELT BBS");
      const inputs = await page.$$("#pages input");
      await inputs[0].type("Rustbelt");
      const said = await page.$eval("#pages li .row-problems", (e) => [...e.children].map((c) => c.textContent));
      assert.deepEqual(said, ["pages.txt:1: page 1 has 1 row; every page has two rows, then a blank line before the next page",
        "pages.txt:1:2: lower case; the font has capitals only: write 'RUSTBELT'"], "the page's problems at its rows, at once");
      for (const [i, input] of inputs.entries()) await typeOver(page, input, kRows[i]);

      // The face from a photo and a module, dropped; the voice recorded.
      const dropped = Date.now();
      await drop(page, [{ name: "portrait.png", type: "image/png", bytes: facePhoto() }]);
      await idle(page);
      const photoTook = Date.now() - dropped;
      const faceNotes = await page.$eval('#face-panel .problems', (e) => e.textContent);
      assert.match(faceNotes, /face\.png: made eyes-half\.png and eyes-closed\.png from it, with the eyes found at/, "the kit found the eyes");
      await drop(page, [{ name: "tune.mod", bytes: tuneMod() }]);
      await idle(page);
      assert.match(await page.$eval("#music-now", (e) => e.textContent), /^music\.mod: .*"TEST TUNE"/, "the module, as the player takes it");
      await page.click('#voice [data-voice="record"]');
      await page.waitForFunction(() => document.querySelector('#voice [data-voice="record"]').dataset.recording === "true", { timeout: 10000, polling: 50 });
      await sleep(2000);
      await page.click('#voice [data-voice="record"]');
      await page.waitForFunction(() => window.loaderMake.state.files.has("speech.wav"), { timeout: 10000, polling: 50 });
      await idle(page);
      assert.match(await page.$eval("#voice-now", (e) => e.textContent), /^speech\.wav: [0-9.]+ s of words \(lead-in included\) of the [0-9.]+ s that fit$/,
        "the recording, as the kit takes it");
      assert.deepEqual(await page.$$eval('#voice [data-voice="problems"] li', (l) => l.map((i) => i.textContent)), [], "nothing wrong with it");

      // The mouth's box dragged two rows down and a column right: board.toml takes it.
      await page.$eval("#face-frame", (e) => e.scrollIntoView({ block: "center" }));
      const box = await (await page.$("#box-mouth")).boundingBox();
      const frameBox = await (await page.$("#face-frame")).boundingBox();
      const px = frameBox.width / 320, py = frameBox.height / 200;
      await page.mouse.move(box.x + box.width / 3, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 3 + px, box.y + box.height / 2 + 2 * py, { steps: 4 });
      await page.mouse.up();
      await idle(page);
      const toml = await boardFile(page, "board.toml");
      const mouth = /^mouth = \[(\d+), (\d+), (\d+), (\d+)\]$/m.exec(toml);
      assert.ok(mouth, `board.toml has the mouth's box: ${toml}`);
      const good = await lines(page);
      assert.equal(good.at(-1), 'loader-board: rustbelt is a good board: "RUSTBELT BBS loader", 22 pages, its own face (pictures made), voice from speech.wav, music from music.mod');
      assert.ok(good.some((l) => l.startsWith("rustbelt/face.png: made mouth-half.png and mouth-open.png from it, with the mouth board.toml gives at")), good.join("\n"));

      // The start screen drawn with the mouse and typed: half blocks along
      // row 3 (yellow upper halves, blue lower ones under part of them with the
      // right button), a box of full blocks, words, and the box copied and
      // pasted beside it.
      await editorClick(page, "start", '[data-fg="14"]');
      await editorClick(page, "start", "[data-tool=blocks]");
      await stroke(page, "start", [[10, 2, 0], [30, 2, 0]]);
      await editorClick(page, "start", '[data-bg="1"]');
      await stroke(page, "start", [[10, 2, 1], [20, 2, 1]], "right");
      await editorClick(page, "start", '[data-fg="12"]');
      await editorClick(page, "start", '[data-slot="3"]');
      await page.select("#start-editor .ed-tools select", "char");
      await editorClick(page, "start", "[data-tool=rect]");
      await stroke(page, "start", [[4, 5], [24, 9]]);
      await editorClick(page, "start", "[data-tool=type]");
      await stroke(page, "start", [[30, 11]]);
      await page.keyboard.type("CALL NOW");
      await editorClick(page, "start", "[data-tool=select]");
      await stroke(page, "start", [[4, 5], [24, 9]]);
      await chord(page, ["Control", "KeyC"]);
      await editorClick(page, "start", "[data-tool=type]");
      await stroke(page, "start", [[50, 4]]);
      await chord(page, ["Control", "KeyV"]);
      await idle(page);
      let b = await editorCells(page, "start");
      for (let c = 10; c <= 30; c++) assert.deepEqual(cellOf(b, c, 2), c <= 20 ? [0xdf, 0x1e] : [0xdf, 0x0e], `start: half blocks at column ${c + 1}`);
      for (const [c, r] of [[4, 5], [24, 5], [4, 9], [24, 9], [14, 9], [50, 4], [70, 8]]) assert.deepEqual(cellOf(b, c, r), [219, 0x1c], `start: the box at ${c + 1},${r + 1}`);
      assert.deepEqual(cellOf(b, 14, 7), [0x20, 0x07], "start: the box's inside");
      assert.equal(String.fromCharCode(...[...Array(8)].map((_, k) => cellOf(b, 30 + k, 11)[0])), "CALL NOW", "start: the words typed");
      assert.deepEqual(await fileCells(page, "start"), b, "start.ans holds the screen as drawn");
      // Something on a row the form needs blank: the kit's words for it at
      // once, under the screen and among the kit's lines; undone, gone.
      await editorClick(page, "start", "[data-tool=char]");
      await stroke(page, "start", [[5, 15]]);
      await idle(page);
      const blankRow = await page.$$eval("#start-editor .ed-problems li", (l) => l.map((i) => i.textContent));
      assert.equal(blankRow.length, 1, `one problem under the screen: ${blankRow}`);
      const kitSays = (await lines(page)).filter((l) => l.startsWith("rustbelt/start.ans:"));
      assert.equal(kitSays.length, 1, kitSays.join("\n"));
      assert.equal(kitSays[0], `rustbelt/start.ans: row 16, column 6: ${blankRow[0]}`, "the kit's line, and its words under the screen");
      await chord(page, ["Control", "KeyZ"]);
      await idle(page);
      assert.deepEqual(await page.$$eval("#start-editor .ed-problems li", (l) => l.map((i) => i.textContent)), [], "undone: no problem");
      assert.deepEqual(await editorCells(page, "start"), b, "undone: the screen as it was");
      const figures = await page.$eval("#start-editor .ed-figures", (e) => e.textContent);
      const size = await page.evaluate((list) => window.loaderMake.kit.sizeOf({ depth: 25, bytes: Uint8Array.from(list) }, 25), b);
      assert.equal(figures, `Crunched: ${size.bytes} of 800 bytes · rows: ${size.rows} of ${size.rowsLimit}`, "the kit's figures under the screen");

      // The end screen: a line of half blocks across row 2, a box of shades,
      // words, and the words moved as a block to row 31.
      await editorClick(page, "end", '[data-fg="10"]');
      await editorClick(page, "end", "[data-tool=blocks]");
      await stroke(page, "end", [[0, 1, 0], [79, 1, 0]]);
      await editorClick(page, "end", '[data-fg="11"]');
      await editorClick(page, "end", '[data-slot="1"]');
      await page.select("#end-editor .ed-tools select", "char");
      await editorClick(page, "end", "[data-tool=rect]");
      await stroke(page, "end", [[2, 4], [40, 20]]);
      await editorClick(page, "end", "[data-tool=type]");
      await stroke(page, "end", [[5, 10]]);
      await page.keyboard.type("THANKS FOR CALLING");
      await editorClick(page, "end", "[data-tool=select]");
      await stroke(page, "end", [[5, 10], [22, 10]]);
      await stroke(page, "end", [[6, 10], [6, 30]]);
      await idle(page);
      b = await editorCells(page, "end");
      for (let c = 0; c < 80; c++) assert.deepEqual(cellOf(b, c, 1), [0xdf, 0x0a], `end: the half blocks at column ${c + 1}`);
      for (const [c, r] of [[2, 4], [40, 4], [2, 20], [40, 20]]) assert.deepEqual(cellOf(b, c, r), [177, 0x0b], `end: the box at ${c + 1},${r + 1}`);
      const row = (r) => String.fromCharCode(...[...Array(18)].map((_, k) => cellOf(b, 5 + k, r)[0]));
      assert.equal(row(30), "THANKS FOR CALLING", "end: the words moved");
      assert.equal(row(10), " ".repeat(18), "end: where they were");
      assert.deepEqual(await fileCells(page, "end"), b, "end.ans holds the screen as drawn");
      assert.equal((await lines(page)).at(-1), good.at(-1), "still a good board");

      // A last stroke on the start screen, and Run it at once: the run has it.
      await editorClick(page, "start", '[data-fg="9"]');
      await editorClick(page, "start", "[data-tool=blocks]");
      await stroke(page, "start", [[0, 0, 0], [79, 0, 0]]);

      // Run it: the board's start screen, then the show with its music.
      const clicked = Date.now();
      await page.click("#run");
      const frame = await runFrame(page);
      const runTook = Date.now() - clicked;
      await frame.waitForFunction(() => window.loaderPage.retraces >= 36, { timeout: 10000, polling: 50 });
      const start = await capture(frame);
      await frame.focus("#screen");
      await page.keyboard.press("F10");
      await frameEvent(frame, "irqmask 0x7A", 20000);
      const running = Date.now() - opening;
      assert.equal(await frame.evaluate(() => document.title), "RUSTBELT BBS loader", "the page is titled as the board");
      assert.ok(!(await frame.evaluate(() => window.loaderPage.events.some((e) => e.event.includes("File format error")))), "the module loads");

      // What the page has loaded so far, as a server sends it with brotli
      // (a file without a .br copy as it is).
      await page.waitForFunction(() => window.loaderMake.offlineReady, { timeout: 30000, polling: 50 });
      const sent = (names) => [...names].filter((n) => n && existsSync(path.join(siteDir, n))).reduce((sum, n) =>
        sum + statSync(path.join(siteDir, existsSync(path.join(siteDir, `${n}.br`)) ? `${n}.br` : n)).size, 0);
      const madeWith = sent(page.loaded);
      const voice = [...page.loaded].filter((n) => /^make\/espeak-ng\.(js|wasm|data)$/.test(n));

      // The three downloads.
      const boardZip = await download(page, "#get-board");
      const siteZip = await download(page, "#get-site");
      const runZip = await download(page, "#get-run");
      assert.equal(path.basename(boardZip), "rustbelt.zip");
      assert.equal(path.basename(siteZip), "rustbelt-web.zip");
      assert.equal(path.basename(runZip), "rustbelt-loader.zip");
      const out = path.join(work, "whole");
      await rm(out, { recursive: true, force: true });
      const board = await unzipInto(boardZip, out);
      assert.deepEqual([...board.keys()].sort(), ["rustbelt/board.toml", "rustbelt/end.ans", "rustbelt/face.png", "rustbelt/music.mod",
        "rustbelt/pages.txt", "rustbelt/speech.wav", "rustbelt/start.ans"], "the board's folder");
      const web = await unzipInto(siteZip, out);
      const runFolder = await unzipInto(runZip, out);
      assert.deepEqual([...runFolder.keys()].sort(), ["rustbelt-loader/README.txt", "rustbelt-loader/apocalyp.669",
        "rustbelt-loader/loader", "rustbelt-loader/start.sh"], "the run folder");
      const pageLoader = web.get("rustbelt-web/loader");
      assert.ok(runFolder.get("rustbelt-loader/loader").equals(pageLoader), "one program file in both downloads");

      // The native kit makes the downloaded folder into the same program file:
      // the built program proper, then the page's, byte for byte.
      await run(kit, ["make", "rustbelt", "made"], { cwd: out });
      const native = readFileSync(path.join(out, "made/loader")), built = readFileSync(builtProgram);
      const proper = properLength(native);
      assert.equal(proper, properLength(built), "the native program file's program is the built one");
      assert.ok(native.subarray(0, proper).equals(built.subarray(0, proper)), "the built program proper, byte for byte");
      assert.ok(native.subarray(proper).equals(pageLoader), "then the page's program file, byte for byte");
      assert.ok(readFileSync(path.join(out, "made/apocalyp.669")).equals(runFolder.get("rustbelt-loader/apocalyp.669")), "the same module");

      // The run folder's start script puts the same program file together.
      await run("sh", [path.join(out, "rustbelt-loader/start.sh"), "--make", path.join(out, "assembled")],
        { env: { ...process.env, LOADER_PROGRAM: builtProgram } });
      assert.ok(readFileSync(path.join(out, "assembled")).equals(native), "start.sh --make gives the native kit's program file");

      // The site is what loader-board page writes from the folder, file for file.
      await run(kit, ["page", "rustbelt", "page", "--site", boardSite], { cwd: out });
      const written = filesUnder(path.join(out, "page"));
      const downloaded = filesUnder(path.join(out, "rustbelt-web"));
      assert.deepEqual([...downloaded.keys()].sort(), [...written.keys()].sort(), "the same files");
      for (const [name, bytes] of written) assert.ok(downloaded.get(name).equals(bytes), `${name}: the same bytes`);

      // Run it showed the board's own start screen, the recorder's of its program file.
      const shot = await recorderShot(path.join(out, "rustbelt-web/loader"), start, path.join(work, "start.png"));
      assert.deepEqual(differingCells(start, shot, 9, 16), [], "Run it shows the board's start screen, as the recorder does");
      const sampleShot = await recorderShot(builtProgram, start, path.join(work, "sample-start.png"));
      assert.ok(differingCells(start, sampleShot, 9, 16).length > 0, "and not the sample's");

      // The downloaded site, served, runs the board to its end screen, the
      // one drawn here: the recorder's of the program file at that moment.
      const own = await serve(path.join(out, "rustbelt-web"));
      const keys = "F10@1,ESC@9+3";
      try {
        const intro = await savingContext.newPage();
        opened.add(intro);
        await intro.goto(own.url + `index.html#keys=${keys}`, { waitUntil: "load" });
        assert.equal(await intro.title(), "RUSTBELT BBS loader");
        await intro.waitForFunction(() => window.loaderPage?.events.some((e) => e.event.startsWith("irqmask 0x7A")), { timeout: 30000, polling: 50 });
        await intro.waitForFunction(() => window.loaderPage.events.some((e) => e.event.startsWith("mode 259")), { timeout: 30000, polling: 50 });
        await sleep(500);
        const end = await capture(intro);
        assert.deepEqual(await intro.evaluate(() => window.loaderPage.notes), [], "every file of the site came");
        const endShot = await recorderShot(path.join(out, "rustbelt-web/loader"), end, path.join(work, "end.png"), keys);
        assert.deepEqual(differingCells(end, endShot, 9, 8), [], "the site shows the end screen drawn here, as the recorder does");
      } finally {
        await own.close();
      }
      assert.deepEqual(errors, [], "no error in the page's console");
      t.diagnostic(`the kit ready ${kitReady} ms after opening make.html; a photo made the face and checked in ${photoTook} ms; ` +
        `Run it to the board's start screen ${runTook} ms; the board's show running ${(running / 1000).toFixed(1)} s after opening, ` +
        "typing by script included");
      const kib = (bytes) => Math.round(bytes / 1024);
      assert.equal(voice.length, 3, `espeak-ng's module and data kept for offline use: ${voice}`);
      t.diagnostic(`transfer with brotli: ${kib(sent(readyWith))} KiB until the page is ready (make.html, its scripts, the editor's font, the kit), ` +
        `${kib(sent(new Set([...readyWith, ...voice])))} KiB with the voice (espeak-ng, loaded once words are typed); ` +
        `${kib(madeWith)} KiB to make and run the board (the intro, the sample and the copies for offline use too), ` +
        `${kib(sent(page.loaded))} KiB with the downloads (their site's files and brotli's encoder)`);
    });

    // A table of broken boards, each opened in the page as a .zip: the kit's
    // lines there are the ones `loader-board check` prints, in order.
    test("the kit's lines in the page are the command line's, for a table of broken boards", async () => {
      const text = (s) => Buffer.from(s);
      const set = (name, bytes) => (f) => f.set(name, bytes);
      const without = (...names) => (f) => names.forEach((n) => f.delete(n));
      const photoFace = async (f) => {
        for (const n of ["eyes-half.png", "eyes-closed.png", "mouth-half.png", "mouth-open.png"]) f.delete(n);
        f.set("face.png", PNG.sync.write(await scaledPhoto()));
      };
      const flat = new PNG({ width: 320, height: 200 });
      flat.data.fill(90);
      const tooWide = new PNG({ width: 640, height: 400 });
      tooWide.data.fill(120);
      // An end screen of a colour change on every cell: it crunches far too long.
      let busy = "";
      for (let r = 0; r < 50; r++) for (let c = 0; c < 80; c++) busy += `\x1b[${30 + ((r + c) % 8)}m#`;
      const cases = [
        { dir: "rows", change: set("pages.txt", text("Rustbelt\nBBS\n\nCALL 555 0199 NOW\nNOW\n\nA\tB\nC\u00e9\n\nTRAILING \nX\n" + "\nA\nB\n".repeat(18))) },
        { dir: "three-rows", change: set("pages.txt", text("A\nB\nC\n" + "\nA\nB\n".repeat(22))) },
        { dir: "toml-syntax", change: set("board.toml", text('name = "UNCLOSED\n')) },
        { dir: "toml-keys", change: set("board.toml", text(`name = "${"N".repeat(61)}"\ncolour = 3\nhomepage = "https://a b.example/"\nmouth = [1, 2, 3, 4]\n\n[credits]\nmusic = "1994 Jane Doe"\n`)) },
        { dir: "start-screen", change: set("start.ans", text("\x1b[16;10HHELLO\x1b[24;1HBELOW\x1b[18;34HComputer Speed")) },
        { dir: "end-screen", change: set("end.ans", text(busy)) },
        { dir: "face-size", change: (f) => { without("eyes-half.png", "eyes-closed.png", "mouth-half.png", "mouth-open.png")(f); f.set("face.png", PNG.sync.write(tooWide)); } },
        { dir: "flat-face", change: (f) => { without("eyes-half.png", "eyes-closed.png", "mouth-half.png", "mouth-open.png")(f); f.set("face.png", PNG.sync.write(flat)); } },
        { dir: "no-face-png", change: without("face.png") },
        { dir: "not-a-wav", change: set("speech.wav", text("RIFF....WAVE but nothing more")) },
        { dir: "silent", change: set("speech.wav", voiceWav(0)) },
        { dir: "too-long", change: set("speech.wav", voiceWav(7.5)) },
        { dir: "two-modules", change: set("music.mod", tuneMod()) },
        { dir: "own-name", change: (f) => { f.delete("music.669"); f.set("Tune.XM", tuneMod()); } },
        { dir: "no-module", change: (f) => { f.delete("music.669"); f.set("music.xm", text("not a module")); } },
        { dir: "not-a-kind", change: (f) => { f.delete("music.669"); f.set("music.txt", tuneMod()); } },
        { dir: "nothing", change: (f) => { for (const n of [...f.keys()]) f.delete(n); f.set("README", text("a folder with no board")); } },
        { dir: "photo", change: photoFace },
        { dir: "sample", change: () => {} },
      ];
      const folder = path.join(work, "lines");
      await rm(folder, { recursive: true, force: true });
      mkdirSync(folder, { recursive: true });
      const { page, errors } = await openMake(site.url + "make.html");
      for (const c of cases) {
        const files = sampleFiles();
        await c.change(files);
        writeBoard(path.join(folder, c.dir), files);
        const expected = await checkLines(folder, c.dir);
        const zip = path.join(folder, `${c.dir}.zip`);
        writeFileSync(zip, await writeZip([...files].map(([n, b]) => [`${c.dir}/${n}`, b])));
        const input = await page.$("#open-files");
        await input.uploadFile(zip);
        await page.waitForFunction((d) => window.loaderMake.state.dir === d, { timeout: 10000, polling: 50 }, c.dir);
        await idle(page);
        assert.deepEqual(await lines(page), expected, `${c.dir}: the page's lines are loader-board check's`);
      }
      assert.deepEqual(errors, [], "no error in the page's console");
    });

    test("a board's folder opened through the folder picker: its own files, not its made/ pictures, checked as the kit checks the folder", { skip: browserName === "chromium" ? false : "the browser's protocol gives no folder to a file input" }, async () => {
      const folder = path.join(work, "picked");
      await rm(folder, { recursive: true, force: true });
      const files = sampleFiles();
      files.set("pages.txt", Buffer.from("lower\nCASE\n" + "\nA\nB\n".repeat(21)));
      writeBoard(path.join(folder, "rustbelt"), files);
      // What a build leaves beside the board's files: not the board's.
      writeBoard(path.join(folder, "rustbelt", "made"), new Map([["face.png", files.get("face.png")]]));
      const expected = await checkLines(folder, "rustbelt");
      const { page, errors } = await openMake(site.url + "make.html");
      await (await page.$("#open-folder")).uploadFile(path.join(folder, "rustbelt"));
      await page.waitForFunction(() => window.loaderMake.state.dir === "rustbelt", { timeout: 10000, polling: 50 });
      await idle(page);
      assert.deepEqual(await page.evaluate(() => [...window.loaderMake.state.files.keys()].sort()), [...files.keys()].sort());
      assert.deepEqual(await lines(page), expected);
      assert.deepEqual(errors, []);
    });

    test("the intro's page links to the make page", async () => {
      const page = await savingContext.newPage();
      opened.add(page);
      await page.goto(site.url + "index.html", { waitUntil: "load" });
      await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("#make-link")]);
      assert.equal(new URL(page.url()).pathname, "/make.html");
      await page.waitForFunction(() => window.loaderMake?.kit, { timeout: 30000, polling: 50 });
    });

    test("the work in progress survives a reload: the board's files, its folder name and the photo with its frame", async () => {
      const { page, errors } = await openMake(site.url + "make.html");
      await page.click("#start-sample");
      await idle(page);
      await typeOver(page, "#pages input", "HELLO");
      await drop(page, [{ name: "portrait.png", type: "image/png", bytes: facePhoto() }]);
      await idle(page);
      const before = { lines: await lines(page), face: await page.evaluate(() => [...window.loaderMake.state.files.get("face.png")].join()) };
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => window.loaderMake?.kit, { timeout: 30000, polling: 50 });
      await idle(page);
      assert.equal(await page.$eval("#pages input", (e) => e.value), "HELLO", "the row typed");
      assert.equal(await page.evaluate(() => window.loaderMake.state.dir), "nightfall");
      assert.equal(await page.evaluate(() => [...window.loaderMake.state.files.get("face.png")].join()), before.face, "the face cut from the photo");
      assert.equal(await page.$eval("#crop", (e) => e.hidden), false, "the photo, to cut again");
      assert.deepEqual(await lines(page), before.lines, "the same board, checked again");
      assert.deepEqual(errors, []);
    });

    test("on a phone (390x844, touch only) a board is made from the sample, its pages typed, a photo given and its words spoken, and it runs", { skip: chromiumOnly }, async (t) => {
      const viewport = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
      const context = await browser.browser.createBrowserContext();
      try {
        const opening = Date.now();
        const { page, errors } = await openMake(site.url + "make.html", { viewport, context });
        await page.tap("#start-sample");
        await idle(page);
        const inputs = await page.$$("#pages input");
        for (const [i, row] of ["RUSTBELT", "BBS"].entries()) {
          await inputs[i].tap();
          await page.evaluate((e) => e.select(), inputs[i]);
          await page.keyboard.type(row);
        }
        const photo = path.join(work, "phone-photo.png");
        writeFileSync(photo, facePhoto());
        const [chooser] = await Promise.all([page.waitForFileChooser(), page.tap('label:has(#photo)')]);
        await chooser.accept([photo]);
        await page.waitForFunction(() => window.loaderMake.state.photo, { timeout: 10000, polling: 50 });
        await idle(page);
        // The left eye's box moved by a finger.
        await page.$eval("#face-frame", (e) => e.scrollIntoView({ block: "center" }));
        const eye = await (await page.$("#box-eye-0")).boundingBox();
        const cx = eye.x + eye.width / 2, cy = eye.y + eye.height / 2;
        await page.touchscreen.touchStart(cx, cy);
        await page.touchscreen.touchMove(cx + 4, cy + 2);
        await page.touchscreen.touchEnd();
        await idle(page);
        assert.match(await boardFile(page, "board.toml"), /^eyes = \[\[\d+, \d+, \d+, \d+\], \[\d+, \d+, \d+, \d+\]\]$/m, "board.toml has the eyes' boxes");
        // The words typed and spoken by espeak-ng: the board's voice.
        await spoken(page, "Call Rustbelt now!", "tap");
        assert.equal((await lines(page)).at(-1),
          'loader-board: nightfall is a good board: "NIGHTFALL BBS loader", 22 pages, its own face (pictures made), voice from speech.wav, music from music.669');
        const wide = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
        assert.ok(wide <= 0, `the page is no wider than the phone (${wide} px more)`);
        await page.tap("#run");
        const frame = await runFrame(page);
        const f10 = await frame.waitForSelector('#keys button[data-code="F10"]', { visible: true, timeout: 10000 });
        await f10.tap();
        await frameEvent(frame, "irqmask 0x7A", 20000);
        assert.deepEqual(errors, []);
        t.diagnostic(`the board's show running ${((Date.now() - opening) / 1000).toFixed(1)} s after opening make.html, taps and typing by script included`);
      } finally {
        await context.close();
      }
    });

    test("once visited, the make page works with the network off", { skip: chromiumOnly }, async () => {
      const own = await serve(siteDir); // an origin of its own, for its service worker
      const context = browser.browser.defaultBrowserContext();
      try {
        const page = await context.newPage();
        opened.add(page);
        await page.goto(own.url + "make.html", { waitUntil: "load" });
        await page.waitForFunction(() => window.loaderMake?.offlineReady, { timeout: 30000, polling: 50 });
        await page.close();
        await own.close();
        const offline = await context.newPage();
        opened.add(offline);
        await offline.setOfflineMode(true);
        await offline.goto(own.url + "make.html", { waitUntil: "load" });
        await offline.waitForFunction(() => window.loaderMake?.kit, { timeout: 30000, polling: 50 });
        await offline.click("#start-sample");
        await idle(offline);
        assert.match((await lines(offline)).at(-1), /^loader-board: nightfall is a good board/, "the kit and the sample, from the copies");
        // The screen editor's font and espeak-ng, from the copies too.
        await offline.$eval("#start-editor .ed-screen", (c) => c.scrollIntoView());
        assert.deepEqual(await offline.$$eval(".ed-notes li", (l) => l.map((i) => i.textContent)), [], "the editors said nothing");
        assert.ok(await offline.$eval("#start-editor .ed-screen", (c) => c.getContext("2d").getImageData(0, 0, c.width, c.height).data.some((v, i) => i % 4 !== 3 && v > 0)),
          "the start screen drawn in the editor's font");
        await spoken(offline, "Call now!");
        await offline.click("#run");
        const frame = await runFrame(offline);
        await frame.focus("#screen");
        await offline.keyboard.press("F10");
        await frameEvent(frame, "irqmask 0x7A", 20000);
      } finally {
        await own.close();
      }
    });
  });
}

// The photo as the page cuts it (its whole frame, 640x480 to 320x200: each
// picture pixel the mean of the 2 x 2.4 photo pixels it covers).
async function scaledPhoto() {
  const photo = PNG.sync.read(facePhoto());
  const out = new PNG({ width: 320, height: 200 });
  for (let y = 0; y < 200; y++)
    for (let x = 0; x < 320; x++) {
      const sum = [0, 0, 0];
      let total = 0;
      for (let py = Math.floor(y * 2.4); py < Math.ceil((y + 1) * 2.4); py++) {
        const wy = Math.min((y + 1) * 2.4, py + 1) - Math.max(y * 2.4, py);
        for (let px = 2 * x; px < 2 * x + 2; px++)
          for (let k = 0; k < 3; k++) sum[k] += photo.data[(py * 640 + px) * 4 + k] * wy;
        total += 2 * wy;
      }
      for (let k = 0; k < 3; k++) out.data[(y * 320 + x) * 4 + k] = Math.round(sum[k] / total);
      out.data[(y * 320 + x) * 4 + 3] = 255;
    }
  return out;
}
