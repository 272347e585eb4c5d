// The intro's page in a real browser, headless: the tests of chromium.test.mjs
// and firefox.test.mjs, driven by puppeteer-core (chromium over its DevTools
// protocol, Firefox over WebDriver BiDi). The page runs in real time with a
// key script in its address, or by keys and taps; its canvas is compared
// with the recorder's shots of the same retraces (the recorder runs the same
// program on a virtual clock), so the page must show what the program shows,
// cell for cell. A run the page saves is made again by the recorder, and
// every picture the page drew has the recording's frame hash. What only
// chromium's protocol can do (a phone's touch screen, a slow network, the
// network off, the install check) runs there.
//
// Needs the built page (scripts/build-web.sh) and the native recorder
// (build/dist/loader-record). LOADER_WEB_SCREENSHOT=FILE also saves a
// screenshot of the page during the show (chromium).
import { test as nodeTest, describe, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFileSync, mkdirSync, existsSync, readdirSync, statSync } from "node:fs";
import { mkdtemp, readdir, rm, symlink, copyFile } from "node:fs/promises";
import { promisify } from "node:util";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { PNG } from "pngjs";
import { serve, launch, PredefinedNetworkConditions } from "./site.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const siteDir = path.resolve(process.env.LOADER_WEB_DIR || path.join(root, "build/web"));
const recorder = path.resolve(process.env.LOADER_RECORD || path.join(root, "build/dist/loader-record"));
// The site every board's page is made from, and the board kit that makes one.
const boardSite = path.resolve(process.env.LOADER_WEB_SITE || path.join(root, "build/web-site"));
const kit = path.resolve(process.env.LOADER_BOARD_TOOL || path.join(root, "build/tools/board/loader-board"));
const kFrameNs = 14268185n; // one retrace of 70.086 Hz, as the program rounds it
// What the page says to do about a file the server lacks.
const kLacks = "The server lacks it: copy the page's folder to it again, whole.";

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The start of retrace r (1 at time 0) as exact seconds for the recorder.
function retraceSeconds(r) {
  const ns = BigInt(r - 1) * kFrameNs;
  return `${ns / 1000000000n}.${(ns % 1000000000n).toString().padStart(9, "0")}`;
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
const events = (page) => page.evaluate(() => window.loaderPage.events.map((x) => x.event));
// The page's kept lines, each whole (its tooltip); one that a screen reader
// would not announce (outside an alert) is marked so.
const notes = (page) => page.evaluate(() => [...document.querySelectorAll("#notes p")]
  .map((p) => (p.closest("[role=alert]") ? "" : "(not announced) ") + p.title));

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

// The page's frame hashes (a line "RETRACE HASH" for each picture it drew)
// against a recording's (loader-record --frame-hashes: a line for each
// retrace whose display changed, the last one for the display the run left):
// every picture drawn before the recording's last line has the hash the
// recording has at its retrace. Returns how many were compared.
function compareFrameHashes(drawn, recordedFile, what) {
  const recorded = readFileSync(recordedFile, "utf8").trim().split("\n").map((l) => l.split(" "));
  const end = Number(recorded.at(-1)[0]);
  let compared = 0, next = 0, hash = "";
  for (const line of drawn) {
    const [retrace, h] = line.split(" ");
    if (Number(retrace) >= end) break;
    while (next < recorded.length && Number(recorded[next][0]) <= Number(retrace)) hash = recorded[next++][1];
    assert.equal(h, hash, `${what}: the picture of retrace ${retrace} is the recording's`);
    compared++;
  }
  return compared;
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

// A copy of the built page without some of its files (and their compressed
// copies), served on its own port.
async function siteWithout(work, omitted) {
  const dir = await mkdtemp(path.join(work, "partial-"));
  for (const name of await readdir(siteDir))
    if (!omitted.some((o) => name === o || name.startsWith(o + ".")))
      await symlink(path.join(siteDir, name), path.join(dir, name));
  const site = await serve(dir);
  return { ...site, dir, close: async () => { await site.close(); await rm(dir, { recursive: true, force: true }); } };
}

// Runs fn on every case at once; waits for all of them, so that a failing
// case does not leave the others running into the next test, then throws
// the first failure.
async function everyCase(cases, fn) {
  const failed = (await Promise.allSettled(cases.map(fn))).find((r) => r.status === "rejected");
  if (failed) throw failed.reason;
}

// The page's tests in one browser ("chromium" or "firefox").
export function pageTests(browserName) {
  const chromiumOnly = browserName === "chromium" ? false : "needs chromium's DevTools protocol";
  const work = path.join(root, "build/web-test", browserName);
  let site, browser, savingContext;
  const downloads = path.join(work, "downloads");
  // The pages the running test opened, closed after it whether it passed or not.
  const opened = new Set();
  async function newPage(context = browser.browser) {
    const page = await context.newPage();
    opened.add(page);
    return page;
  }

  // Runs the recorder with these arguments and a shot of every capture's
  // retrace: its exit code and the shots.
  async function record(args, captures, name) {
    const files = captures.map((c, i) => path.join(work, `${name}-${i}-${c.retraces}.png`));
    captures.forEach((c, i) => args.push("--shot", `${c.seconds ?? retraceSeconds(c.retraces)}:${files[i]}`));
    const code = await promisify(execFile)(recorder, args).then(() => 0, (e) => {
      if (typeof e.code !== "number") throw e;
      assert.ok(e.code === 124, `the recorder failed (exit ${e.code}): ${e.stderr}`);
      return e.code;
    });
    return { code, shots: files.map((f) => PNG.sync.read(readFileSync(f))) };
  }

  // The recorder's run of the key script, with shots (the run may still be on
  // the end screen at its limit).
  async function recorderShots(keys, captures, name, extra = []) {
    return (await record(["--keys", keys, "--max-seconds", "60", ...extra], captures, name)).shots;
  }

  // The recorder's run of a saved key file, with shots and its frame hashes:
  // its exit code (0, or 124 for a run saved while it went on), the shots and
  // the hashes' file.
  async function replay(keysFile, captures, name, extra = []) {
    const hashes = path.join(work, `${name}.hashes`);
    const { code, shots } = await record(["--keys-file", keysFile, "--frame-hashes", hashes, ...extra], captures, name);
    return { code, shots, hashes };
  }

  // The page's button that saves the run, clicked, tapped, or pressed by a
  // key while it has the focus: the file the browser downloads (into the
  // folder of the context the page was opened in), and its text.
  async function saveRun(page, how = "click") {
    const before = new Set(readdirSync(downloads));
    if (how === "tap") await page.tap("#save-run");
    else if (how === "click") await page.click("#save-run");
    else await page.keyboard.press(how);
    // Chromium writes beside the name first (.crdownload); Firefox holds the
    // name with an empty file while it writes the .part beside it.
    const done = () => {
      const now = readdirSync(downloads);
      const name = now.find((f) => !before.has(f) && f.endsWith(".keys"));
      const writing = now.some((f) => f.endsWith(".part") || f.endsWith(".crdownload"));
      return name && !writing && statSync(path.join(downloads, name)).size > 0 ? name : null;
    };
    let name = null;
    for (let i = 0; i < 100 && !name; i++) {
      await sleep(50);
      name = done();
    }
    assert.ok(name, "the button downloads a key file");
    const file = path.join(downloads, name);
    return { name, file, text: readFileSync(file, "utf8") };
  }

  // A page of the intro; collects console errors and uncaught exceptions.
  // keepHashes: the page keeps its pictures' frame hashes
  // (window.loaderPage.frameHashes); saving: opened where downloads go to
  // the downloads folder.
  async function openPage(url, { viewport = { width: 960, height: 800 }, beforeLoad, keepHashes, saving } = {}) {
    const page = await newPage(saving ? savingContext : browser.browser);
    if (viewport) await page.setViewport(viewport);
    const errors = [], uncaught = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => {
      errors.push(String(e));
      uncaught.push(String(e));
    });
    if (keepHashes) await page.evaluateOnNewDocument(() => { window.loaderKeepFrameHashes = true; });
    if (beforeLoad) await beforeLoad(page);
    await page.goto(url.includes("://") ? url : site.url + "index.html" + url, { waitUntil: "load" });
    return { page, errors, uncaught };
  }

  // Each test has a time limit (a generous one: no test takes a minute): one
  // that hangs fails, and its pages, the browser and the servers are still
  // closed after it.
  const test = (name, options, fn) =>
    fn ? nodeTest(name, { timeout: 300000, ...options }, fn) : nodeTest(name, { timeout: 300000 }, options);

  describe(`the page in ${browserName}`, () => {
    before(async () => {
      for (const f of [path.join(siteDir, "index.html"), path.join(siteDir, "intro.wasm"), recorder])
        assert.ok(existsSync(f), `${f} is missing: run scripts/build-web.sh`);
      mkdirSync(work, { recursive: true });
      await rm(downloads, { recursive: true, force: true });
      mkdirSync(downloads, { recursive: true });
      site = await serve(siteDir);
      // No sound device here: Firefox plays into its stand-in output.
      browser = await launch(browserName, { "media.cubeb.force_mock_context": true });
      savingContext = await browser.browser.createBrowserContext({ downloadBehavior: { policy: "allow", downloadPath: downloads } });
    });
    afterEach(async () => {
      await Promise.allSettled([...opened].filter((page) => !page.isClosed()).map((page) => page.close()));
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

    test("a whole run from the address's key script and keys typed in the form, saved midway and at its end and made again by the recorder", async (t) => {
      const keys = "F10@3,ESC@24+3";
      const { page, errors } = await openPage(`#keys=${keys}`, { keepHashes: true, saving: true });

      // The start screen and form, before F10 (half a second in: the form is up).
      await waitFor(page, () => window.loaderPage.retraces >= 36, null, 10000, "the start screen");
      assert.equal(await page.$eval("#sound-hint", (e) => e.hidden), false, "the sound line shows before a gesture");
      assert.equal(await page.$eval("#save-run", (e) => e.hidden), false, "the run can be saved once it has begun");
      const form = await capture(page);
      assert.equal(form.w, 720, "the form is in 80x25 text");
      await page.mouse.click(480, 300); // the gesture that lets sound start; not a key
      assert.equal(await page.$eval("#sound-hint", (e) => e.hidden), true, "the sound line goes on the first click");
      // The processor's field, its next choice (the sound's rate).
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowRight");
      await eventSeen(page, "key 0xCD up", 2000);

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
      if (process.env.LOADER_WEB_SCREENSHOT && browserName === "chromium")
        await page.screenshot({ path: process.env.LOADER_WEB_SCREENSHOT });

      // Saved while ESC is held; ESC held between passes ends the show on the end screen.
      await eventSeen(page, "key 0x01 down", 20000);
      const midway = await saveRun(page);
      await eventSeen(page, "mode 259", 20000);
      await sleep(500);
      const end = await capture(page);
      const endMode = (await events(page)).filter((e) => e.startsWith("mode ")).at(-1);
      const sound = await page.evaluate(() => window.loaderPage.audioFrames);
      // A key ends the run; it can still be saved, whole.
      await page.keyboard.press("Enter");
      await waitFor(page, () => window.loaderPage.exitCode === 0, null, 5000, "the end after a key");
      assert.equal(await page.$eval("#save-run", (e) => e.hidden), false, "the run can be saved after its end");
      const whole = await saveRun(page);
      const drawn = await page.evaluate(() => window.loaderPage.frameHashes);

      // What the page saved: the window's format, the keys as the machine took them.
      const named = /^loader-run-\d{4}-\d\d-\d\d-\d{6}\.keys$/;
      assert.match(midway.name, named);
      assert.match(whole.name, named);
      const items = (text) => text.split("\n").filter((l) => l && !l.startsWith("#"));
      const [clock, ...pressed] = items(whole.text);
      assert.match(clock, /^clock=\d\d:\d\d:\d\d\.\d{9}$/, "the time of day the run began");
      assert.deepEqual(pressed.map((i) => i.split("@")[0]), ["DOWN", "RIGHT", "F10", "ESC", "ENTER"], whole.text);
      assert.ok(pressed.includes("F10@3+0.05") && pressed.some((i) => i.startsWith("ESC@24+")), `the address's keys at their times: ${whole.text}`);
      assert.equal(items(midway.text)[0], clock, "both saves tell the same start");
      assert.match(items(midway.text).at(-1), /^stop=\d+(\.\d+)?$/, "the run saved midway tells where it was saved");
      assert.match(items(midway.text).at(-2), /^ESC@24\+/, "ESC, still down, is held to the stop");

      // The recorder makes each saved run again, picture for picture.
      const made = await replay(whole.file, [form, ...face, end], "run");
      assert.equal(made.code, 0, "the whole run ends by itself");
      const compared = compareFrameHashes(drawn, made.hashes, "the whole run");
      assert.ok(compared > 500, `the page's pictures compared (${compared})`);
      const half = await replay(midway.file, [], "run-midway");
      assert.equal(half.code, 124, "the run saved midway ends at its stop");
      assert.ok(compareFrameHashes(drawn, half.hashes, "the run saved midway") > 400);
      const shots = made.shots;
      assert.deepEqual(differingCells(form, shots[0], 9, 16), [], "the form equals the recorder's start screen");
      face.forEach((c, i) => {
        // The fade-in may still show the form: compare text by cells, the picture by pixels.
        const [cw, ch] = c.w === 320 ? [1, 1] : [9, 16];
        assert.deepEqual(differingCells(c, shots[1 + i], cw, ch), [], `face picture at retrace ${c.retraces}`);
      });
      const mouths = new Set(face.filter((c) => c.w === 320).map((c) => c.rgb.toString("base64")));
      assert.ok(mouths.size >= 3, `the mouth moves (${mouths.size} different face pictures)`);
      assert.equal(endMode, "mode 259", "the end screen is in 80x50 text");
      assert.deepEqual(differingCells(end, shots.at(-1), 9, 8), [], "the end screen equals the recorder's, cell for cell");

      const lastFace = face.at(-1);
      const lettered = show.filter((c) => c.w === 320 && pixelsDiffering(c, lastFace) > 300);
      assert.ok(lettered.length >= 5, `the show draws letters over the picture (${lettered.length} of ${show.length})`);
      assert.ok(new Set(lettered.map((c) => c.rgb.toString("base64"))).size >= 3, "the letters move");

      // The browser's clock paces the retrace, not the display's refresh.
      assert.ok(Math.abs(rateHz - 70.086) < 2, `the show runs at 70.086 retraces a second (${rateHz.toFixed(2)})`);
      assert.equal(state, "running", "the audio context runs");
      assert.ok(Math.max(loudest, speaking.peak) > 0.01, `the sound is not silent (peak ${loudest})`);
      assert.equal(sound.dropped, 0, `no sound is lost after the gesture (${sound.dropped} of ${sound.played + sound.dropped} frames)`);
      assert.deepEqual(errors, [], "no error in the page's console");
      t.diagnostic(`form at retrace ${form.retraces}, ${face.length} face pictures (${mouths.size} different), ` +
        `${lettered.length} of ${show.length} show pictures with letters, sound peak ${Math.max(loudest, speaking.peak).toFixed(3)}, ` +
        `${rateHz.toFixed(2)} retraces a second, ${compared} pictures as the saved run's recording`);
      await page.close();
    });

    test("a second board's page, made by the kit from the site with no compiler: its own title, screens and pages, and the sample's program", async (t) => {
      // A name that HTML and JSON would take for their own.
      const name = 'RIVER "SIDE" <&> \u00c9T\u00c9 BBS';
      const board = path.join(work, "second-board"), made = path.join(work, "second-page");
      await rm(board, { recursive: true, force: true });
      await rm(made, { recursive: true, force: true });
      const run = promisify(execFile);
      await run(kit, ["new", board, "--name", name]);
      await run(kit, ["page", board, made, "--site", boardSite]);
      for (const f of ["intro.wasm", "intro.wasm.br", "intro.js"])
        assert.ok(readFileSync(path.join(made, f)).equals(readFileSync(path.join(siteDir, f))), `${f} is the sample's page's`);
      assert.ok(readFileSync(path.join(made, "intro.wasm")).equals(readFileSync(path.join(boardSite, "intro.wasm"))), "intro.wasm is the site's");

      const own = await serve(made);
      try {
        const { page, errors } = await openPage(own.url + "index.html#keys=F10@1,ESC@20+3", { keepHashes: true, saving: true });
        assert.equal(await page.title(), `${name} loader`, "the page is titled with the board's name");
        const manifest = await page.evaluate(async () => (await fetch("manifest.webmanifest")).json());
        assert.equal(manifest.name, `${name} loader`, "the manifest is named as the page");
        await waitFor(page, () => window.loaderPage.retraces >= 36, null, 10000, "the start screen");
        const form = await capture(page);
        await eventSeen(page, "irqmask 0x7A", 15000);
        await sleep(3000); // the first page's letters in flight
        const show = await capture(page);
        await eventSeen(page, "mode 259", 30000);
        await sleep(500);
        const end = await capture(page);
        await page.keyboard.press("Enter");
        await waitFor(page, () => window.loaderPage.exitCode === 0, null, 5000, "the end after a key");
        const saved = await saveRun(page);
        const drawn = await page.evaluate(() => window.loaderPage.frameHashes);

        // The board's program file, as the recorder runs it: picture for picture what the page drew.
        const mine = await replay(saved.file, [form, show, end], "second-board", ["--program", path.join(made, "loader")]);
        assert.equal(mine.code, 0, "the run ends by itself");
        const compared = compareFrameHashes(drawn, mine.hashes, "the second board's run");
        assert.ok(compared > 500, `the page's pictures compared (${compared})`);
        assert.deepEqual(differingCells(form, mine.shots[0], 9, 16), [], "the start screen is the board's");
        assert.deepEqual(differingCells(show, mine.shots[1], 1, 1), [], "the show's picture is the board's");
        assert.deepEqual(differingCells(end, mine.shots[2], 9, 8), [], "the end screen is the board's");
        // The same run of the sample shows another start screen, page and end screen.
        const sample = await replay(saved.file, [form, show, end], "second-board-sample");
        assert.ok(differingCells(form, sample.shots[0], 9, 16).length > 0, "not the sample's start screen");
        assert.ok(differingCells(show, sample.shots[1], 1, 1).length > 0, "not the sample's first page");
        assert.ok(differingCells(end, sample.shots[2], 9, 8).length > 0, "not the sample's end screen");
        assert.deepEqual(errors, [], "no error in the page's console");
        t.diagnostic(`${compared} pictures as the board's recording`);
        await page.close();
      } finally {
        await own.close();
      }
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

    test("from the keyboard alone: F6 reaches the page's buttons, each marked while it has the focus, Tab moves and Enter and Space press them; keys reach the program while the picture has the focus", async () => {
      const { page, errors } = await openPage("", { saving: true });
      await waitFor(page, () => window.loaderPage.retraces >= 36, null, 10000, "the start screen");
      // The focus, and whether it is marked (the button's outline, or around the picture).
      const focus = () => page.evaluate(() => {
        const at = document.activeElement, style = getComputedStyle(at);
        const marked = at.id === "screen" ? getComputedStyle(document.getElementById("frame")).boxShadow !== "none"
          : style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2;
        return { at: at.id || at.tagName, marked };
      });
      const shiftTab = async () => {
        await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        await page.keyboard.up("Shift");
      };
      const keysDown = async () => (await events(page)).filter((e) => /^key \S+ down/.test(e)).map((e) => e.split(" ")[1]);
      await page.mouse.click(480, 300);
      assert.deepEqual(await focus(), { at: "screen", marked: false }, "a click gives the picture the keys, unmarked");
      await page.keyboard.press("F6");
      assert.deepEqual(await focus(), { at: "full-screen", marked: true }, "F6 reaches the first button");
      await page.keyboard.press("Tab");
      assert.deepEqual(await focus(), { at: "save-run", marked: true }, "Tab, the next");
      await shiftTab();
      assert.deepEqual(await focus(), { at: "full-screen", marked: true }, "Shift+Tab, the one before");
      assert.deepEqual(await keysDown(), [], "no key on a button reached the program");

      // Back to the picture: its keys are the program's, Tab too.
      await page.keyboard.press("F6");
      assert.deepEqual(await focus(), { at: "screen", marked: true }, "F6 back to the picture");
      await page.keyboard.press("Tab");
      await page.keyboard.press("ArrowDown");
      await eventSeen(page, "key 0x50 down", 5000);
      assert.deepEqual(await keysDown(), ["0x0F", "0x50"], "Tab and Down reached the program, F6 did not");
      assert.equal((await focus()).at, "screen", "Tab in the picture stays there");

      // Each button pressed.
      await page.keyboard.press("F6");
      await page.keyboard.press(" ");
      await waitFor(page, () => document.fullscreenElement?.id === "stage", null, 5000, "Space on Full screen: full screen");
      await page.evaluate(() => document.exitFullscreen());
      await waitFor(page, () => !document.fullscreenElement, null, 5000, "out of full screen");
      if ((await focus()).at !== "full-screen") await page.keyboard.press("F6");
      await page.keyboard.press("Tab");
      assert.equal((await focus()).at, "save-run");
      const saved = await saveRun(page, "Enter");
      assert.match(saved.text, /^clock=/m, "Enter on Save this run saves the run");
      assert.equal((await focus()).at, "save-run", "the button pressed keeps the focus");
      assert.deepEqual(await keysDown(), ["0x0F", "0x50"], "Space and Enter on the buttons did not reach the program");
      assert.deepEqual(errors, []);
      await page.close();
    });

    test("a key script that does not parse is named in one cut line, whatever it holds, and the intro runs", async () => {
      const long = "X".repeat(500);
      const cases = [
        { what: "an unknown key", script: "F99@1", says: /unknown key 'F99'/ },
        { what: "a bad time", script: "F10@soon", says: /bad time/ },
        { what: "a lone %", script: "100%", says: /'100%'/ },
        { what: "a % after a time", script: "F10@1%", says: /F10@1%/ },
        { what: "a % that starts no escape", script: "%zz", says: /%zz/ },
        { what: "a 500-character script", script: long, says: /XXXX/ },
      ];
      for (const c of cases) {
        const { page, errors } = await openPage(`#keys=${c.script}`);
        await waitFor(page, () => window.loaderPage.retraces >= 10, null, 10000, `the start screen (${c.what})`);
        const [line, ...more] = await notes(page);
        assert.match(line ?? "", /^The key script in the address was not used, so the intro runs by hand; mend #keys= in the address and reload: /, c.what);
        assert.match(line, c.says, c.what);
        assert.deepEqual(more, [], `${c.what}: one line`);
        const fits = await page.evaluate(() => {
          const p = document.querySelector("#notes p");
          return { page: document.documentElement.scrollWidth <= innerWidth, line: p.getBoundingClientRect().right <= innerWidth };
        });
        assert.deepEqual(fits, { page: true, line: true }, `${c.what}: the page is no wider than the window`);
        assert.equal(await page.evaluate(() => window.loaderPage.exitCode), null, `${c.what}: the program runs on`);
        assert.deepEqual(errors, [], `${c.what}: no error in the page's console`);
        await page.close();
      }
    });

    test("a missing file: the intro runs with what arrived, as the program does, and the page keeps its name", async () => {
      const empty = await mkdtemp(path.join(work, "no-module-"));
      const cases = [
        {
          what: "no main module", omit: "apocalyp.669", keys: "F10@1",
          says: "apocalyp.669 could not be loaded (HTTP 404): without this music the show does not start: " +
            "after the speech the intro ends with \"File format error in apocalyp.669\". " + kLacks,
          // The speech, then the error line over the picture, and the end.
          sequence: ["create shit.mod", "play start", "play stop", "text File format error in apocalyp.669", "exit 0"],
          recorder: ["--dir", empty],
        },
      ];
      try {
        await everyCase(cases, async (c) => {
          const partial = await siteWithout(work, [c.omit]);
          try {
            const { page } = await openPage(partial.url + "index.html#keys=" + c.keys);
            const last = c.sequence.at(-1);
            await eventSeen(page, last, 30000);
            if (last === "exit 0") await waitFor(page, () => window.loaderPage.exitCode === 0, null, 5000, "the end");
            else await sleep(800);
            const seen = await events(page);
            const order = c.sequence.map((e) => seen.findIndex((x) => x.replace("\r", "").startsWith(e)));
            assert.ok(order.every((i, k) => i >= 0 && (k === 0 || i > order[k - 1])), `${c.what}: ${c.sequence.join(", ")} (saw ${seen.join("; ")})`);
            assert.deepEqual(await notes(page), [c.says], `${c.what}: the page names the file, what follows and what to do, and keeps the line`);
            const shown = await capture(page);
            // A run that ended leaves its last display; one that goes on is compared at the same retrace.
            const at = last === "exit 0" ? { ...shown, seconds: 30 } : shown;
            const [shot] = await recorderShots(c.keys, [at], c.omit, c.recorder);
            const [cw, ch] = shown.w === 320 ? [1, 1] : [9, 8];
            assert.deepEqual(differingCells(shown, shot, cw, ch), [], `${c.what}: the canvas shows what the program leaves`);
            if (last === "exit 0") {
              assert.equal(await page.$eval("#status", (e) => e.textContent), "The intro has ended.");
              assert.equal(await page.$eval("#run-again", (e) => e.hidden), false, "the intro can run again");
              assert.equal(await page.$eval("#sound-hint", (e) => e.hidden), true, "the sound line goes when the run ends");
            }
            await page.close();
          } finally {
            await partial.close();
          }
        });
        // Without the program file (the board's screens, pages, picture and
        // speech are in it) nothing of the board shows: the page says so,
        // and the run ends with 1, as the recorder refuses it.
        const partial = await siteWithout(work, ["loader"]);
        try {
          const { page } = await openPage(partial.url + "index.html#keys=F10@1");
          await waitFor(page, () => window.loaderPage.exitCode !== undefined && window.loaderPage.exitCode !== null,
            null, 30000, "the end");
          assert.equal(await page.evaluate(() => window.loaderPage.exitCode), 1);
          assert.equal(await page.evaluate(() => window.loaderPage.frames), 0, "nothing is shown");
          assert.deepEqual(await notes(page), ["loader could not be loaded (HTTP 404): it holds the board " +
            "(its screens, pages, picture and speech): the intro cannot run. " + kLacks]);
          await page.close();
        } finally {
          await partial.close();
        }
      } finally {
        await rm(empty, { recursive: true, force: true });
      }
    });

    test("a missing file of the page or the program is named with the server's answer and what to do, in a line that is announced", async () => {
      const cases = [
        { omit: "intro.wasm", says: `intro.wasm could not be loaded (HTTP 404): the intro cannot run. ${kLacks}` },
        { omit: "intro.js", says: `intro.js could not be loaded (HTTP 404): the intro cannot run. ${kLacks}` },
        { omit: "page.js", says: `page.js could not be loaded (HTTP 404): the intro cannot run. ${kLacks}` },
        { omit: "page.css", says: `page.css could not be loaded (HTTP 404): the page shows without its layout; the intro runs. ${kLacks}`, runs: true },
      ];
      await everyCase(cases, async (c) => {
        const partial = await siteWithout(work, [c.omit]);
        try {
          const { page, uncaught } = await openPage(partial.url + "index.html");
          await waitFor(page, () => document.querySelector("#notes p"), null, 10000, `a line about ${c.omit}`);
          await sleep(300);
          assert.deepEqual(await notes(page), [c.says]);
          assert.doesNotMatch(await page.$eval("#status", (e) => e.textContent), /Loading/, `${c.omit}: no endless loading line`);
          if (c.runs) await waitFor(page, () => window.loaderPage.retraces >= 10, null, 10000, `${c.omit}: the start screen`);
          assert.deepEqual(uncaught, [], `${c.omit}: no uncaught error`);
          await page.close();
        } finally {
          await partial.close();
        }
      });
    });

    test("the progress line tells how much of each file has come out of its whole size, also from a server that compresses it", async () => {
      const own = await serve(siteDir); // an origin of its own: nothing from the browser's cache
      try {
        const { page, errors } = await openPage(own.url + "index.html", {
          // Every text the status line has shown.
          beforeLoad: (p) => p.evaluateOnNewDocument(() => {
            window.statusLines = [];
            new MutationObserver((records) => {
              for (const r of records)
                if (r.target.id === "status") for (const n of r.addedNodes) window.statusLines.push(n.data);
            }).observe(document, { childList: true, subtree: true });
          }),
        });
        await waitFor(page, () => window.loaderPage.frames > 0, null, 10000, "the start screen");
        await waitFor(page, () => performance.getEntriesByType("resource").filter((e) => /\/(loader|apocalyp\.669)$/.test(e.name)).length === 2 &&
          document.getElementById("status").textContent === "", null, 10000, "the files in");
        const seen = await page.evaluate(() => ({
          lines: window.statusLines,
          compressed: performance.getEntriesByType("resource").filter((e) => e.encodedBodySize && e.encodedBodySize < e.decodedBodySize)
            .map((e) => e.name.split("/").pop()),
        }));
        const files = ["intro.wasm", "loader", "apocalyp.669"];
        assert.deepEqual(files.filter((f) => !seen.compressed.includes(f)), [], "the server sent each file compressed");
        const amounts = new Map(files.map((f) => [f, []]));
        for (const line of seen.lines) {
          const program = /^Loading the program: (.*)$/.exec(line);
          if (program) amounts.get("intro.wasm").push(program[1]);
          for (const m of line.matchAll(/(loader|apocalyp\.669) \(([^)]*)\)/g)) amounts.get(m[1]).push(m[2]);
        }
        for (const f of files) {
          const whole = Math.round(statSync(path.join(siteDir, f)).size / 1024);
          const said = amounts.get(f);
          assert.ok(said.length > 0, `a line tells how much of ${f} has come (${seen.lines.join(" | ")})`);
          for (const a of said) assert.match(a, new RegExp(`^\\d+ of ${whole} KiB$`), `${f}: ${a}`);
        }
        assert.deepEqual(errors, []);
        await page.close();
      } finally {
        await own.close();
      }
    });

    test("a browser whose Web Audio takes no 4000 Hz plays the stream at a multiple of its rate", async () => {
      const { page, errors } = await openPage("#keys=F10@0.3", {
        // As some browsers are: contexts and buffers from 8000 Hz only.
        beforeLoad: (p) => p.evaluateOnNewDocument(() => {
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
        }),
      });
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

    test("sound that takes its time to start loses nothing; sound that never starts holds nothing up for long", async () => {
      const cases = [
        { what: "starts after 1.5 s", startsMs: 1500 },
        { what: "never starts", startsMs: Infinity },
      ];
      await everyCase(cases, async (c) => {
        const { page, errors } = await openPage("#keys=F10@0.5", {
          // A context that tells it is suspended until then, and counts the
          // seconds of sound the page schedules on it.
          beforeLoad: (p) => p.evaluateOnNewDocument((startsMs) => {
            const Native = window.AudioContext;
            window.scheduledSeconds = 0;
            window.AudioContext = class extends Native {
              constructor(options) {
                super(options);
                this.readyAt = performance.now() + (startsMs ?? Infinity);
              }
              get state() { return performance.now() < this.readyAt ? "suspended" : super.state; }
              createBufferSource() {
                const source = super.createBufferSource();
                const start = source.start.bind(source);
                source.start = (...args) => {
                  window.scheduledSeconds += source.buffer.duration;
                  return start(...args);
                };
                return source;
              }
            };
          }, Number.isFinite(c.startsMs) ? c.startsMs : null),
        });
        await page.mouse.click(480, 300);
        await eventSeen(page, "play stop", 20000);
        const t = await page.evaluate(() => ({
          start: window.loaderPage.events.find((e) => e.event.startsWith("play start")).t,
          stop: window.loaderPage.events.find((e) => e.event.startsWith("play stop")).t,
          scheduled: window.scheduledSeconds,
        }));
        const speech = t.stop - t.start;
        assert.ok(speech > 5.5 && speech < 6.5, `${c.what}: the speech takes its own time in the program (${speech.toFixed(2)} s)`);
        if (Number.isFinite(c.startsMs)) {
          // The sound runs a tenth of a second ahead of the program.
          assert.ok(t.scheduled >= speech, `${c.what}: the whole speech is played (${t.scheduled.toFixed(2)} of ${speech.toFixed(2)} s)`);
          assert.deepEqual(await notes(page), [], c.what);
        } else {
          assert.deepEqual(await notes(page), ["The browser did not start the sound (is there a sound device?): the intro runs silent. " +
            "For sound, connect or turn on a sound device, then reload the page."], c.what);
        }
        assert.deepEqual(errors, [], c.what);
        await page.close();
      });
    });

    test("on a phone's narrow screen the page's buttons show whole, clear of the lines beside them", async () => {
      // Phones 320, 360 and 390 pixels wide, upright; Firefox takes no touch
      // screen from its protocol, but shows the key strip after a first tap too.
      const phones = [320, 360, 390].map((width) => ({ width, height: 2 * width, deviceScaleFactor: 2,
        ...(browserName === "chromium" ? { isMobile: true, hasTouch: true } : {}) }));
      for (const viewport of phones) {
        const what = `${viewport.width} px`;
        const { page, errors } = await openPage("", { viewport });
        await waitFor(page, () => window.loaderPage.retraces >= 36, null, 10000, `${what}: the start screen`);
        if (browserName !== "chromium") await page.touchscreen.tap(viewport.width / 2, 10);
        await waitFor(page, () => !document.getElementById("keys").hidden, null, 5000, `${what}: the key strip`);
        const buttons = await page.evaluate(() => [...document.querySelectorAll("#hints button")].filter((b) => !b.hidden).map((b) => {
          const r = b.getBoundingClientRect();
          // Points just inside each corner, as a finger would find them.
          const corners = [[r.left + 2, r.top + 2], [r.right - 2, r.top + 2], [r.left + 2, r.bottom - 2], [r.right - 2, r.bottom - 2]];
          return {
            label: b.textContent,
            onScreen: r.left >= 0 && r.right <= innerWidth && r.top >= 0 && r.bottom <= innerHeight,
            reachable: corners.every(([x, y]) => document.elementFromPoint(x, y) === b),
            textWhole: b.scrollWidth <= b.clientWidth,
          };
        }));
        assert.deepEqual(buttons.map((b) => b.label), ["Full screen", "Save this run"], what);
        for (const b of buttons)
          assert.deepEqual(b, { label: b.label, onScreen: true, reachable: true, textWhole: true }, `${what}: ${b.label}`);
        assert.deepEqual(errors, [], what);
        await page.close();
      }
    });

    test("after its end the intro runs again from the page's button: clicked, in full screen, and tapped on a phone", async () => {
      const phone = { width: 390, height: 844, deviceScaleFactor: 3, ...(browserName === "chromium" ? { isMobile: true, hasTouch: true } : {}) };
      const cases = [
        { what: "clicked", press: "click" },
        { what: "in full screen", press: "click", fullScreen: true },
        { what: "tapped on a phone", press: "tap", viewport: phone },
      ];
      for (const c of cases) {
        // ESC in the form ends the run at once.
        const { page, errors } = await openPage("#keys=ESC@2", { viewport: c.viewport });
        await waitFor(page, () => window.loaderPage.frames > 0, null, 10000, `${c.what}: the start screen`);
        // Firefox takes no touch screen from its protocol: its first tap brings the key strip.
        if (c.press === "tap" && browserName !== "chromium") await page.touchscreen.tap(10, 10);
        if (c.fullScreen) {
          await page.click("#full-screen");
          await waitFor(page, () => document.fullscreenElement?.id === "stage", null, 5000, `${c.what}: full screen`);
        }
        await waitFor(page, () => window.loaderPage.exitCode === 0, null, 10000, `${c.what}: the end`);
        const shown = await page.evaluate(() => {
          const b = document.getElementById("run-again");
          const r = b?.getBoundingClientRect();
          return {
            status: document.getElementById("status").textContent,
            button: b && !b.hidden && r.left >= 0 && r.right <= innerWidth && r.bottom <= innerHeight &&
              document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) === b,
            fullScreen: Boolean(document.fullscreenElement),
          };
        });
        assert.deepEqual(shown, { status: "The intro has ended.", button: true, fullScreen: Boolean(c.fullScreen) },
          `${c.what}: the page offers to run the intro again`);
        await Promise.all([page.waitForNavigation({ waitUntil: "load" }), c.press === "tap" ? page.tap("#run-again") : page.click("#run-again")]);
        assert.equal(await page.evaluate(() => performance.getEntriesByType("navigation")[0].type), "reload", c.what);
        await waitFor(page, () => window.loaderPage.frames > 0 && document.getElementById("run-again").hidden, null, 10000, `${c.what}: the intro again`);
        await waitFor(page, () => window.loaderPage.exitCode === 0, null, 10000, `${c.what}: the second run's end`);
        assert.deepEqual(errors, [], c.what);
        await page.close();
      }
    });

    test("a narrow screen shows every column of the text screens, in device pixels", async () => {
      const viewports = [
        { width: 390, height: 700, deviceScaleFactor: 1 },
        { width: 390, height: 700, deviceScaleFactor: 3 },
        { width: 960, height: 800, deviceScaleFactor: 1 },
      ];
      const { page } = await openPage("#keys=F10@2,ESC@9+3");
      for (const [mode, timeout] of [["mode 3", 10000], ["mode 259", 20000]]) {
        await eventSeen(page, mode, timeout);
        for (const viewport of viewports) {
          await page.setViewport(viewport);
          await sleep(200);
          const shown = await page.evaluate(() => {
            const c = document.getElementById("screen"), r = c.getBoundingClientRect();
            return { w: c.width, h: c.height, dw: r.width * devicePixelRatio, dh: r.height * devicePixelRatio,
              aspect: r.width / r.height, fits: document.documentElement.scrollWidth <= innerWidth };
          });
          const what = `${mode} at ${viewport.width} px, ${viewport.deviceScaleFactor} device pixels each`;
          assert.equal(shown.w, 720, what);
          assert.ok(shown.dw >= shown.w - 0.5 && shown.dh >= shown.h - 0.5,
            `${what}: ${shown.w}x${shown.h} pixels on ${shown.dw.toFixed(0)}x${shown.dh.toFixed(0)} device pixels`);
          assert.ok(Math.abs(shown.aspect - 4 / 3) < 0.01, `${what}: 4:3`);
          assert.ok(shown.fits, `${what}: the page is no wider than the window (the picture scrolls)`);
        }
      }
      await page.close();
    });

    test("a full-screen button with its hint, and a favicon cut from the portrait", async () => {
      const { page, errors } = await openPage("");
      await waitFor(page, () => window.loaderPage.frames > 0, null, 10000, "the first picture");
      assert.equal(await page.$eval("#full-screen", (b) => b.textContent), "Full screen");
      assert.match(await page.$eval("#hints", (e) => e.textContent), /Alt\+Enter/);
      await page.click("#full-screen");
      await waitFor(page, () => document.fullscreenElement?.id === "stage", null, 5000, "full screen");
      // The page lays the picture out again once the browser says it is in full screen.
      await waitFor(page, () => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return Math.abs(r.width - innerWidth) < 2 || Math.abs(r.height - innerHeight) < 2;
      }, null, 5000, "the picture laid out for full screen");
      const box = await page.evaluate(() => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return { w: r.width, h: r.height, vw: innerWidth, vh: innerHeight };
      });
      assert.ok(Math.abs(box.w / box.h - 4 / 3) < 0.01 && (Math.abs(box.w - box.vw) < 2 || Math.abs(box.h - box.vh) < 2),
        `in full screen the picture fills the screen at 4:3 (${box.w}x${box.h} of ${box.vw}x${box.vh})`);
      await page.keyboard.press("ArrowDown");
      await eventSeen(page, "key 0x50 down", 5000); // the keys still reach the program
      await page.evaluate(() => document.exitFullscreen());

      const icon = await page.evaluate(async () => {
        const href = document.querySelector("link[rel=icon]").href;
        const r = await fetch(href);
        return { type: r.headers.get("Content-Type"), bytes: btoa(String.fromCharCode(...new Uint8Array(await r.arrayBuffer()))) };
      });
      assert.equal(icon.type, "image/png");
      const png = PNG.sync.read(Buffer.from(icon.bytes, "base64"));
      assert.deepEqual([png.width, png.height], [32, 32]);
      const colours = new Set();
      for (let i = 0; i < png.data.length; i += 4) colours.add(png.data.readUInt32BE(i));
      assert.ok(colours.size > 100, `the favicon is a picture (${colours.size} colours)`);
      // The portrait's face: the skin at its middle, the dark background at its edges.
      const at = (x, y) => [...png.data.subarray((y * 32 + x) * 4, (y * 32 + x) * 4 + 3)];
      const [r, g, b] = at(16, 16);
      assert.ok(r > 120 && r > b, `the middle of the favicon is the face (${r},${g},${b})`);
      assert.deepEqual(errors, []);
      await page.close();
    });

    test("opened as a file, the page runs with its embedded files, or says in one line how to serve it", async () => {
      const bare = await mkdtemp(path.join(work, "bare-"));
      try {
        for (const name of await readdir(siteDir))
          if (name !== "embedded.js" && !/\.(br|gz)$/.test(name) && statSync(path.join(siteDir, name)).isFile())
            await copyFile(path.join(siteDir, name), path.join(bare, name));
        const cases = [
          { what: "with embedded.js", url: pathToFileURL(path.join(siteDir, "index.html")).href, runs: true },
          { what: "without embedded.js", url: pathToFileURL(path.join(bare, "index.html")).href, runs: false },
        ];
        for (const c of cases) {
          const { page, errors } = await openPage(c.url + "#keys=F10@0.5");
          if (c.runs) {
            await eventSeen(page, "create shit.mod", 15000); // the program file came: the speech starts
            const face = await capture(page);
            assert.equal(face.w, 320, `${c.what}: the face`);
            assert.ok(face.rgb.some((v) => v > 40), `${c.what}: the picture is there`);
            assert.deepEqual(await notes(page), [], `${c.what}: nothing is missing`);
            assert.deepEqual(errors, [], `${c.what}: no error in the page's console`);
          } else {
            await waitFor(page, () => document.querySelector("#notes p"), null, 10000, `${c.what}: a line`);
            assert.deepEqual(await notes(page), ["Opened as a file, this page cannot run: serve its folder over HTTP " +
              "(python3 -m http.server 8000 in it) and open http://127.0.0.1:8000/"], c.what);
            assert.doesNotMatch(await page.$eval("#status", (e) => e.textContent), /Loading/, `${c.what}: no endless loading line`);
          }
          await page.close();
        }
      } finally {
        await rm(bare, { recursive: true, force: true });
      }
    });

    test("a phone: the key strip under the picture, and the whole intro by taps, saved and made again by the recorder", { skip: chromiumOnly }, async (t) => {
      const viewport = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
      const { page, errors } = await openPage("", { viewport, keepHashes: true, saving: true });
      await waitFor(page, () => window.loaderPage.retraces >= 36, null, 10000, "the start screen");
      const layout = await page.evaluate(() => {
        const box = (e) => { const r = e.getBoundingClientRect(); return { l: r.left, t: r.top, r: r.right, b: r.bottom }; };
        return {
          picture: box(document.getElementById("screen")),
          keys: [...document.querySelectorAll("#keys button")].map((b) => ({ label: b.textContent, ...box(b) })),
          vw: innerWidth, vh: innerHeight,
        };
      });
      assert.deepEqual(layout.keys.map((k) => k.label), ["←", "↑", "↓", "→", "TAB", "SPACE", "ENTER", "F10", "ESC", "any key"]);
      for (const k of layout.keys) {
        assert.ok(k.r - k.l >= 44 && k.b - k.t >= 44, `${k.label}: thumb-sized (${(k.r - k.l).toFixed(0)}x${(k.b - k.t).toFixed(0)})`);
        assert.ok(k.t >= layout.picture.b || k.b <= layout.picture.t, `${k.label}: outside the picture`);
        assert.ok(k.l >= 0 && k.r <= layout.vw && k.b <= layout.vh, `${k.label}: on the screen`);
      }
      const key = (code) => `#keys button[data-code="${code}"]`;
      const held = async (code, untilEvent, timeoutMs) => {
        const b = await page.$(key(code));
        const r = await b.boundingBox();
        await page.touchscreen.touchStart(r.x + r.width / 2, r.y + r.height / 2);
        await eventSeen(page, untilEvent, timeoutMs);
        await page.touchscreen.touchEnd();
      };
      await page.tap(key("ArrowDown"));
      await page.tap(key("ArrowRight"));
      await eventSeen(page, "key 0x4D down", 3000);
      await page.tap(key("F10"));
      await eventSeen(page, "create shit.mod", 10000);
      await eventSeen(page, "irqmask 0x7A", 15000);
      await held("Escape", "mode 259", 20000); // held between the show's passes
      await sleep(500);
      const end = await capture(page);
      const sound = await audioLevel(page);
      await page.tap(key("KeyA")); // any key
      await waitFor(page, () => window.loaderPage.exitCode === 0, null, 5000, "the end after any key");

      // The run saved by a tap: the recorder makes it again, picture for picture.
      const saved = await saveRun(page, "tap");
      const drawn = await page.evaluate(() => window.loaderPage.frameHashes);
      const keys = saved.text.split("\n").filter((l) => /^[^#].*@/.test(l)).map((l) => l.split("@")[0]);
      assert.deepEqual(keys, ["DOWN", "RIGHT", "F10", "ESC", "a"], saved.text);
      const made = await replay(saved.file, [end], "taps");
      assert.equal(made.code, 0, "the run ends by itself");
      const compared = compareFrameHashes(drawn, made.hashes, "the run by taps");
      assert.ok(compared > 100, `the page's pictures compared (${compared})`);
      t.diagnostic(`${compared} pictures as the saved run's recording`);
      assert.deepEqual(differingCells(end, made.shots[0], 9, 8), [], "the end screen equals the recorder's, cell for cell");
      assert.equal(sound.state, "running", "a tap starts the sound");
      assert.deepEqual(errors, [], "no error in the page's console");
      await page.close();
    });

    test("ESC tapped once on the strip during the show is held down until the show sees it, and the page says so; the recorder makes the run again", async (t) => {
      const viewport = { width: 390, height: 844, deviceScaleFactor: 3, ...(browserName === "chromium" ? { isMobile: true, hasTouch: true } : {}) };
      const { page, errors } = await openPage("#keys=F10@1", {
        viewport, keepHashes: true, saving: true,
        // Every text the status line has shown.
        beforeLoad: (p) => p.evaluateOnNewDocument(() => {
          window.statusLines = [];
          new MutationObserver((records) => {
            for (const r of records)
              if (r.target.id === "status") for (const n of r.addedNodes) window.statusLines.push(n.data);
          }).observe(document, { childList: true, subtree: true });
        }),
      });
      await waitFor(page, () => window.loaderPage.frames > 0, null, 10000, "the start screen");
      // Firefox takes no touch screen from its protocol: its first tap brings the key strip.
      if (browserName !== "chromium") await page.touchscreen.tap(10, 10);
      const esc = '#keys button[data-code="Escape"]';
      await waitFor(page, (b) => document.querySelector(b)?.offsetParent, esc, 5000, "the strip's ESC");
      // How far the program had got when the finger left ESC.
      await page.evaluate((b) => document.querySelector(b).addEventListener("pointerup", () => {
        window.escLetGoAt = window.loaderPage.events.length;
      }), esc);
      await eventSeen(page, "irqmask 0x7A", 15000);
      await sleep(1500); // letters in flight
      await page.tap(esc);
      await eventSeen(page, "mode 259", 15000);
      await sleep(300);
      const seen = await events(page);
      const at = (e) => seen.findIndex((x) => x.startsWith(e));
      assert.ok(at("key 0x01 down") > at("irqmask 0x7A") && at("irqmask 0x00") > at("key 0x01 down") && at("key 0x81 up") > at("irqmask 0x00"),
        `ESC down during the show, up only once the show has ended (${seen.join("; ")})`);
      // A tap that took longer than the show's step was seen while the finger was on it.
      const letGoInShow = (await page.evaluate(() => window.escLetGoAt)) <= at("irqmask 0x00");
      const after = await page.evaluate((b) => ({
        said: window.statusLines.includes("ESC is held down until the show sees it, at the end of its step."),
        now: document.getElementById("status").textContent,
        pressed: document.querySelector(b).getAttribute("aria-pressed"),
        down: document.querySelector(b).classList.contains("down"),
      }), esc);
      assert.deepEqual(after, { said: letGoInShow, now: "", pressed: null, down: false },
        `the page said it held ESC ${letGoInShow ? "(let go of during the show)" : "only had it been let go of during the show"}, and let go of it`);
      if (!letGoInShow) t.diagnostic("the tap lasted until the show saw ESC");

      // The run saved: the recorder makes it again, picture for picture.
      await page.tap('#keys button[data-code="KeyA"]');
      await waitFor(page, () => window.loaderPage.exitCode === 0, null, 5000, "the end after any key");
      const saved = await saveRun(page, "tap");
      const drawn = await page.evaluate(() => window.loaderPage.frameHashes);
      const made = await replay(saved.file, [], "esc-tapped");
      assert.equal(made.code, 0, "the run ends by itself");
      const compared = compareFrameHashes(drawn, made.hashes, "the run with ESC tapped");
      assert.ok(compared > 100, `the page's pictures compared (${compared})`);
      t.diagnostic(`${compared} pictures as the saved run's recording`);
      assert.deepEqual(errors, [], "no error in the page's console");
      await page.close();
    });

    test("on a slow network the start screen comes with the program and its program file; the module follows, and the program's time stands still while it waits for it", { skip: chromiumOnly }, async (t) => {
      const own = await serve(siteDir); // an origin without a service worker, whose copies would come at once
      try {
        // Slow 3G, and the module held back 12 s more: it comes after the
        // speech, so the program waits for it.
        const { page, errors } = await openPage(own.url + "index.html#keys=F10@0.5", {
          beforeLoad: async (p) => {
            await p.emulateNetworkConditions(PredefinedNetworkConditions["Slow 3G"]);
            await p.setRequestInterception(true);
            p.on("request", (r) => {
              if (r.url().endsWith("/apocalyp.669")) setTimeout(() => r.continue(), 12000);
              else r.continue();
            });
          },
        });
        await waitFor(page, () => window.loaderPage.frames > 0, null, 60000, "the start screen");
        const atStart = await page.evaluate(() => ({
          status: document.getElementById("status").textContent,
          arrived: performance.getEntriesByType("resource").filter((e) => e.responseEnd > 0).map((e) => e.name.split("/").pop()),
        }));
        assert.ok(atStart.arrived.includes("loader") && !atStart.arrived.includes("apocalyp.669"),
          `the start screen is up once its program file is in, before the module it needs later (arrived: ${atStart.arrived.join(", ")})`);
        await eventSeen(page, "create shit.mod", 60000);
        await waitFor(page, () => /The intro waits for its files: apocalyp\.669 \(\d+ of \d+ KiB\)/.test(document.getElementById("status").textContent),
          null, 30000, "the line that the intro waits for the module");
        await eventSeen(page, "irqmask 0x7A", 60000);
        const seen = await page.evaluate(() => ({
          f10: window.loaderPage.events.find((e) => e.event.startsWith("key 0x44 down")).t,
          speech: window.loaderPage.events.find((e) => e.event.startsWith("create shit.mod")).t,
          show: window.loaderPage.events.find((e) => e.event.startsWith("irqmask 0x7A")).t,
          wasm: performance.getEntriesByName(new URL("intro.wasm", location).href)[0].responseEnd,
          first: window.loaderPage.firstFrameMs,
        }));
        // The recorder: 0.926 s from F10 to the speech.
        const gap = seen.speech - seen.f10;
        assert.ok(Math.abs(gap - 0.926) < 0.3, `${gap.toFixed(3)} s from F10 to the speech`);
        // The show begins at the recorder's time: the wait for the module is
        // held out of the program's time.
        const trace = path.join(work, "slow.trace");
        await promisify(execFile)(recorder, ["--keys", "F10@0.5", "--max-seconds", "12", "--trace", trace]).catch(() => {});
        const recorded = readFileSync(trace, "utf8").split("\n").find((l) => / irqmask 0x7A/.test(l));
        assert.ok(recorded, "the recorder's show began");
        assert.ok(Math.abs(seen.show - seen.f10 - (Number(recorded.split(" ")[0]) - 0.5)) < 0.3,
          `the show began at the recorder's time after F10 (${(seen.show - seen.f10).toFixed(3)} s; the recorder's line: ${recorded})`);
        assert.deepEqual(await notes(page), []);
        assert.deepEqual(errors, []);
        t.diagnostic(`intro.wasm in at ${seen.wasm.toFixed(0)} ms, the start screen at ${seen.first.toFixed(0)} ms`);
        await page.close();
      } finally {
        await own.close();
      }
    });

    test("installable, and once visited it runs with the network off", { skip: chromiumOnly }, async () => {
      const own = await serve(siteDir); // an origin of its own, for its service worker
      const context = browser.browser.defaultBrowserContext();
      try {
        const page = await newPage(context);
        await page.setViewport({ width: 960, height: 800 });
        await page.goto(own.url + "index.html", { waitUntil: "load" });
        await waitFor(page, () => window.loaderPage.offlineReady, null, 20000, "the page kept for offline use");
        const cdp = await page.createCDPSession();
        const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
        assert.deepEqual(installabilityErrors, [], "chromium can install the page");
        const { url, errors: manifestErrors } = await cdp.send("Page.getAppManifest");
        assert.ok(url.endsWith("manifest.webmanifest"), `the page names its manifest (${url})`);
        assert.deepEqual(manifestErrors, [], "the manifest reads");
        const title = await page.title();
        const manifest = await page.evaluate(async () => (await fetch("manifest.webmanifest")).json());
        assert.equal(manifest.name, title, "the manifest is named as the page");
        await page.close();

        await own.close(); // the network is off
        const offline = await newPage(context);
        await offline.setOfflineMode(true);
        await offline.setViewport({ width: 960, height: 800 });
        await offline.goto(own.url + "index.html#keys=F10@0.5", { waitUntil: "load" });
        await eventSeen(offline, "create shit.mod", 15000);
        await eventSeen(offline, "irqmask 0x7A", 15000); // the main module came from the copy too
        assert.deepEqual(await notes(offline), [], "every file was there");
        await offline.close();
      } finally {
        await own.close();
      }
    });
  });
}
