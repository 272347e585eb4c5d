// The screen editor's .ans codec (web/make/ans.js) against the screen tool's
// (assets/textscreen/screen_codec.cpp, run as tests/web/ans-probe): on a
// table of screens both read the same cells, the same rows that a line break
// moves one further and the same errors, and write the same bytes; what only
// the editor reads (SAUCE, a window of a drawing longer than the screen) is
// checked on its own. Needs node alone:
//   ANS_PROBE=build/tests/web/ans-probe node --test tests/web/editor_ans.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { readAns, writeAns, cp437FromText, blankCells, unkeptCells, AnsError } = await import(
  path.join(root, "web/make/ans.js"));
const probe = path.resolve(process.env.ANS_PROBE || path.join(root, "build/tests/web/ans-probe"));

const work = mkdtempSync(path.join(tmpdir(), "editor-ans-"));
process.on("exit", () => rmSync(work, { recursive: true, force: true }));

// Bytes from strings (each character one byte) and arrays.
const bytes = (...parts) => Uint8Array.from(parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : [...p])));
const hex = (b) => Buffer.from(b).toString("hex");

// The probe's answers, one a file, for inputs written to the work folder.
let files = 0;
function probeAll(args, inputs) {
  const names = inputs.map((data) => {
    const name = path.join(work, `in-${files++}`);
    writeFileSync(name, data);
    return name;
  });
  if (!names.length) return [];
  const out = execFileSync(probe, [...args, ...names], { maxBuffer: 1 << 28 }).toString().trim().split("\n");
  return out.map((l) => JSON.parse(l));
}

// A small deterministic generator, so that a failing case can be run again.
function generator(seed) {
  let s = seed >>> 0;
  return (n) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return Math.floor((s / 2 ** 32) * n);
  };
}

// .ans-like texts made of the pieces that matter to a reader.
function randomAns(seed) {
  const r = generator(seed);
  const pieces = ["\r\n", "\n", "\r", "\x1b[0m", "\x1b[1;3" + r(8) + "m", "\x1b[4" + r(8) + "m", "\x1b[5m", "\x1b[25m",
    "\x1b[22m", "\x1b[m", "\x1b[" + r(30) + "A", "\x1b[" + r(30) + "B", "\x1b[" + r(90) + "C", "\x1b[" + r(90) + "D",
    "\x1b[" + r(30) + ";" + r(90) + "H", "\x1b[s", "\x1b[u", "\x1b[2J", "\x1b[?7h", "\x1b[K", "x".repeat(80), "\xdb\xb0 ",
    "\x07\x09\x7f\xff"];
  let s = "";
  const n = 5 + r(60);
  for (let k = 0; k < n; k++) s += r(3) ? pieces[r(pieces.length)] : String.fromCharCode(32 + r(224)).repeat(1 + r(12));
  return bytes(s);
}

// A SAUCE record of our own making, as period editors wrote them: the
// comment block first when there are comments.
function sauce({ title = "", author = "", group = "", date = "19940312", width = 80, lines = 25, flags = 0, font = "IBM VGA",
  comments = [] } = {}) {
  const field = (s, n) => bytes(s.padEnd(n, " ").slice(0, n));
  const r = new Uint8Array(128);
  r.set(field("SAUCE00", 7), 0);
  r.set(field(title, 35), 7);
  r.set(field(author, 20), 42);
  r.set(field(group, 20), 62);
  r.set(field(date, 8), 82);
  r[94] = 1, r[95] = 1, r[96] = width & 255, r[97] = width >> 8, r[98] = lines, r[104] = comments.length, r[105] = flags;
  r.set(bytes(font), 106);
  const block = comments.length ? bytes("COMNT", ...comments.map((c) => c.padEnd(64, " "))) : bytes();
  return bytes(block, r);
}

const row = (text) => text + "\r\n";
const readCases = [
  ["nothing", 25, bytes("")],
  ["rows ended by CR LF", 25, bytes(row("first"), row("  second"), "third")],
  ["a line feed alone, a carriage return alone", 25, bytes("ab\ncd\rXY")],
  ["colours, bold, blink and their resets", 25,
    bytes("\x1b[1;31mA\x1b[22mB\x1b[5;44mC\x1b[25;39mD\x1b[49mE\x1b[mF\x1b[;1mG\x1b[0;30;47mH\x1b[37;40;1;5mI\x1b[0m")],
  ["every foreground on every background", 25,
    bytes(...Array.from({ length: 8 }, (_, f) => row(Array.from({ length: 8 }, (_, g) => `\x1b[${f % 2 ? "1;" : "0;"}3${f};4${g}m#`).join(""))))],
  ["a full row runs on into the next", 25, bytes("x".repeat(80), "y")],
  ["a full row then a line break", 25, bytes("x".repeat(80), "\r\n", "y")],
  ["a full row, a colour, then a line break", 25, bytes("x".repeat(80), "\x1b[31m\r\nY")],
  ["a full row, a line break at the end", 25, bytes("x".repeat(80), "\r\n")],
  ["a full row, a line break, then a move", 25, bytes("x".repeat(80), "\r\n\x1b[5;1HZ")],
  ["full rows each followed by a line break, as some editors save", 25,
    bytes(...Array.from({ length: 12 }, (_, k) => row(String.fromCharCode(65 + k).repeat(80))))],
  ["cursor moves", 25, bytes("\x1b[10;20HA\x1b[3AB\x1b[5CC\x1b[99DD\x1b[sE\x1b[20;70HF\x1b[uG\x1b[fH\x1b[0;0HI\x1b[25;99HJ")],
  ["moves past every edge stop there", 25, bytes("\x1b[99999999C>\x1b[9999A^\x1b[99B\x1b[AX\x1b[H\x1b[99999D<")],
  ["clearing the screen", 25, bytes("abc\x1b[2Jd\x1b[Je\x1b[1Jf")],
  ["terminal modes and other controls show nothing", 25, bytes("\x1b[?7hA\x1b[=3hB\x1b[KC\x1b[1;2 qD\x1b[1:2mE")],
  ["control codes are glyphs", 25, bytes("\x01\x07\x09\x08\x7f\xff\x00\x1c")],
  ["the end-of-text mark ends it", 25, bytes("ab\x1acd")],
  ["text past the last row", 25, bytes(...Array.from({ length: 26 }, (_, k) => row(`row ${k + 1}`)))],
  ["a move below the last row", 25, bytes("\x1b[26;1HX")],
  ["an escape cut short", 25, bytes("ab\x1b")],
  ["an escape cut by the end-of-text mark", 25, bytes("ab\x1b\x1a")],
  ["an escape's parameters cut short", 25, bytes("ab\x1b[12")],
  ["an escape's parameters cut by the end-of-text mark", 25, bytes("ab\x1b[1\x1a;m")],
  ["an escape of another kind", 25, bytes("\x1b(B")],
  ["a control inside an escape", 25, bytes("\x1b[1\x07m")],
  ["a SAUCE record after the end-of-text mark", 25,
    bytes(row("\x1b[1;33mSigned"), "\x1a", sauce({ title: "Harbour", author: "Quill", comments: ["one", "two"] }))],
  ["a SAUCE record with no end-of-text mark before it", 25, bytes(row("text"), sauce({ title: "T" }))],
  ["fifty rows", 50, bytes(...Array.from({ length: 49 }, (_, k) => row(`\x1b[3${k % 8}mrow ${k + 1}`)), "last")],
  ["text past row 50", 50, bytes(...Array.from({ length: 51 }, (_, k) => row(`row ${k + 1}`)))],
  ["a 50-row full row then a line break", 50, bytes("\x1b[49;1H", "z".repeat(80), "\r\nq")],
];
for (let seed = 1; seed <= 150; seed++) readCases.push([`generated ${seed}`, seed % 3 ? 25 : 50, randomAns(seed)]);

// Runs the JS reader as the probe's answer reads: {cells, wrapped} or {error}.
function jsRead(data, depth, fullRowsEndAtBreak) {
  try {
    const r = readAns(data, { depth, fullRowsEndAtBreak });
    return { cells: hex(r.cells.bytes), wrapped: r.wrappedBreaks };
  } catch (err) {
    if (!(err instanceof AnsError)) throw err;
    return { error: err.message };
  }
}

test("the editor reads every screen of the table as the screen tool does, both ways of ending a full row", () => {
  for (const ends of [false, true]) {
    for (const depth of [25, 50]) {
      const cases = readCases.filter((c) => c[1] === depth);
      const answers = probeAll(["read", String(depth), ...(ends ? ["--full-rows-end-at-break"] : [])], cases.map((c) => c[2]));
      cases.forEach(([name, , data], k) =>
        assert.deepEqual(jsRead(data, depth, ends), answers[k], `${name} (80x${depth}${ends ? ", full rows end at the break" : ""})`));
    }
  }
});

test("a drawing that runs past the screen says how many rows it has, and a window of them reads", () => {
  const line = (k) => row(`\x1b[1;3${k % 8}mline ${k + 1}`);
  const long = bytes(...Array.from({ length: 60 }, (_, k) => line(k)));
  // The first letter of row 26, after its colour code.
  const past = bytes(...Array.from({ length: 25 }, (_, k) => line(k))).length + "\x1b[1;30m".length;
  assert.throws(() => readAns(long, { depth: 25 }),
    (err) => err instanceof AnsError && err.rows === 60 && err.message === `text runs past row 25 (byte ${past})`);
  const text = (cells, r) => String.fromCharCode(...cells.bytes.subarray(r * 160, r * 160 + 14).filter((_, k) => k % 2 === 0)).trim();
  for (const [top, first, note] of [[0, 1, "rows 1 to 25 of the drawing's 60; rows 26 to 60 left out"],
    [10, 11, "rows 11 to 35 of the drawing's 60; rows 1 to 10 and rows 36 to 60 left out"],
    [35, 36, "rows 36 to 60 of the drawing's 60; rows 1 to 35 left out"],
    [50, 36, "rows 36 to 60 of the drawing's 60; rows 1 to 35 left out"]]) {
    const r = readAns(long, { depth: 25, top });
    assert.equal(text(r.cells, 0), `line ${first}`, `top ${top}: the window's first row`);
    assert.equal(text(r.cells, 24), `line ${first + 24}`, `top ${top}: the window's last row`);
    assert.equal(r.cells.bytes[1], 8 | [0, 4, 2, 6, 1, 5, 3, 7][(first - 1) % 8], `top ${top}: colours as drawn`);
    assert.deepEqual(r.notes, [note]);
  }
});

test("SAUCE is read with its comments, and what the program shows otherwise is named", () => {
  const text = bytes(row("\x1b[5;41mblinks"), "\x1a");
  const r = readAns(bytes(text, sauce({ title: "Dockside at night", author: "Quill", group: "Low Tide", width: 80, lines: 25,
    flags: 0x01 | 0x04, comments: ["drawn for the harbour board", "second line"] })), { depth: 25 });
  assert.equal(r.sauce.title, "Dockside at night");
  assert.equal(r.sauce.author, "Quill");
  assert.equal(r.sauce.group, "Low Tide");
  assert.equal(r.sauce.date, "19940312");
  assert.equal(r.sauce.font, "IBM VGA");
  assert.equal(r.sauce.letterSpacing, 9);
  assert.deepEqual(r.sauce.comments, ["drawn for the harbour board", "second line"]);
  assert.equal(r.sauce.endsText, true);
  assert.deepEqual(r.notes, ["the SAUCE record asks for iCE colours (the blink bit as a bright background); the program " +
    "blinks instead: 6 cells blink over a dark background"]);
  const wide = readAns(bytes("x\x1a", sauce({ width: 132, font: "Amiga Topaz 2" })), { depth: 25 });
  assert.deepEqual(wide.notes, ["drawn 132 columns wide; here rows are 80 columns and longer lines go on in the next row",
    "drawn for the font \"Amiga Topaz 2\"; shown in the program's VGA font"]);
  const unmarked = readAns(bytes("x", sauce()), { depth: 25 });
  assert.deepEqual(unmarked.notes, ["the SAUCE record has no end-of-text mark (0x1A) before it, so it is read as text of the screen"]);
  assert.equal(readAns(bytes("no record"), { depth: 25 }).sauce, null);
});

// Cells of every kind: blank, read from the table, and generated (every
// character and attribute, or sparse rows that end short).
function cellCases() {
  const cases = [["blank 80x25", blankCells(25)], ["blank 80x50", blankCells(50)]];
  for (const [name, depth, data] of readCases) {
    try {
      cases.push([`read: ${name}`, readAns(data, { depth }).cells]);
    } catch {
      // The table's errors have no cells.
    }
  }
  for (let seed = 1; seed <= 40; seed++) {
    const r = generator(seed * 7919);
    const depth = seed % 2 ? 25 : 50;
    const c = blankCells(depth);
    const sparse = seed % 4 < 2;
    for (let k = 0; k < c.bytes.length; k += 2) {
      if (sparse && r(5)) continue;
      c.bytes[k] = r(256);
      c.bytes[k + 1] = r(256);
    }
    cases.push([`generated ${sparse ? "sparse " : ""}${seed}`, c]);
  }
  return cases;
}

test("the editor writes the bytes the screen tool writes, and reads them back as the same cells", () => {
  const cases = cellCases();
  for (const depth of [25, 50]) {
    const mine = cases.filter((c) => c[1].depth === depth);
    const answers = probeAll(["write", String(depth)], mine.map((c) => c[1].bytes));
    mine.forEach(([name, cells], k) => {
      const written = writeAns(cells);
      assert.equal(hex(written), answers[k].ans, `${name}: the bytes`);
      if (unkeptCells(cells).length) return; // such characters change the reading; the editor says so on saving
      assert.equal(hex(readAns(written, { depth }).cells.bytes), hex(cells.bytes), `${name}: read back`);
      const withSauce = writeAns(cells, { sauce: { title: "Title", author: "Author", group: "Group", date: "20261224", comments: ["c"] } });
      assert.equal(hex(withSauce.subarray(0, written.length)), hex(written), `${name}: the text before the SAUCE record`);
      const back = readAns(withSauce, { depth });
      assert.equal(hex(back.cells.bytes), hex(cells.bytes), `${name}: read back with its SAUCE record`);
      assert.deepEqual([back.sauce.title, back.sauce.author, back.sauce.group, back.sauce.date, back.sauce.lines, back.sauce.width,
        back.sauce.fileSize, back.sauce.font, back.sauce.iceColours, back.sauce.comments, back.notes],
      ["Title", "Author", "Group", "20261224", depth, 80, written.length, depth === 50 ? "IBM VGA50" : "IBM VGA", false, ["c"], []],
      `${name}: its SAUCE record`);
    });
  }
});

test("text turns into code page 437 as the screen tool turns it", () => {
  const texts = ["Hello, board!", "é ü Ç ñ £ ░▒▓█ ─│┌┐ αß ±²", "tab\there", "\u00a0 no-break", "⌂ and ☺", "emoji 🌙 and 中",
    "", "ÿ at 0x98", "control \u0001\u001f"];
  const answers = probeAll(["cp437"], texts.map((t) => Buffer.from(t, "utf8")));
  texts.forEach((t, k) => assert.equal(hex(cp437FromText(t)), answers[k].cp437, JSON.stringify(t)));
});

test("an input over 4 MiB is refused as the screen tool refuses it", () => {
  const big = new Uint8Array((4 << 20) + 1).fill(0x20);
  const [answer] = probeAll(["read", "25"], [big]);
  assert.throws(() => readAns(big, { depth: 25 }), (err) => err instanceof AnsError && err.message === answer.error);
  assert.equal(answer.error, "larger than 4 MiB");
});
