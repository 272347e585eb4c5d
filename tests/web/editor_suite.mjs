// The make page's screen editor (web/make/editor.js) in a real browser,
// headless, on its own test page (tests/web/editor_page/: both screens, the
// start screen with the form over it, stand-ins for the kit's figures): the
// tests of editor_chromium.test.mjs and editor_firefox.test.mjs. What it
// draws is held to what the program draws (loader-screen's pictures of the
// same cells, the recorder's shot of the start screen with its form), what
// it reads and saves to the screen tool's codec (tests/web/ans-probe), and
// the mouse, keys and (in chromium, a phone's touch screen) fingers drive
// every tool.
//
// Needs the built site's font file (scripts/build-web.sh: build/web-site/
// make/vga-font.bin) and the native build's loader-screen, loader-record and
// ans-probe.
import { test as nodeTest, describe, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFileSync, writeFileSync, mkdirSync, existsSync, readdirSync, statSync } from "node:fs";
import { rm } from "node:fs/promises";
import { promisify } from "node:util";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";
import { serve, launch } from "./site.mjs";
import { makeEditorSite, editorFontFile } from "./editor_site.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const build = path.join(root, "build");
const screenTool = path.resolve(process.env.LOADER_SCREEN_TOOL || path.join(build, "tools/screen/loader-screen"));
const recorder = path.resolve(process.env.LOADER_RECORD || path.join(build, "dist/loader-record"));
const probe = path.resolve(process.env.ANS_PROBE || path.join(build, "tests/web/ans-probe"));
const kFrameNs = 14268185n; // one retrace of 70.086 Hz, as the program rounds it
const run = promisify(execFile);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The board the native build's program carries (its start screen is what
// the recorder shows).
function builtBoard() {
  const line = readFileSync(path.join(build, "CMakeCache.txt"), "utf8").split("\n").find((l) => l.startsWith("LOADER_BOARD:"));
  return line ? line.slice(line.indexOf("=") + 1) : path.join(root, "boards/nightfall");
}

const bytes = (...parts) => Uint8Array.from(parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : [...p])));
const hex = (b) => Buffer.from(b).toString("hex");
const cellOf = (b, col, row) => [b[row * 160 + col * 2], b[row * 160 + col * 2 + 1]];

// A SAUCE record as period editors wrote them, comment block first.
function sauce({ title = "", author = "", group = "", date = "19931105", lines = 25, flags = 0, comments = [] } = {}) {
  const field = (s, n) => bytes(s.padEnd(n, " ").slice(0, n));
  const r = new Uint8Array(128);
  r.set(field("SAUCE00", 7), 0);
  r.set(field(title, 35), 7);
  r.set(field(author, 20), 42);
  r.set(field(group, 20), 62);
  r.set(field(date, 8), 82);
  r[94] = 1, r[95] = 1, r[96] = 80, r[98] = lines, r[104] = comments.length, r[105] = flags;
  r.set(bytes("IBM VGA"), 106);
  return bytes(comments.length ? bytes("COMNT", ...comments.map((c) => c.padEnd(64, " "))) : [], r);
}

// The editor's tests in one browser ("chromium" or "firefox").
export function editorTests(browserName) {
  const chromiumOnly = browserName === "chromium" ? false : "needs chromium's DevTools protocol";
  const work = path.join(build, "web-test", `editor-${browserName}`);
  const downloads = path.join(work, "downloads");
  let site, browser, context;
  const opened = new Set();
  let files = 0;

  // The probe's answer for a file of these bytes.
  async function probeOne(args, data) {
    const file = path.join(work, `probe-${files++}`);
    writeFileSync(file, data);
    const { stdout } = await run(probe, [...args, file], { maxBuffer: 1 << 26 });
    return JSON.parse(stdout);
  }

  async function openPage({ viewport = { width: 900, height: 2300 }, hash = "" } = {}) {
    const page = await context.newPage();
    opened.add(page);
    await page.setViewport(viewport);
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(site.url + "index.html" + hash, { waitUntil: "load" });
    if (!hash.includes("nofont")) await page.waitForFunction(() => window.editorsReady, { timeout: 10000 });
    return { page, errors };
  }

  // Two frames drawn: what was asked before is on the canvas.
  const frames = (page) => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
  const cells = async (page, which) => Uint8Array.from(await page.evaluate((w) => [...window.editors[w].cells().bytes], which));
  const setCells = (page, which, b) => page.evaluate((w, list) => window.editors[w].setCells({ depth: list.length / 160, bytes: Uint8Array.from(list) }),
    which, [...b]);
  const notes = (page, which) => page.$$eval(`#${which} .ed-notes li`, (items) => items.map((i) => i.firstChild.textContent));

  // The page point in the middle of a cell, or of its upper or lower half.
  async function pointer(page, which) {
    const r = await page.$eval(`#${which} .ed-screen`, (c) => {
      c.scrollIntoView({ block: "nearest" });
      const b = c.getBoundingClientRect();
      return { x: b.left, y: b.top, w: b.width, h: b.height };
    });
    const depth = which === "start" ? 25 : 50;
    return (col, row, half) => ({ x: r.x + ((col + 0.5) * r.w) / 80, y: r.y + ((half === undefined ? row + 0.5 : row + (half ? 0.75 : 0.25)) * r.h) / depth });
  }
  async function drag(page, points, button = "left") {
    await page.mouse.move(points[0].x, points[0].y);
    await page.mouse.down({ button });
    for (const p of points.slice(1)) await page.mouse.move(p.x, p.y, { steps: 4 });
    await page.mouse.up({ button });
  }
  const click = (page, selector) => page.click(selector);
  const tool = (page, which, id) => click(page, `#${which} [data-tool=${id}]`);
  async function chord(page, keys) {
    const held = keys.slice(0, -1);
    for (const k of held) await page.keyboard.down(k);
    await page.keyboard.press(keys.at(-1));
    for (const k of held.reverse()) await page.keyboard.up(k);
  }

  // The canvas as RGB.
  async function canvasRgb(page, which) {
    const data = await page.$eval(`#${which} .ed-screen`, (c) => {
      const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let bin = "";
      for (let i = 0; i < d.length; i += 4) bin += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
      return btoa(bin);
    });
    return Buffer.from(data, "base64");
  }

  // Cells (9 x cellH) where the canvas differs from a PNG of the same size;
  // a cell in `either` may instead equal the second PNG there.
  function differingCells(rgb, png, cellH, alt = null, either = () => false) {
    const differs = (p, x0, y0) => {
      for (let y = y0; y < y0 + cellH; y++)
        for (let x = x0; x < x0 + 9; x++) {
          const i = (y * 720 + x) * 3, j = (y * 720 + x) * 4;
          if (rgb[i] !== p.data[j] || rgb[i + 1] !== p.data[j + 1] || rgb[i + 2] !== p.data[j + 2]) return true;
        }
      return false;
    };
    const out = [];
    for (let row = 0; row < 400 / cellH; row++)
      for (let col = 0; col < 80; col++)
        if (differs(png, col * 9, row * cellH) && !(alt && either(col, row) && !differs(alt, col * 9, row * cellH))) out.push(`${col + 1},${row + 1}`);
    return out;
  }

  const test = (name, options, fn) =>
    fn ? nodeTest(name, { timeout: 120000, ...options }, fn) : nodeTest(name, { timeout: 120000 }, options);

  describe(`the screen editor in ${browserName}`, () => {
    before(async () => {
      for (const f of [editorFontFile, screenTool, recorder, probe]) assert.ok(existsSync(f), `${f} is missing: run scripts/build-web.sh`);
      await rm(work, { recursive: true, force: true });
      mkdirSync(downloads, { recursive: true });
      site = await serve(makeEditorSite(path.join(work, "site")));
      browser = await launch(browserName);
      context = await browser.browser.createBrowserContext({ downloadBehavior: { policy: "allow", downloadPath: downloads } });
    });
    afterEach(async () => {
      await Promise.allSettled([...opened].filter((p) => !p.isClosed()).map((p) => p.close()));
      opened.clear();
    });
    after(async () => {
      try {
        await context?.close();
        await browser?.close();
      } finally {
        await site?.close();
      }
    });

    test("every character in every colour is drawn as the program draws it, in both screens", async () => {
      const { page, errors } = await openPage();
      await click(page, "#start .ed-check input[type=checkbox]"); // the form off: the cells alone
      for (const [which, depth] of [["start", 25], ["end", 50]]) {
        // Every code (the line-drawing range with its ninth dot among them)
        // on a spread of attributes, blinking ones too.
        const b = new Uint8Array(depth * 160);
        for (let k = 0; k < depth * 80; k++) b[k * 2] = k % 256, b[k * 2 + 1] = (k * 37 + (k >> 8)) % 256;
        await setCells(page, which, b);
        await frames(page);
        // Over more than one blink (0.46 s): both phases show.
        const rgbs = [];
        for (let k = 0; k < 6; k++) {
          rgbs.push(await canvasRgb(page, which));
          await sleep(110);
        }
        const bin = path.join(work, `all-${depth}.bin`), png = path.join(work, `all-${depth}.png`);
        writeFileSync(bin, b);
        await run(screenTool, ["png", bin, "-o", png, "--depth", String(depth)]);
        const shot = PNG.sync.read(readFileSync(png));
        assert.equal(shot.width, 720);
        // A blinking cell may be in the phase that shows only its background.
        for (let k = 0; k < depth * 80; k++) b[k * 2 + 1] & 0x80 && (b[k * 2 + 1] = (b[k * 2 + 1] & 0xf0) | ((b[k * 2 + 1] >> 4) & 7));
        writeFileSync(bin, b);
        await run(screenTool, ["png", bin, "-o", png, "--depth", String(depth)]);
        const off = PNG.sync.read(readFileSync(png));
        const blinking = (col, row) => ((row * 80 + col) * 37 + ((row * 80 + col) >> 8)) % 256 >= 128;
        for (const rgb of rgbs)
          assert.deepEqual(differingCells(rgb, shot, 400 / depth, off, blinking), [], `80x${depth}: cells drawn otherwise`);
        const phases = rgbs.map((rgb) => differingCells(rgb, shot, 400 / depth).length === 0);
        assert.ok(phases.includes(true) && phases.includes(false), `80x${depth}: the blinking cells blink`);
      }
      assert.deepEqual(errors, []);
    });

    test("the form is drawn over the start screen as the program draws it, and the rows it needs blank are marked", async () => {
      const { page, errors } = await openPage();
      const start = readFileSync(path.join(builtBoard(), "start.ans"));
      await page.evaluate((list) => window.editors.start.open("start.ans", Uint8Array.from(list)), [...start]);
      // Written by the screen tool: its full rows' line breaks mean what it reads.
      assert.deepEqual(await notes(page, "start"), ["Opened start.ans."]);
      await frames(page);
      const rgb = await canvasRgb(page, "start");
      // The program at the start screen with its cursor on and off (it
      // shows in the first 8 of every 16 retraces).
      const shots = [64, 72].map((r) => path.join(work, `form-${r}.png`));
      const seconds = (r) => { const ns = BigInt(r - 1) * kFrameNs; return `${ns / 1000000000n}.${(ns % 1000000000n).toString().padStart(9, "0")}`; };
      await run(recorder, ["--max-seconds", "2", "--shot", `${seconds(64)}:${shots[0]}`, "--shot", `${seconds(72)}:${shots[1]}`]).catch((e) => {
        if (e.code !== 124) throw e;
      });
      const [on, off] = shots.map((f) => PNG.sync.read(readFileSync(f)));
      assert.deepEqual(differingCells(rgb, on, 16, off, (col, row) => col === 32 && row === 15), [],
        "cells the editor draws otherwise than the program's start screen with its form");
      // Marked (the marks are a layer of their own): nothing on the sample's blank rows.
      assert.deepEqual(await page.$$eval("#start .ed-problems li", (l) => l.map((i) => i.textContent)), []);
      // Something on row 16 is a problem, and the form's cells hide nothing of it from the marks.
      await tool(page, "start", "char");
      const at = await pointer(page, "start");
      await drag(page, [at(5, 15), at(6, 15)]);
      await sleep(100);
      assert.deepEqual(await page.$$eval("#start .ed-problems li", (l) => l.map((i) => i.textContent)),
        ["row 16, column 6: the form draws a field on this row; keep the whole row blank on black"]);
      // Off, the form shows what is under it.
      await click(page, "#start .ed-check input[type=checkbox]");
      await frames(page);
      const under = await canvasRgb(page, "start");
      assert.notDeepEqual(differingCells(under, on, 16), [], "the form's cells are gone with the form off");
      assert.deepEqual(errors, []);
    });

    test("half blocks, characters, lines, boxes and fills drawn with the mouse in both screens", async () => {
      const { page, errors } = await openPage();
      for (const [which, depth] of [["start", 25], ["end", 50]]) {
        const at = await pointer(page, which);
        // Yellow upper halves along row 3, then blue lower halves under
        // them with the right button.
        await click(page, `#${which} [data-fg="14"]`);
        await click(page, `#${which} [data-bg="1"]`);
        await tool(page, which, "blocks");
        await drag(page, [at(10, 2, 0), at(20, 2, 0)]);
        await drag(page, [at(10, 2, 1), at(15, 2, 1)], "right");
        let b = await cells(page, which);
        for (let c = 10; c <= 20; c++)
          assert.deepEqual(cellOf(b, c, 2), c <= 15 ? [0xdf, 0x1e] : [0xdf, 0x0e], `${which}: half blocks at column ${c + 1}`);
        assert.deepEqual(cellOf(b, 9, 2), [0x20, 0x07], `${which}: nothing before the stroke`);
        // The character tool with F3 of set 1 (the dark shade), yellow on blue.
        await click(page, `#${which} [data-slot="2"]`);
        await tool(page, which, "char");
        await drag(page, [at(30, 5), at(30, 8)]);
        b = await cells(page, which);
        for (let r = 5; r <= 8; r++) assert.deepEqual(cellOf(b, 30, r), [178, 0x1e], `${which}: a character at row ${r + 1}`);
        // A line of half blocks across the top, a box of characters, a
        // filled box, and a fill of the box's inside.
        await click(page, `#${which} [data-fg="12"]`);
        await tool(page, which, "line");
        await drag(page, [at(0, 0, 0), at(79, 0, 0)]);
        await page.select(`#${which} .ed-tools select`, "char");
        await tool(page, which, "rect");
        await drag(page, [at(40, 10), at(50, 14)]);
        await tool(page, which, "filled");
        await drag(page, [at(60, 10), at(62, 11)]);
        await page.select(`#${which} .ed-tools select`, "half");
        await click(page, `#${which} [data-fg="10"]`);
        await tool(page, which, "fill");
        await page.mouse.click(at(45, 12).x, at(45, 12).y);
        b = await cells(page, which);
        for (let c = 0; c < 80; c++) assert.deepEqual(cellOf(b, c, 0), [0xdf, 0x0c], `${which}: the line at column ${c + 1}`);
        for (let r = 10; r <= 14; r++)
          for (let c = 40; c <= 50; c++) {
            const edge = r === 10 || r === 14 || c === 40 || c === 50;
            assert.deepEqual(cellOf(b, c, r), edge ? [178, 0x1c] : [0xdb, 0x0a], `${which}: the box at ${c + 1},${r + 1}`);
          }
        for (let r = 10; r <= 11; r++) for (let c = 60; c <= 62; c++) assert.deepEqual(cellOf(b, c, r), [178, 0x1c]);
        assert.deepEqual(cellOf(b, 39, 12), [0x20, 0x07], `${which}: the fill stays inside the box`);
        assert.deepEqual(cellOf(b, 45, 15), [0x20, 0x07], `${which}: the fill stays inside the box`);
        assert.equal(depth * 160, b.length);
      }
      assert.deepEqual(errors, []);
    });

    test("blocks are selected, copied, pasted and moved, and undo and redo go through every step", async () => {
      const { page, errors } = await openPage();
      const at = await pointer(page, "end");
      await click(page, "#end [data-fg=\"11\"]");
      await tool(page, "end", "char");
      await drag(page, [at(2, 2), at(6, 2)]);
      await drag(page, [at(2, 3), at(6, 3)]);
      const drawn = await cells(page, "end");
      // Selected by dragging, copied, and pasted at a cursor placed by a click.
      await tool(page, "end", "select");
      await drag(page, [at(2, 2), at(6, 3)]);
      await chord(page, ["Control", "KeyC"]);
      await tool(page, "end", "type");
      await page.mouse.click(at(20, 30).x, at(20, 30).y);
      await chord(page, ["Control", "KeyV"]);
      const pasted = await cells(page, "end");
      for (let r = 0; r < 2; r++)
        for (let c = 0; c < 5; c++) assert.deepEqual(cellOf(pasted, 20 + c, 30 + r), cellOf(drawn, 2 + c, 2 + r), `pasted ${c},${r}`);
      // The pasted block is selected: dragged, it moves, leaving blanks.
      await tool(page, "end", "select");
      await drag(page, [at(21, 30), at(41, 40)]);
      const moved = await cells(page, "end");
      for (let r = 0; r < 2; r++)
        for (let c = 0; c < 5; c++) {
          assert.deepEqual(cellOf(moved, 40 + c, 40 + r), cellOf(drawn, 2 + c, 2 + r), `moved ${c},${r}`);
          assert.deepEqual(cellOf(moved, 20 + c, 30 + r), [0x20, 0x07], `left blank ${c},${r}`);
        }
      // Cut: the block goes to the clipboard and leaves blanks.
      await drag(page, [at(2, 2), at(3, 2)]);
      await click(page, "#end [data-act=cut]");
      const cut = await cells(page, "end");
      assert.deepEqual([cellOf(cut, 2, 2), cellOf(cut, 3, 2), cellOf(cut, 4, 2)], [[0x20, 0x07], [0x20, 0x07], cellOf(drawn, 4, 2)]);
      // Back through every step, and forward again, by keys and buttons.
      const blank = new Uint8Array(8000);
      for (let k = 0; k < 8000; k += 2) blank[k] = 0x20, blank[k + 1] = 0x07;
      const back = [moved, pasted, drawn];
      for (const want of back) {
        await chord(page, ["Control", "KeyZ"]);
        assert.equal(hex(await cells(page, "end")), hex(want));
      }
      await chord(page, ["Control", "KeyZ"]);
      await chord(page, ["Control", "KeyZ"]);
      assert.equal(hex(await cells(page, "end")), hex(blank), "undone to the blank screen");
      assert.equal(await page.$eval("#end [data-act=undo]", (b) => b.disabled), true);
      await chord(page, ["Control", "KeyY"]);
      await chord(page, ["Control", "Shift", "KeyZ"]);
      assert.equal(hex(await cells(page, "end")), hex(drawn));
      for (const want of [pasted, moved, cut]) {
        await click(page, "#end [data-act=redo]");
        assert.equal(hex(await cells(page, "end")), hex(want));
      }
      assert.equal(await page.$eval("#end [data-act=redo]", (b) => b.disabled), true);
      // The make page heard of every step, the last with the cells as they are.
      const told = await page.evaluate(() => window.changes[50]);
      assert.equal(told.count, 5 + 5 + 5, "five changes, five undone, five redone");
      assert.equal(hex(Uint8Array.from(told.bytes)), hex(cut));
      // The other screen's history is its own.
      assert.equal(await page.$eval("#start [data-act=undo]", (b) => b.disabled), true);
      assert.deepEqual(errors, []);
    });

    test("typing, F1 to F10 in the ten sets, Alt+digit, and the picker of all 256 glyphs", async () => {
      const { page, errors } = await openPage();
      const at = await pointer(page, "start");
      await page.mouse.click(at(0, 4).x, at(0, 4).y);
      await page.keyboard.type("Hi ");
      // A letter of another keyboard's layout, as its key gives it.
      await page.$eval("#start .ed-screen", (c) => c.dispatchEvent(new KeyboardEvent("keydown", { key: "é", bubbles: true, cancelable: true })));
      await page.keyboard.press("F1");
      await chord(page, ["Alt", "Digit2"]);
      await page.keyboard.press("F1");
      await chord(page, ["Alt", "Digit0"]);
      await page.keyboard.press("F10");
      await page.keyboard.press("Enter");
      await page.keyboard.type("ab");
      await page.keyboard.press("Backspace");
      let b = await cells(page, "start");
      const row4 = [...Array(8)].map((_, c) => cellOf(b, c, 4)[0]);
      assert.deepEqual(row4, [72, 105, 32, 130, 176, 218, 21, 32], "typed letters, then F1 of sets 1 and 2, F10 of set 10");
      assert.deepEqual([cellOf(b, 0, 5), cellOf(b, 1, 5)], [[0x61, 0x0f], [0x20, 0x07]], "Enter went to the next row; Backspace blanked the b");
      assert.equal(await page.$eval("#start .ed-sets select", (s) => s.value), "9", "Alt+0 chose set 10");
      // The picker: a glyph picked is what the character tool draws.
      await click(page, "#start [data-act=glyphs]");
      const pick = async (ch) => {
        const r = await page.$eval("#start .ed-picker", (c) => { const b = c.getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }; });
        await page.mouse.click(r.x + ((ch % 16) + 0.5) * (r.w / 16), r.y + ((ch >> 4) + 0.5) * (r.h / 16));
      };
      await pick(0x03);
      await tool(page, "start", "char");
      const below = await pointer(page, "start"); // where the screen is now
      await page.mouse.click(below(70, 1).x, below(70, 1).y);
      // Put on F2 of set 10 with the set's editing on, then typed with F2.
      await click(page, "#start .ed-sets .ed-check input");
      await click(page, "#start [data-slot=\"1\"]");
      await pick(0xe4);
      await click(page, "#start .ed-sets .ed-check input");
      await tool(page, "start", "type");
      await page.mouse.click(below(0, 8).x, below(0, 8).y);
      await page.keyboard.press("F2");
      // The four codes an .ans file cannot hold are not picked.
      await pick(0x1a);
      b = await cells(page, "start");
      assert.deepEqual(cellOf(b, 70, 1), [0x03, 0x0f], "the picked glyph, drawn");
      assert.deepEqual(cellOf(b, 0, 8), [0xe4, 0x0f], "the glyph put on F2, typed");
      assert.equal(await page.$eval("#start [data-slot=\"1\"]", (s) => s.title), "F2: character 228");
      assert.match(await page.$eval("#start .ed-status", (s) => s.textContent), /^Character 26 cannot be kept in an \.ans file/);
      assert.deepEqual(errors, []);
    });

    test("a period editor's .ans opens as drawn with its SAUCE, one longer than the screen opens as a window of rows, and saved it is what the screen tool writes", async () => {
      const { page, errors } = await openPage();
      const dir = path.join(work, "files");
      mkdirSync(dir, { recursive: true });
      // As the period's editors saved: the screen cleared, colours as SGR,
      // runs of blanks as cursor moves, full rows with no line break after
      // them, the end-of-text mark and a SAUCE record with comments.
      const period = bytes("\x1b[2J\x1b[0;1;34;44m", "\xdc".repeat(80), "\x1b[0;36m\x1b[12C\x1b[1mHarbour \x1b[5mLights\x1b[0m\r\n",
        "\x1b[33;41m\xb0\xb1\xb2\xdb\x1b[6C\x1b[37;40m\xc4\xc4\xc4\xc2\xc4\xc4\r\n\r\n\x1b[1;30mSound Device\x1a",
        sauce({ title: "Harbour Lights", author: "Quill", group: "Low Tide", comments: ["for the harbour board"] }));
      // One whose full rows each end with a line break: only as the editor
      // that drew it shows it do its 25 rows fit.
      const fullRows = bytes(...[...Array(25)].map((_, k) => `\x1b[3${k % 8}m${String.fromCharCode(0xb0 + (k % 3)).repeat(80)}\r\n`), "\x1a");
      // One of 40 rows, taken from its row 11.
      const long = bytes(...[...Array(40)].map((_, k) => `\x1b[1;3${k % 8}mline ${k + 1}\x1b[0m\r\n`));
      const put = (name, data) => { writeFileSync(path.join(dir, name), data); return path.join(dir, name); };
      const input = await page.$("#start input[type=file]");
      await input.uploadFile(put("period.ans", period));
      await page.waitForFunction(() => document.querySelector("#start .ed-notes li"));
      assert.equal(hex(await cells(page, "start")), (await probeOne(["read", "25"], period)).cells, "opened as the screen tool reads it");
      assert.deepEqual((await notes(page, "start"))[0], "Opened period.ans: “Harbour Lights” by Quill of Low Tide 1993-11-05.");

      await input.uploadFile(put("full-rows.ans", fullRows));
      await page.waitForFunction(() => document.querySelector("#start .ed-notes li")?.textContent.includes("full-rows"));
      assert.equal(hex(await cells(page, "start")), (await probeOne(["read", "25", "--full-rows-end-at-break"], fullRows)).cells,
        "opened as the editor that drew it showed it");
      assert.ok((await notes(page, "start")).includes("Read with each full row ending at the line break after it, as the editor that drew it shows it."));

      // Both readings fit: the screen tool's, and the other offered.
      const either = bytes("x".repeat(80), "\r\ny");
      await input.uploadFile(put("either.ans", either));
      await page.waitForFunction(() => document.querySelector("#start .ed-notes li")?.textContent.includes("either"));
      assert.equal(hex(await cells(page, "start")), (await probeOne(["read", "25"], either)).cells);
      assert.equal((await notes(page, "start"))[1], "Row 1 fills all 80 columns and a line break follows, so the rows below sit " +
        "one lower than in an editor that ends a full row at its break; shown as the program shows them.");
      await click(page, "#start .ed-notes li button");
      assert.equal(hex(await cells(page, "start")), (await probeOne(["read", "25", "--full-rows-end-at-break"], either)).cells);

      await input.uploadFile(put("long.ans", long));
      await page.waitForSelector("#start .ed-window:not([hidden])");
      await page.$eval("#start .ed-first", (e) => { e.value = "11"; e.dispatchEvent(new Event("change")); });
      await click(page, "#start [data-act=open-window]");
      const whole = Buffer.from((await probeOne(["read", "50"], long)).cells, "hex");
      assert.equal(hex(await cells(page, "start")), hex(whole.subarray(10 * 160, 35 * 160)), "rows 11 to 35 of the drawing");
      assert.ok((await notes(page, "start")).includes("Rows 11 to 35 of the drawing's 40; rows 1 to 10 and rows 36 to 40 left out."));

      // A damaged file is named and changes nothing.
      const before = await cells(page, "start");
      await input.uploadFile(put("cut.ans", bytes("ab\x1b[1;3")));
      await page.waitForFunction(() => document.querySelector("#start .ed-notes li")?.textContent.startsWith("cut.ans"));
      assert.deepEqual(await notes(page, "start"), ["cut.ans: escape sequence cut short at byte 2"]);
      assert.equal(hex(await cells(page, "start")), hex(before));

      // Saved: the screen tool's bytes, then the end-of-text mark and a SAUCE
      // record; read back, the same cells.
      await input.uploadFile(put("period.ans", period));
      await page.waitForFunction(() => document.querySelector("#start .ed-notes li")?.textContent.startsWith("Opened period"));
      const shown = await cells(page, "start");
      const had = new Set(readdirSync(downloads));
      await click(page, "#start [data-act=save]");
      let saved = null;
      for (let i = 0; i < 100 && !saved; i++) {
        await sleep(50);
        const now = readdirSync(downloads);
        const name = now.find((f) => !had.has(f) && f.endsWith(".ans"));
        if (name && !now.some((f) => f.endsWith(".part") || f.endsWith(".crdownload")) && statSync(path.join(downloads, name)).size) saved = name;
      }
      assert.equal(saved, "start.ans");
      const file = readFileSync(path.join(downloads, saved));
      const end = file.indexOf(0x1a);
      assert.equal(hex(file.subarray(0, end)), (await probeOne(["write", "25"], shown)).ans, "the text the screen tool writes");
      assert.equal(file.length, end + 1 + 5 + 64 + 128, "the mark, one comment line and the record");
      assert.equal(file.subarray(end + 1, end + 6).toString("latin1"), "COMNT");
      const record = file.subarray(file.length - 128);
      assert.equal(record.subarray(0, 7).toString("latin1"), "SAUCE00");
      assert.equal(record.subarray(7, 42).toString("latin1").trimEnd(), "Harbour Lights");
      assert.equal(record.readUInt32LE(90), end, "the size of the text");
      assert.equal(hex(await cells(page, "start")), (await probeOne(["read", "25"], file)).cells, "read back by the screen tool");
      assert.deepEqual(errors, []);
    });

    test("bad input: a character no .ans file holds is not saved, and a missing font is said", async () => {
      const { page, errors } = await openPage();
      const b = new Uint8Array(4000);
      for (let k = 0; k < 4000; k += 2) b[k] = 0x20, b[k + 1] = 0x07;
      b[3 * 160 + 10 * 2] = 26;
      await setCells(page, "start", b);
      const had = readdirSync(downloads).length;
      await click(page, "#start [data-act=save]");
      await sleep(300);
      assert.equal(readdirSync(downloads).length, had, "nothing downloaded");
      assert.match((await notes(page, "start")).at(-1), /^Not saved: 1 cell holds a character an \.ans file cannot keep .* at row 4, column 11;/);
      assert.deepEqual(errors, []);
      const missing = await openPage({ hash: "#nofont" });
      await missing.page.waitForFunction(() => document.querySelector("#start .ed-notes li"));
      assert.match((await notes(missing.page, "start"))[0], /^The screen font \(missing\.bin\) did not load: HTTP 404\./);
    });

    test("on a phone's touch screen (390x844) a finger draws half blocks, and the editor fits the screen's width", { skip: chromiumOnly }, async () => {
      const { page, errors } = await openPage({ viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 } });
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390), "nothing wider than the screen");
      await page.tap("#start [data-tool=blocks]");
      await page.tap("#start [data-fg=\"13\"]");
      const at = await pointer(page, "start");
      await page.touchscreen.touchStart(at(5, 6, 1).x, at(5, 6, 1).y);
      for (let c = 6; c <= 25; c++) await page.touchscreen.touchMove(at(c, 6, 1).x, at(c, 6, 1).y);
      await page.touchscreen.touchEnd();
      const b = await cells(page, "start");
      for (let c = 5; c <= 25; c++) assert.deepEqual(cellOf(b, c, 6), [0xdc, 0x0d], `the lower half at column ${c + 1}`);
      assert.deepEqual(cellOf(b, 4, 6), [0x20, 0x07]);
      // Undone by a tap, after a finger's pause: chromium takes a tap right
      // after a long stroke for the stop of a fling, and clicks nothing.
      await sleep(800);
      await page.tap("#start [data-act=undo]");
      await page.waitForFunction(() => window.editors.start.cells().bytes[6 * 160 + 10 * 2] === 0x20, { timeout: 5000 });
      assert.deepEqual(errors, []);
    });
  });
}
