// The voice panel (web/make/voice.js) in a real browser, headless, on a page
// of its own (fixtures/voice.html) beside espeak-ng as the page's build makes
// it (build/web-site/make/): words typed and spoken, a recording from the
// browser's fake microphone, WAV files dropped, and a microphone refused.
// Each WAV the panel hands on is read back as the kit reads it
// (voice_shape.js's readWav and measureWav, which the node tests hold to the
// kit's rules). The tests of voice_chromium.test.mjs and voice_firefox.test.mjs.
//
// Needs the page's build (scripts/build-web.sh).
import { test as nodeTest, describe, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { mkdtemp, readdir, rm, symlink, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, launch } from "./site.mjs";
import { readWav, measureWav, wav16, kRate } from "../../web/make/voice_shape.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const site = path.resolve(process.env.LOADER_WEB_SITE || path.join(root, "build/web-site"));
const kSpeech = ["espeak-ng.js", "espeak-ng.wasm", "espeak-ng.data"];

const test = (name, options, fn) =>
  fn ? nodeTest(name, { timeout: 120000, ...options }, fn) : nodeTest(name, { timeout: 120000 }, options);

// Where a voice's sound is: its first and last sample above the kit's
// silence, in seconds.
function sounding(samples, rate) {
  let first = 0, last = samples.length;
  while (first < last && Math.abs(samples[first]) < 2 / 128) first++;
  while (last > first && Math.abs(samples[last - 1]) < 2 / 128) last--;
  return { start: first / rate, end: last / rate };
}

// A tone that comes and goes, as words do: `seconds` long at `rate`, with
// `channels` channels, quiet for its first and last half second.
function tone(seconds, rate, channels = 1) {
  const n = Math.round(seconds * rate), mono = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    if (t < 0.5 || t > seconds - 0.5) continue;
    mono[i] = 0.5 * Math.sin(2 * Math.PI * 220 * t) * (0.6 + 0.4 * Math.sin(2 * Math.PI * 3 * t));
  }
  if (channels === 1) return wav16(mono, rate);
  // Interleaved: the same tone in every channel.
  const one = wav16(mono, rate), b = new Uint8Array(44 + (one.length - 44) * channels), v = new DataView(b.buffer);
  b.set(one.subarray(0, 44));
  v.setUint32(4, 36 + n * 2 * channels, true);
  v.setUint16(22, channels, true);
  v.setUint32(28, rate * 2 * channels, true);
  v.setUint16(32, 2 * channels, true);
  v.setUint32(40, n * 2 * channels, true);
  for (let i = 0; i < n; i++) for (let c = 0; c < channels; c++) b.set(one.subarray(44 + 2 * i, 46 + 2 * i), 44 + 2 * (i * channels + c));
  return b;
}

// The browsers' fake microphones: chromium's plays a file (a tone that comes
// and goes), Firefox's a tone of its own.
function fakeMicrophone(browserName, capture) {
  return browserName === "chromium"
    ? [{}, ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", `--use-file-for-fake-audio-capture=${capture}`,
      "--autoplay-policy=no-user-gesture-required"]]
    : [{ "media.navigator.streams.fake": true, "media.navigator.permission.disabled": true, "media.cubeb.force_mock_context": true,
      "media.autoplay.default": 0 }, []];
}

export function voiceTests(browserName) {
  const work = path.join(root, "build/web-test", `voice-${browserName}`);
  let server, browser, refusing, dir;
  const opened = new Set();

  // The panel's page; collects what the page's console says is wrong.
  async function openPanel(context = browser.browser) {
    const page = await context.newPage();
    opened.add(page);
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(server.url + "voice.html", { waitUntil: "load" });
    await page.waitForFunction(() => window.panelReady === true, { timeout: 10000 });
    return { page, errors };
  }
  const voices = (page) => page.evaluate(() => window.voices.map((v) => ({ from: v.from, wav: v.wav })))
    .then((list) => list.map((v) => ({ from: v.from, wav: new Uint8Array(Buffer.from(v.wav, "base64")) })));
  const text = (page, what) => page.$eval(`[data-voice="${what}"]`, (e) => e.textContent);
  const problems = (page) => page.$$eval('[data-voice="problems"] li', (ls) => ls.map((l) => l.textContent));
  const speechLoaded = (page) => page.evaluate((names) => performance.getEntriesByType("resource")
    .map((r) => new URL(r.name).pathname.split("/").pop()).filter((n) => names.includes(n)), kSpeech);
  async function waitFor(page, fn, arg, ms, what) {
    try {
      await page.waitForFunction(fn, { timeout: ms, polling: 50 }, arg);
    } catch {
      assert.fail(`timed out waiting for ${what}: the panel says ${JSON.stringify(await text(page, "status"))}, ` +
        `${JSON.stringify(await problems(page))}`);
    }
  }

  // Drops files on the panel as a file manager would: [{name, bytes (base64), type}].
  async function drop(page, files) {
    await page.evaluate((list) => {
      const dt = new DataTransfer();
      for (const f of list) {
        const bin = atob(f.bytes), bytes = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
        dt.items.add(new File([bytes], f.name, { type: f.type }));
      }
      const target = document.querySelector(".voice-panel");
      target.dispatchEvent(new DragEvent("dragover", { dataTransfer: dt, bubbles: true, cancelable: true }));
      target.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, files.map((f) => ({ ...f, bytes: Buffer.from(f.bytes).toString("base64") })));
  }

  describe(`the voice panel in ${browserName}`, () => {
    before(async () => {
      for (const f of kSpeech)
        assert.ok(existsSync(path.join(site, "make", f)), `${path.join(site, "make", f)} is missing: run scripts/build-web.sh`);
      mkdirSync(work, { recursive: true });
      // The panel's page, its scripts from the tree and espeak-ng from the build, with their compressed copies.
      dir = await mkdtemp(path.join(work, "site-"));
      for (const f of ["voice.js", "voice_shape.js"]) await symlink(path.join(root, "web/make", f), path.join(dir, f));
      for (const f of kSpeech)
        for (const copy of [f, `${f}.br`, `${f}.gz`])
          if (existsSync(path.join(site, "make", copy))) await symlink(path.join(site, "make", copy), path.join(dir, copy));
      await symlink(path.join(here, "fixtures/voice.html"), path.join(dir, "voice.html"));
      const capture = path.join(work, "microphone.wav");
      await writeFile(capture, tone(3, 48000));
      server = await serve(dir);
      browser = await launch(browserName, ...fakeMicrophone(browserName, capture));
      // A browser that refuses the microphone: Firefox by its own setting, chromium as a user who says no.
      refusing = browserName === "firefox"
        ? await launch("firefox", { "permissions.default.microphone": 2, "media.navigator.streams.fake": true,
          "media.cubeb.force_mock_context": true })
        : await launch("chromium", {}, ["--use-fake-device-for-media-stream", "--deny-permission-prompts"]);
    });
    afterEach(async () => {
      await Promise.allSettled([...opened].filter((p) => !p.isClosed()).map((p) => p.close()));
      opened.clear();
    });
    after(async () => {
      try {
        await refusing?.close();
        await browser?.close();
      } finally {
        await server?.close();
        if (dir) await rm(dir, { recursive: true, force: true });
      }
    });

    test("typed words: espeak-ng loads once words are typed, and each line gives a WAV at the module's rate whose words last as long as they do and end by 6.0 s", async (t) => {
      const { page, errors } = await openPanel();
      await new Promise((ok) => setTimeout(ok, 300));
      assert.deepEqual(await speechLoaded(page), [], "nothing of espeak-ng before words are typed");
      const cases = [
        // The sample's words: paced to end near 6.0 s.
        { words: "Welcome to Nightfall B B S. Four nodes, online twenty four hours a day. Call now!", end: [5.6, 6.05] },
        // A few words: at the slowest pace, they end early.
        { words: "Call now!", end: [0.6, 2.5] },
      ];
      let n = 0;
      for (const c of cases) {
        await page.$eval('[data-voice="words"]', (e) => { e.value = ""; });
        await page.type('[data-voice="words"]', c.words);
        if (n === 0) {
          await waitFor(page, (names) => names.every((f) => performance.getEntriesByType("resource").some((r) => r.name.endsWith("/" + f))),
            kSpeech, 20000, "espeak-ng to load once words are typed");
        }
        await page.click('[data-voice="speak"]');
        await waitFor(page, (k) => window.voices.length > k, n, 60000, `the voice of "${c.words}"`);
        const v = (await voices(page))[n++];
        assert.equal(v.from, "typed");
        assert.equal(v.wav[34], 8, "an 8-bit WAV");
        const w = readWav(v.wav);
        assert.equal(w.rate, kRate, "at the module's rate");
        const s = sounding(w.samples, w.rate);
        assert.ok(Math.abs(s.start - 0.25) < 0.02, `"${c.words}": the words start after the quarter second of lead-in (${s.start.toFixed(3)} s)`);
        assert.ok(s.end >= c.end[0] && s.end <= c.end[1], `"${c.words}": the words end at ${s.end.toFixed(2)} s, in [${c.end}]`);
        const m = measureWav(v.wav);
        assert.ok(m.ok, `the kit takes it: ${m.problems}`);
        assert.match(await text(page, "status"), /^Spoken by espeak-ng \(en-us\+f3\) at pace [0-9.]+, the words end at [0-9.]+ s\.$/);
        assert.match(await text(page, "span-text"), /^[0-9.]+ s of the mouth's 6\.26 s\.$/);
        assert.equal(await page.$eval('[data-voice="span-fill"]', (e) => e.dataset.long), "false");
        t.diagnostic(`"${c.words}": ${await text(page, "status")}`);
      }

      // Far too many words for the span: the kit's rule says so, and no voice is handed on.
      await page.$eval('[data-voice="words"]', (e) => { e.value = ""; });
      await page.type('[data-voice="words"]', "This board has four nodes and a thousand files, with echo mail from every corner of " +
        "the net, door games all night long, and the friendliest sysop east of the river: call us tonight.");
      await page.click('[data-voice="speak"]');
      await waitFor(page, () => document.querySelector('[data-voice="problems"] li'), null, 60000, "the words found too long");
      assert.deepEqual((await problems(page)).map((p) => p.replace(/[0-9.]+ s even/, "N s even")),
        ["the words last N s even at the fastest pace, more than 5.75 s; shorten them"]);
      assert.equal((await voices(page)).length, cases.length, "no voice handed on for words too long");
      assert.equal(await page.$eval('[data-voice="span-fill"]', (e) => e.dataset.long), "true", "the bar is red");
      assert.deepEqual(errors, [], "no error in the page's console");
    });

    test("a recording from the fake microphone gives a WAV of it, the level meter moving while it records", async () => {
      const { page, errors } = await openPanel();
      await page.click('[data-voice="record"]');
      await waitFor(page, () => document.querySelector('[data-voice="record"]').dataset.recording === "true", null, 10000, "the recording to start");
      let loudest = 0;
      for (let i = 0; i < 25; i++) {
        await new Promise((ok) => setTimeout(ok, 100));
        loudest = Math.max(loudest, await page.$eval('[data-voice="level"]', (e) => e.value));
      }
      await page.click('[data-voice="record"]');
      await waitFor(page, () => window.voices.length === 1, null, 10000, "the recording");
      const [v] = await voices(page);
      assert.equal(v.from, "recorded");
      const w = readWav(v.wav);
      const seconds = w.samples.length / w.rate;
      assert.ok(seconds > 1.5 && seconds < 6, `the recording lasts as long as it recorded (${seconds.toFixed(2)} s)`);
      assert.ok(loudest > 0.05, `the level meter moved (${loudest})`);
      const m = measureWav(v.wav);
      assert.ok(m.ok && m.spanSeconds > 0.3, `the recording has sound the kit takes (${m.spanSeconds} s, ${m.problems})`);
      assert.match(await text(page, "span-text"), /^[0-9.]+ s of the mouth's 6\.26 s\.$/);
      assert.equal(await page.$eval('[data-voice="record"]', (e) => e.textContent), "Record", "the button records again");
      assert.deepEqual(errors, [], "no error in the page's console");
    });

    test("on a phone (390x844, touch only) words are spoken and a voice recorded by taps", { skip: browserName === "chromium" ? false : "needs chromium's touch screen" }, async () => {
      const { page, errors } = await openPanel();
      await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
      const width = await page.$eval(".voice-panel", (e) => e.scrollWidth);
      assert.ok(width <= 390, `the panel fits the phone's width (${width} px)`);
      await page.tap('[data-voice="words"]');
      await page.type('[data-voice="words"]', "Call now!");
      await page.tap('[data-voice="speak"]');
      await waitFor(page, () => window.voices.length === 1, null, 60000, "the words spoken");
      await page.tap('[data-voice="record"]');
      await waitFor(page, () => document.querySelector('[data-voice="record"]').dataset.recording === "true", null, 10000, "the recording to start");
      await new Promise((ok) => setTimeout(ok, 1500));
      await page.tap('[data-voice="record"]');
      await waitFor(page, () => window.voices.length === 2, null, 10000, "the recording");
      assert.deepEqual((await voices(page)).map((v) => v.from), ["typed", "recorded"]);
      assert.deepEqual(errors, [], "no error in the page's console");
    });

    test("dropped files: a WAV is taken as it is, one too long is taken and shown red, and one that is no WAV is named in one line", async () => {
      const { page, errors } = await openPanel();
      const cases = [
        { name: "voice.wav", bytes: tone(3, 44100, 2), taken: true, long: false, problems: [] },
        { name: "long.wav", bytes: tone(8, 22050), taken: true, long: true,
          problems: [/^the words last 7\.\d\d s \(from the lead-in to the last sound\); 6\.26 s fit, so 0\.\d\d s too long$/] },
        { name: "notes.wav", bytes: new TextEncoder().encode("these are not the words\n"), taken: false,
          problems: [/^notes\.wav: not a WAV file \(no RIFF WAVE header\)$/] },
      ];
      for (const c of cases) {
        const before = (await voices(page)).length;
        await drop(page, [{ name: c.name, bytes: c.bytes, type: "audio/wav" }]);
        if (c.taken) await waitFor(page, (k) => window.voices.length > k, before, 10000, `${c.name} taken`);
        else await waitFor(page, () => document.querySelector('[data-voice="problems"] li'), null, 10000, `${c.name} refused`);
        const list = await voices(page);
        assert.equal(list.length, before + (c.taken ? 1 : 0), `${c.name}: ${c.taken ? "taken" : "not taken"}`);
        if (c.taken) {
          assert.equal(list.at(-1).from, "dropped");
          assert.ok(Buffer.from(list.at(-1).wav).equals(Buffer.from(c.bytes)), `${c.name} is handed on as it is`);
          assert.equal(await page.$eval('[data-voice="span-fill"]', (e) => e.dataset.long), String(c.long), `${c.name}: the bar`);
        }
        const said = await problems(page);
        assert.equal(said.length, c.problems.length, `${c.name}: ${JSON.stringify(said)}`);
        c.problems.forEach((p, i) => assert.match(said[i], p));
      }
      assert.deepEqual(errors, [], "no error in the page's console");
    });

    test("a page whose folder lacks a file of espeak-ng names it in one line when words are spoken", async () => {
      for (const lacking of ["espeak-ng.wasm", "espeak-ng.data"]) {
        const partial = await mkdtemp(path.join(work, "partial-"));
        for (const f of await readdir(dir))
          if (f !== lacking && !f.startsWith(lacking + ".")) await symlink(path.join(dir, f), path.join(partial, f));
        const own = await serve(partial);
        try {
          const page = await browser.browser.newPage();
          opened.add(page);
          await page.goto(own.url + "voice.html", { waitUntil: "load" });
          await page.waitForFunction(() => window.panelReady === true, { timeout: 10000 });
          await page.type('[data-voice="words"]', "Call now!");
          await page.click('[data-voice="speak"]');
          await waitFor(page, () => document.querySelector('[data-voice="problems"] li'), null, 20000, `the lack of ${lacking}`);
          const said = await problems(page);
          assert.equal(said.length, 1, JSON.stringify(said));
          assert.ok(said[0].startsWith("The words could not be spoken: ") && said[0].includes(lacking), `${lacking}: ${said[0]}`);
          assert.equal((await voices(page)).length, 0);
          assert.equal(await page.$eval('[data-voice="speak"]', (e) => e.disabled), false, "the words can be spoken again");
        } finally {
          await own.close();
          await rm(partial, { recursive: true, force: true });
        }
      }
    });

    test("a refused microphone gives one clear line, and nothing is recorded", async () => {
      const { page } = await openPanel(refusing.browser);
      await page.click('[data-voice="record"]');
      await waitFor(page, () => document.querySelector('[data-voice="problems"] li'), null, 10000, "the refusal");
      assert.deepEqual(await problems(page),
        ["The microphone was refused: allow it for this page in the browser (the mark in the address bar), or drop a WAV file."]);
      assert.equal((await voices(page)).length, 0);
      assert.equal(await page.$eval('[data-voice="record"]', (e) => e.disabled), false, "the button can be pressed again");
    });
  });
}
