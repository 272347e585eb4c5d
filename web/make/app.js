// The make page: a board's folder of plain files, made in the browser. The
// board is a Map of its files' names to their bytes, exactly what its folder
// holds; each panel edits some of them (board.toml and pages.txt in plain
// forms, the screens in the editor, the face from a photo, the voice, the
// music) and the board kit (kit.js, the kit's own code) checks the whole
// folder after each change, its lines shown where they belong. "Run it"
// runs the intro's page with the board's program file made by the kit; the
// downloads are the folder, the board's site and a run folder. The work is
// kept in IndexedDB (store.js), and nothing leaves the browser.
"use strict";

import { loadKit } from "./kit.js";
import { readZip, writeZip } from "./zip.js";
import { loadWork, saveWork } from "./store.js";
import { mountEditor } from "./editor.js";
import { mountVoice } from "./voice.js";

const $ = (id) => document.getElementById(id);
const kFacePictures = ["face.png", "eyes-half.png", "eyes-closed.png", "mouth-half.png", "mouth-open.png"];
const kFaceSaid = ["the face", "eyes half closed", "eyes closed", "mouth half open", "mouth open"];
const kModuleKinds = ["669", "mod", "s3m", "xm", "it"];
const kCreditParts = [["pages", "pages.txt, board.toml and the folder's other files"],
  ["pictures", "face.png and the other pictures"], ["screens", "start.ans and end.ans"],
  ["voice", "speech.wav or speech.txt"], ["music", "the module"]];
const kPages = 22;
// The screens' places of the eyes and mouth (from 0) and the face sheet's frames.
const kEyeAt = { x: 122, y: 82, w: 94, h: 20, cols: [0, 96, 192], row: 0 };
const kMouthAt = { x: 150, y: 133, w: 38, h: 13, cols: [0, 39, 79], row: 21 };

const encoder = new TextEncoder();
const text = (bytes) => new TextDecoder().decode(bytes);

// ---- the board ----------------------------------------------------------------

const state = {
  dir: "board", // the folder's name: the kit's lines give it, the downloads are named after it
  files: new Map(),
  photo: null, // {bytes, type, crop: {x, y, w}} the face was cut from
};
let kit = null;
let siteFiles = []; // the site's files by path (make/site-files.txt)
let started = false;

const musicName = () => [...state.files.keys()].find((n) => /^music\./i.test(n));
const folderName = (s) => s.replace(/[^A-Za-z0-9._-]+/g, "-").replace(/^[-.]+|-+$/g, "") || "board";
// The start command's name, as the kit names it (loader-board name DIR).
const commandName = (dir) => (dir.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "") || "board") + "-loader";

// ---- lines --------------------------------------------------------------------

function status(line) {
  $("status").textContent = line;
}
function note(line) {
  const p = document.createElement("p");
  p.textContent = line;
  $("notes").append(p);
  console.warn(line);
}

// ---- changes: saved, checked, shown -----------------------------------------

let generation = 0;
let saveTimer = null, saving = Promise.resolve();
function scheduleSave() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = null;
    saving = saveWork(state).catch((err) => note(`The work is not kept in this browser: ${err.message}`));
  }, 300);
}

// Something of the board changed; `from` names the panel it came from, which
// keeps what is being typed in it. The files typed and drawn are checked at
// once, the whole board in the worker.
function changed(from = null) {
  generation++;
  scheduleSave();
  showPanels(from);
  showText(kit.checkText(textFiles(), state.dir).problems);
  scheduleCheck();
}

// What happens after an input's event, which idle() waits for too.
const pending = new Set();
function later(work) {
  const p = Promise.resolve(work).catch((err) => note(err.message)).finally(() => pending.delete(p));
  pending.add(p);
  return p;
}

// The whole check, in the kit's worker; while one runs, the next waits and
// only the latest change is checked.
let lastCheck = null, checking = null, checkTimer = null;
function scheduleCheck() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(() => {
    checkTimer = null;
    checking ??= runChecks().finally(() => { checking = null; });
  }, 150);
}
async function runChecks() {
  for (;;) {
    const g = generation;
    status("Checking…");
    await refreshFace();
    let r;
    try {
      r = await kit.check(new Map(state.files), state.dir);
    } catch (err) {
      r = { error: err.message };
    }
    if (g !== generation) continue;
    lastCheck = r;
    showChecked(r);
    break;
  }
}

// Resolves once nothing is waiting: no screen to write, check, face or save (for the tests).
async function idle() {
  for (;;) {
    const before = generation;
    const busy = () => pending.size || checkTimer || checking || faceBusy || saveTimer || screenWrites.size;
    while (busy()) {
      await (pending.size ? Promise.all(pending) : checking ?? faceBusy ?? new Promise((ok) => setTimeout(ok, 50)));
    }
    await saving;
    if (before === generation && !busy()) return;
  }
}

// ---- what the kit says, where it belongs ----------------------------------

// The file a problem is about, within the folder ("" for the folder itself).
function fileOf(p) {
  if (p.file === state.dir) return "";
  return p.file.startsWith(state.dir + "/") ? p.file.slice(state.dir.length + 1) : p.file;
}
// The kit's line without the folder before it.
const saidHere = (p) => (p.file.startsWith(state.dir + "/") ? p.said.slice(state.dir.length + 1) : p.said);

function panelOf(p) {
  const f = fileOf(p);
  if (f === "board.toml") return "board.toml";
  if (f === "pages.txt" || f === "start.ans" || f === "end.ans") return f;
  if (kFacePictures.includes(f)) return "face";
  if (f === "speech.wav" || f === "speech.txt") return "voice";
  if (/^music\./i.test(f)) return "music";
  if (f === "" && /voice|speech/.test(p.text)) return "voice";
  if (f === "" && /music|module/.test(p.text)) return "music";
  return "board.toml";
}

// Lines into a list: the kit's problems, and its notes set apart.
function fill(list, lines) {
  list.replaceChildren(...lines.map((l) => {
    const span = document.createElement("span");
    span.textContent = l.said;
    if (l.note) span.className = "note";
    return span;
  }));
}

// The files the page checks at once.
const kTextFiles = ["board.toml", "pages.txt", "start.ans", "end.ans"];
const textFiles = () => new Map(kTextFiles.filter((n) => state.files.has(n)).map((n) => [n, state.files.get(n)]));

// The kit's lines by where they go: a field of the form, a row of the pages,
// or a panel; only the panels in `only` (all of them by default) are filled.
function showProblems(list, only = null) {
  const byPanel = new Map();
  const add = (key, line) => byPanel.set(key, [...(byPanel.get(key) ?? []), line]);
  const rows = new Map();
  const shown = (panel) => !only || only.includes(panel);
  for (const p of list) {
    const panel = panelOf(p);
    if (!shown(panel)) continue;
    const line = { said: saidHere(p), note: Boolean(p.note) };
    if (panel === "board.toml" && p.line && tomlLines.has(p.line)) add(tomlLines.get(p.line), line);
    else if (panel === "pages.txt" && p.line && pageLines.has(p.line)) rows.set(pageLines.get(p.line), [...(rows.get(pageLines.get(p.line)) ?? []), line]);
    else add(panel, line);
  }
  for (const el of document.querySelectorAll(".problems[data-for]")) {
    const key = el.dataset.for;
    const panel = key === "name" || key === "homepage" || key.startsWith("credits.") ? "board.toml" : key;
    if (shown(panel)) fill(el, byPanel.get(key) ?? []);
  }
  if (!shown("pages.txt")) return;
  for (const li of document.querySelectorAll("#pages li")) {
    const both = [];
    for (const input of li.querySelectorAll("input")) {
      const said = rows.get(Number(input.dataset.row)) ?? [];
      input.setAttribute("aria-invalid", said.length ? "true" : "false");
      input.title = said.map((l) => l.said).join("\n");
      both.push(...said);
    }
    fill(li.querySelector(".row-problems"), both);
  }
}

// The quick check's lines, for the files it checks.
const showText = (list) => showProblems(list, kTextFiles);

function showChecked(r) {
  showProblems([...(r.problems ?? []), ...(r.notes ?? []).map((n) => ({ ...n, note: true }))]);
  $("lines").textContent = r.error ? `The kit could not check the board: ${r.error}` : r.lines.join("\n");
  $("lines").classList.toggle("good", Boolean(r.good));
  status(r.error ? "The kit could not check the board." : r.good ? "A good board: run it, or download it." :
    `${r.problems.length} ${r.problems.length === 1 ? "problem" : "problems"}: see what the kit says.`);
  $("run").disabled = !r.good;
  for (const id of ["get-site", "get-run"]) $(id).disabled = !r.good;
}

// ---- board.toml --------------------------------------------------------------

let settings = null; // kit.settings of board.toml as it stands
let tomlLines = new Map(); // line -> key of the form

const tomlString = (s) => '"' + [...s].map((c) => (c === '"' ? '\\"' : c === "\\" ? "\\\\" :
  c < " " || c === "\x7f" ? "\\u" + c.charCodeAt(0).toString(16).padStart(4, "0") : c)).join("") + '"';
const tomlBox = (b) => `[${b.join(", ")}]`;

function writeToml(values, eyes, mouth) {
  let t = "# The board this intro advertises. The window title reads \"NAME loader\".\n";
  t += `name = ${tomlString(values.name ?? "")}\n`;
  if (eyes) t += `eyes = [${tomlBox(eyes[0])}, ${tomlBox(eyes[1])}]\n`;
  if (mouth) t += `mouth = ${tomlBox(mouth)}\n`;
  if (values.homepage) t += `homepage = ${tomlString(values.homepage)}\n`;
  const credits = kCreditParts.flatMap(([part]) => [part, `${part}-licence`]).filter((k) => values[`credits.${k}`]);
  if (credits.length) {
    t += "\n# Who made each part of the board, and the terms it comes under.\n[credits]\n";
    for (const k of credits) t += `${k} = ${tomlString(values[`credits.${k}`])}\n`;
  }
  return t;
}

function readSettings() {
  const bytes = state.files.get("board.toml");
  settings = bytes ? kit.settings(new Map([["board.toml", bytes]]), state.dir) : { missing: true };
  tomlLines = new Map(Object.entries(settings.lines ?? {}).map(([k, line]) => [line, k]));
}

function formValues() {
  const values = {};
  for (const input of document.querySelectorAll("#board-panel input[data-key]")) values[input.dataset.key] = input.value.trim() === "" ? "" : input.value;
  return values;
}

function setToml(t, from) {
  state.files.set("board.toml", encoder.encode(t));
  readSettings();
  changed(from);
}

function showToml() {
  readSettings();
  const values = settings.values ?? {};
  for (const input of document.querySelectorAll("#board-panel input[data-key]")) {
    input.value = values[input.dataset.key] ?? "";
    input.disabled = settings.parsed === false;
  }
  $("f-dir").value = state.dir;
  const bytes = state.files.get("board.toml");
  if (document.activeElement !== $("toml")) $("toml").value = bytes ? text(bytes) : "";
  if (settings.parsed === false) $("toml-text").open = true;
}

function buildCreditFields() {
  for (const [part, what] of kCreditParts)
    for (const [key, label, hint] of [[part, `${part[0].toUpperCase()}${part.slice(1)} by`, "2026 Joe Sysop"],
      [`${part}-licence`, "its terms", "CC-BY-4.0"]]) {
      const l = document.createElement("label");
      l.textContent = `${label} `;
      const input = document.createElement("input");
      input.dataset.key = `credits.${key}`;
      input.placeholder = hint;
      input.autocomplete = "off";
      input.title = what;
      l.append(input);
      const p = document.createElement("p");
      p.className = "problems";
      p.dataset.for = `credits.${key}`;
      $("credit-fields").append(l, p);
    }
}

function wireToml() {
  buildCreditFields();
  for (const input of document.querySelectorAll("#board-panel input[data-key]"))
    input.addEventListener("input", () => {
      const t = writeToml(formValues(), settings?.eyes ?? null, settings?.mouth ?? null);
      $("toml").value = t;
      setToml(t, "board");
    });
  $("toml").addEventListener("input", () => setToml($("toml").value, null));
  $("f-dir").addEventListener("change", () => {
    state.dir = folderName($("f-dir").value);
    $("f-dir").value = state.dir;
    changed();
  });
}

// ---- pages.txt ---------------------------------------------------------------

let pageLines = new Map(); // line of pages.txt -> row of the form (0..43)

// The rows as the kit reads pages.txt: pages are runs of lines that are not
// blank; each row's line, for the kit's lines to find their row.
function parsePages(t) {
  const rows = new Array(2 * kPages).fill(""), lines = new Map();
  let page = -1, row = 0, inPage = false;
  t.split("\n").forEach((l, i) => {
    l = l.replace(/\r$/, "");
    if (/^ *$/.test(l)) {
      inPage = false;
      return;
    }
    if (!inPage) page++, row = 0;
    inPage = true;
    if (page < kPages && row < 2) {
      rows[2 * page + row] = l;
      lines.set(i + 1, 2 * page + row);
    }
    row++;
  });
  return { rows, lines };
}

// pages.txt from the form: two lines a page, a blank line between pages, so
// row r of page p is line 3p + r + 1.
function writePages(rows) {
  let t = "";
  for (let p = 0; p < kPages; p++) t += `${rows[2 * p]}\n${rows[2 * p + 1]}\n${p < kPages - 1 ? "\n" : ""}`;
  return t;
}

function buildPages() {
  for (let p = 0; p < kPages; p++) {
    const li = document.createElement("li");
    for (let r = 0; r < 2; r++) {
      const input = document.createElement("input");
      input.dataset.row = 2 * p + r;
      input.autocomplete = "off";
      input.spellcheck = false;
      input.setAttribute("autocapitalize", "characters");
      input.setAttribute("aria-label", `Page ${p + 1}, ${r ? "lower" : "upper"} row`);
      input.addEventListener("input", () => {
        const rows = [...document.querySelectorAll("#pages input")].map((i) => i.value);
        state.files.set("pages.txt", encoder.encode(writePages(rows)));
        pageLines = parsePages(writePages(rows)).lines;
        changed("pages");
      });
      li.append(input);
    }
    const said = document.createElement("span");
    said.className = "row-problems";
    li.append(said);
    $("pages").append(li);
  }
}

function showPages() {
  const bytes = state.files.get("pages.txt");
  const { rows, lines } = parsePages(bytes ? text(bytes) : "");
  pageLines = lines;
  for (const input of document.querySelectorAll("#pages input")) input.value = rows[Number(input.dataset.row)];
}

// ---- the screens ----------------------------------------------------------

const editors = {}; // start, end: the mounted editors

function blankCells(depth) {
  const bytes = new Uint8Array(depth * 160);
  for (let i = 0; i < bytes.length; i += 2) bytes[i] = 32, bytes[i + 1] = 7;
  return { depth, bytes };
}
// The least a start screen holds: the form's two labels, where it puts them.
function labelsCells() {
  const cells = blankCells(25);
  for (const [row, col, label] of [[15, 35, "Sound Device"], [18, 34, "Computer Speed"]])
    for (let k = 0; k < label.length; k++) cells.bytes[((row - 1) * 80 + col - 1 + k) * 2] = label.charCodeAt(k);
  return cells;
}

function screenCells(name, depth) {
  const bytes = state.files.get(name);
  if (!bytes) return blankCells(depth);
  const r = kit.ansCells(bytes, depth);
  return r.error ? blankCells(depth) : r.cells;
}

// A screen's cells go into its file a moment after the editor's last change
// (while the sysop types on), or at once when the board is about to be read
// whole (Run it, a download, the page left).
const screenWrites = new Map(); // start, end: {timer, write}
function flushScreens() {
  for (const w of [...screenWrites.values()]) {
    clearTimeout(w.timer);
    w.write();
  }
}
// Another board: what the editors had of the last one is not written.
function dropScreenWrites() {
  for (const w of screenWrites.values()) clearTimeout(w.timer);
  screenWrites.clear();
}

function mountScreens() {
  for (const [key, name, depth, element] of [["start", "start.ans", 25, "start-editor"], ["end", "end.ans", 50, "end-editor"]]) {
    editors[key] = mountEditor($(element), {
      depth,
      cells: screenCells(name, depth),
      overlay: key === "start" ? "form" : null,
      sizeOf: (cells) => kit.sizeOf(cells, depth),
      problems: (cells) => kit.screenProblems(cells, depth),
      onChange(cells) {
        clearTimeout(screenWrites.get(key)?.timer);
        const write = () => {
          screenWrites.delete(key);
          const r = kit.cellsAns(cells);
          if (r.error) return note(`${name}: ${r.error}`);
          state.files.set(name, r.bytes);
          changed(`screen-${key}`);
        };
        screenWrites.set(key, { timer: setTimeout(write, 200), write });
      },
    });
  }
}

function showScreen(key, name, depth) {
  editors[key]?.setCells(screenCells(name, depth));
}

// ---- the face -------------------------------------------------------------

let face = null; // {picture, pal, frame} as the kit made them, or null
let boxes = null; // kit.face: {eyes, mouth, eyesGiven, mouthGiven, eyesInside, mouthInside}
let faceKey = "", faceBusy = null;
let photoPixels = null; // {width, height, rgba} of state.photo

// What makes the face: its pictures and the boxes board.toml gives.
function faceInputs() {
  const m = new Map();
  for (const n of kFacePictures) if (state.files.has(n)) m.set(n, state.files.get(n));
  if (state.files.has("board.toml")) m.set("board.toml", state.files.get("board.toml"));
  return m;
}
function keyOf(files) {
  let k = "";
  for (const [name, bytes] of files) {
    let h = 0;
    for (let i = 0; i < bytes.length; i += 7) h = (h * 31 + bytes[i]) | 0;
    k += `${name}:${bytes.length}:${h};`;
  }
  if (settings) k += JSON.stringify([settings.eyes, settings.mouth]);
  return k;
}

// The face made again when what makes it changed.
async function refreshFace() {
  const inputs = faceInputs();
  const key = keyOf(new Map([...inputs].filter(([n]) => n !== "board.toml")));
  if (key === faceKey) return;
  faceKey = key;
  faceBusy = (async () => {
    const r = await kit.facePreview(inputs, state.dir).catch((err) => ({ good: false, problems: [], error: err.message }));
    face = r.good ? { picture: r.files.get("picture.raw"), pal: r.files.get("pal.bin"), frame: r.files.get("frame.bin") } : null;
    boxes = inputs.has("face.png") ? kit.face(inputs, state.dir) : null;
    faceFrom = r.from ?? "";
    showFace();
  })().finally(() => { faceBusy = null; });
  await faceBusy;
}
let faceFrom = "";

// The face drawn with eye frame `eye` and mouth frame `mouth` (1 to 3).
function drawFace(eye, mouth) {
  const canvas = $("face");
  const ctx = canvas.getContext("2d");
  if (!face) {
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, 320, 200);
    return;
  }
  const image = ctx.createImageData(320, 200);
  const px = new Uint8Array(face.picture);
  for (const [at, f] of [[kEyeAt, eye], [kMouthAt, mouth]])
    for (let y = 0; y < at.h; y++)
      for (let x = 0; x < at.w; x++) px[(at.y + y) * 320 + at.x + x] = face.frame[(at.row + y) * 320 + at.cols[f - 1] + x];
  const dac = (v) => ((v & 63) << 2) | ((v & 63) >> 4);
  for (let i = 0; i < 64000; i++) {
    const c = px[i] * 3;
    image.data.set([dac(face.pal[c]), dac(face.pal[c + 1]), dac(face.pal[c + 2]), 255], i * 4);
  }
  ctx.putImageData(image, 0, 0);
}

// The lids blink now and then and the mouth speaks, as the show moves them.
let animation = null;
function animateFace() {
  clearInterval(animation);
  let t = 0;
  const blink = [2, 3, 3, 3, 2];
  animation = setInterval(() => {
    t++;
    if (!face || document.hidden) return;
    const inBlink = t % 30;
    const eye = inBlink < blink.length ? blink[inBlink] : 1;
    const mouth = t % 30 < 12 ? 1 + Math.floor(Math.random() * 3) : 1;
    drawFace(eye, mouth);
  }, 120);
}

function placeBox(el, b) {
  el.hidden = !b;
  if (!b) return;
  el.style.left = `${((b[0] - 1) / 320) * 100}%`;
  el.style.top = `${((b[1] - 1) / 200) * 100}%`;
  el.style.width = `${((b[2] - b[0] + 1) / 320) * 100}%`;
  el.style.height = `${((b[3] - b[1] + 1) / 200) * 100}%`;
}

function showFace() {
  const given = kFacePictures.filter((n) => state.files.has(n));
  const made = state.files.has("face.png") ? kFacePictures.slice(1).filter((n) => !state.files.has(n)) : [];
  const madeEyes = made.some((n) => n.startsWith("eyes")), madeMouth = made.some((n) => n.startsWith("mouth"));
  placeBox($("box-eye-0"), madeEyes ? boxes?.eyes?.[0] : null);
  placeBox($("box-eye-1"), madeEyes ? boxes?.eyes?.[1] : null);
  placeBox($("box-mouth"), madeMouth ? boxes?.mouth : null);
  $("boxes-found").hidden = !(settings?.eyes || settings?.mouth);
  $("face-hint").textContent = !given.length
    ? "No face of the board's own: the intro shows the kit's face (the sample's). Drop a photo to give yours."
    : made.length
      ? `The kit makes ${made.join(", ")} from face.png: drag the boxes (their corner sizes them) to place the ${[madeEyes && "eyes", madeMouth && "mouth"].filter(Boolean).join(" and ")}.`
      : "All five pictures are the board's own.";
  const list = $("picture-list");
  list.replaceChildren(...kFacePictures.map((name, k) => {
    const li = document.createElement("li");
    const label = document.createElement("label");
    label.className = "button";
    label.textContent = `${name}: ${kFaceSaid[k]}`;
    const input = document.createElement("input");
    input.type = "file";
    input.accept = "image/png";
    input.hidden = true;
    input.addEventListener("change", () => {
      const f = input.files[0];
      if (f) later(f.arrayBuffer().then((b) => {
        setFile(name, new Uint8Array(b));
        changed();
      }));
    });
    label.append(input);
    const said = document.createElement("span");
    said.textContent = state.files.has(name) ? " given" : made.includes(name) ? " made by the kit from face.png" : " none";
    li.append(label, said);
    if (state.files.has(name)) {
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "Remove";
      remove.addEventListener("click", () => {
        state.files.delete(name);
        if (name === "face.png") state.photo = null;
        changed();
      });
      li.append(" ", remove);
    }
    return li;
  }));
  drawFace(1, 1);
}

// Dragging a box moves it, its corner sizes it; let go, board.toml takes it.
function wireBoxes() {
  for (const el of document.querySelectorAll("#face-frame .box")) {
    const corner = document.createElement("span");
    corner.className = "corner";
    el.append(corner);
    el.addEventListener("pointerdown", (e) => {
      if (!boxes) return;
      e.preventDefault();
      el.setPointerCapture(e.pointerId);
      const frame = $("face-frame").getBoundingClientRect();
      const isEye = el.dataset.box === "eye";
      const side = Number(el.dataset.side ?? 0);
      const start = [...(isEye ? boxes.eyes[side] : boxes.mouth)];
      const inside = isEye ? boxes.eyesInside : boxes.mouthInside;
      const sizing = e.target === corner;
      const from = { x: e.clientX, y: e.clientY };
      let now = start;
      const move = (ev) => {
        const dx = Math.round(((ev.clientX - from.x) / frame.width) * 320);
        const dy = Math.round(((ev.clientY - from.y) / frame.height) * 200);
        if (sizing) {
          now = [start[0], start[1], Math.min(inside[2], Math.max(start[0] + 1, start[2] + dx)),
            Math.min(inside[3], Math.max(start[1] + 1, start[3] + dy))];
        } else {
          const w = start[2] - start[0], h = start[3] - start[1];
          const x = Math.min(inside[2] - w, Math.max(inside[0], start[0] + dx));
          const y = Math.min(inside[3] - h, Math.max(inside[1], start[1] + dy));
          now = [x, y, x + w, y + h];
        }
        placeBox(el, now);
      };
      const done = () => {
        el.removeEventListener("pointermove", move);
        el.removeEventListener("pointerup", done);
        el.removeEventListener("pointercancel", done);
        if (now === start) return;
        const eyes = boxes.eyes ? boxes.eyes.map((b, k) => (isEye && k === side ? now : b)) : null;
        const mouth = isEye ? boxes.mouth : now;
        setBoxes(isEye || settings?.eyes ? eyes : null, !isEye || settings?.mouth ? mouth : null);
      };
      el.addEventListener("pointermove", move);
      el.addEventListener("pointerup", done);
      el.addEventListener("pointercancel", done);
    });
  }
  $("boxes-found").addEventListener("click", () => setBoxes(null, null));
}

function setBoxes(eyes, mouth) {
  const values = settings?.parsed ? settings.values : { name: "" };
  const t = writeToml(values, eyes, mouth);
  state.files.set("board.toml", encoder.encode(t));
  readSettings();
  changed();
}

// ---- the photo ------------------------------------------------------------

async function decodePhoto(bytes, type) {
  const bitmap = await createImageBitmap(new Blob([bytes], { type }));
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  ctx.drawImage(bitmap, 0, 0);
  bitmap.close?.();
  return { width: canvas.width, height: canvas.height, rgba: ctx.getImageData(0, 0, canvas.width, canvas.height).data };
}

// The largest 4:3 frame in the middle of the photo.
function wholeCrop(p) {
  const w = Math.min(p.width, Math.floor((p.height * 4) / 3));
  return { x: Math.floor((p.width - w) / 2), y: Math.floor((p.height - (w * 3) / 4) / 2), w };
}

// The frame of the photo scaled to 320x200 by averaging what each pixel
// covers (the same on every browser), as RGB.
function scaled(p, crop) {
  const h = (crop.w * 3) / 4;
  const out = new Uint8Array(320 * 200 * 3);
  const spans = (from, size, n, limit) => Array.from({ length: n }, (_, k) => {
    const a = from + (k * size) / n, b = from + ((k + 1) * size) / n;
    const parts = [];
    for (let i = Math.floor(a); i < Math.ceil(b); i++) {
      const w = Math.min(b, i + 1) - Math.max(a, i);
      if (w > 0) parts.push([Math.min(limit - 1, Math.max(0, i)), w]);
    }
    return parts;
  });
  const xs = spans(crop.x, crop.w, 320, p.width), ys = spans(crop.y, h, 200, p.height);
  for (let oy = 0; oy < 200; oy++)
    for (let ox = 0; ox < 320; ox++) {
      let r = 0, g = 0, b = 0, total = 0;
      for (const [y, wy] of ys[oy])
        for (const [x, wx] of xs[ox]) {
          const w = wx * wy, i = (y * p.width + x) * 4;
          r += p.rgba[i] * w, g += p.rgba[i + 1] * w, b += p.rgba[i + 2] * w, total += w;
        }
      const o = (oy * 320 + ox) * 3;
      out[o] = Math.round(r / total), out[o + 1] = Math.round(g / total), out[o + 2] = Math.round(b / total);
    }
  return out;
}

// face.png cut from the photo; the four other pictures go (the kit makes
// them from it), unless the sysop gives them again.
function faceFromPhoto() {
  if (!photoPixels || !state.photo) return;
  const r = kit.png(scaled(photoPixels, state.photo.crop), 320, 200);
  if (r.error) return note(`The photo could not be made into face.png: ${r.error}`);
  state.files.set("face.png", r.bytes);
  for (const n of kFacePictures.slice(1)) state.files.delete(n);
  changed();
}

async function usePhoto(bytes, type, name) {
  try {
    photoPixels = await decodePhoto(bytes, type);
  } catch {
    note(`${name}: the browser cannot read this picture (a JPEG, PNG or WebP photo is read)`);
    return;
  }
  state.photo = { bytes, type, crop: wholeCrop(photoPixels) };
  showCrop();
  faceFromPhoto();
}

function showCrop() {
  $("crop").hidden = !state.photo || !photoPixels;
  if ($("crop").hidden) return;
  const p = photoPixels, c = state.photo.crop;
  const canvas = $("crop-view");
  const scale = Math.min(1, 640 / p.width);
  canvas.width = Math.round(p.width * scale);
  canvas.height = Math.round(p.height * scale);
  const ctx = canvas.getContext("2d");
  const image = new ImageData(new Uint8ClampedArray(p.rgba), p.width, p.height);
  createImageBitmap(image).then((bitmap) => {
    ctx.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    ctx.fillStyle = "rgba(0, 0, 0, 0.6)";
    const [x, y, w, h] = [c.x * scale, c.y * scale, c.w * scale, ((c.w * 3) / 4) * scale];
    ctx.fillRect(0, 0, canvas.width, y);
    ctx.fillRect(0, y + h, canvas.width, canvas.height - y - h);
    ctx.fillRect(0, y, x, h);
    ctx.fillRect(x + w, y, canvas.width - x - w, h);
    ctx.strokeStyle = "#ff0";
    ctx.lineWidth = 2;
    ctx.strokeRect(x, y, w, h);
    ctx.fillStyle = "#ff0";
    ctx.fillRect(x + w - 12, y + h - 12, 12, 12);
  });
  const whole = wholeCrop(p).w;
  $("crop-size").value = String(Math.round((c.w / whole) * 100));
}

function clampCrop(c) {
  const p = photoPixels;
  const w = Math.max(16, Math.min(wholeCrop(p).w, Math.round(c.w)));
  const h = (w * 3) / 4;
  return { w, x: Math.round(Math.min(p.width - w, Math.max(0, c.x))), y: Math.round(Math.min(p.height - h, Math.max(0, c.y))) };
}

function wireCrop() {
  const canvas = $("crop-view");
  canvas.addEventListener("pointerdown", (e) => {
    if (!state.photo) return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    const r = canvas.getBoundingClientRect();
    const scale = photoPixels.width / r.width;
    const start = { ...state.photo.crop };
    const px = (e.clientX - r.left) * scale, py = (e.clientY - r.top) * scale;
    const sizing = px > start.x + start.w - 24 * scale && py > start.y + (start.w * 3) / 4 - 24 * scale;
    const move = (ev) => {
      const dx = (ev.clientX - e.clientX) * scale, dy = (ev.clientY - e.clientY) * scale;
      state.photo.crop = clampCrop(sizing ? { ...start, w: start.w + Math.max(dx, (dy * 4) / 3) } : { ...start, x: start.x + dx, y: start.y + dy });
      showCrop();
    };
    const done = () => {
      canvas.removeEventListener("pointermove", move);
      canvas.removeEventListener("pointerup", done);
      canvas.removeEventListener("pointercancel", done);
      faceFromPhoto();
    };
    canvas.addEventListener("pointermove", move);
    canvas.addEventListener("pointerup", done);
    canvas.addEventListener("pointercancel", done);
  });
  $("crop-size").addEventListener("input", () => {
    const c = state.photo.crop, w = (wholeCrop(photoPixels).w * Number($("crop-size").value)) / 100;
    state.photo.crop = clampCrop({ x: c.x + (c.w - w) / 2, y: c.y + ((c.w - w) * 3) / 8, w });
    showCrop();
  });
  $("crop-size").addEventListener("change", faceFromPhoto);
  $("photo").addEventListener("change", () => {
    const f = $("photo").files[0];
    $("photo").value = "";
    if (f) later(f.arrayBuffer().then((b) => usePhoto(new Uint8Array(b), f.type, f.name)));
  });
}

// ---- the voice ------------------------------------------------------------

function showVoice() {
  const wav = state.files.get("speech.wav"), txt = state.files.get("speech.txt");
  let line = "No voice yet: give one below.";
  if (wav) {
    const m = kit.voice(wav);
    line = m.ok ? `speech.wav: ${(m.samples / m.rate).toFixed(2)} s of words (lead-in included) of the ${(m.limitSamples / m.rate).toFixed(2)} s that fit`
      : "speech.wav, which the kit does not take (see below)";
  } else if (txt) {
    line = `speech.txt: "${text(txt).trim()}" — the board kit on a machine speaks it; this page speaks no text file, so give the voice below.`;
  }
  $("voice-now").textContent = line;
}

function mountVoicePanel() {
  mountVoice($("voice"), {
    onVoice(wav) {
      state.files.set("speech.wav", wav);
      state.files.delete("speech.txt");
      changed();
    },
    measure(wav) {
      const m = kit.voice(wav);
      if (m.error) return { ok: false, problems: [m.error], spanSeconds: 0 };
      return { ok: m.ok, problems: m.problems.map((p) => p.text), spanSeconds: m.samples / m.rate,
        limitSeconds: m.limitSamples / m.rate, sample: m.sample, rate: m.rate };
    },
  });
}

// ---- the music ------------------------------------------------------------

function showMusic() {
  const name = musicName();
  if (!name) {
    $("music-now").textContent = "No music yet: choose or drop a module (.669, .mod, .s3m, .xm or .it).";
    return;
  }
  const bytes = state.files.get(name);
  const m = kit.module(bytes);
  $("music-now").textContent = m.ok ? `${name}: ${m.format}${m.title ? `, "${m.title}"` : ""}, ${Math.round(bytes.length / 1024)} KiB`
    : `${name}, ${Math.round(bytes.length / 1024)} KiB`;
}

function setModule(name, bytes) {
  const ext = name.includes(".") ? name.slice(name.lastIndexOf(".") + 1).toLowerCase() : "";
  for (const n of [...state.files.keys()]) if (/^music\./i.test(n)) state.files.delete(n);
  state.files.set(`music.${ext}`, bytes);
}

// ---- files in: a folder, a .zip, dropped files -----------------------------

// One file of the board by its name; the ones that exclude each other go.
function setFile(name, bytes) {
  if (/^music\./i.test(name)) return setModule(name, bytes);
  if (name === "speech.wav") state.files.delete("speech.txt");
  if (name === "speech.txt") state.files.delete("speech.wav");
  if (name === "face.png") state.photo = null;
  state.files.set(name, bytes);
}

// The largest file the kit takes, a module (the others, 4 MiB); larger ones are not read at all.
const kMaxFileBytes = 64 << 20;
const kBoardNames = new Set(["board.toml", "pages.txt", "start.ans", "end.ans", "speech.wav", "speech.txt", ...kFacePictures]);
const extOf = (name) => (name.includes(".") ? name.slice(name.lastIndexOf(".") + 1).toLowerCase() : "");

// Files given one by one (dropped or chosen): each takes its place by its
// name or kind; a .zip is a whole board.
async function takeFiles(list) {
  const zips = list.filter((f) => extOf(f.name) === "zip");
  if (zips.length === 1 && list.length === 1) return openZip(zips[0]);
  let any = false;
  for (const f of list) {
    if (f.size > kMaxFileBytes) {
      note(`${f.name}: ${Math.round(f.size / 1048576)} MiB, more than any file of a board holds (a module, the largest, at most 64 MiB); left out`);
      continue;
    }
    const bytes = new Uint8Array(await f.arrayBuffer());
    const ext = extOf(f.name);
    if (kBoardNames.has(f.name) || /^music\./i.test(f.name)) setFile(f.name, bytes);
    else if (kModuleKinds.includes(ext)) setModule(f.name, bytes);
    else if (ext === "wav") setFile("speech.wav", bytes);
    else if (f.type.startsWith("image/")) {
      await usePhoto(bytes, f.type, f.name);
      continue;
    } else {
      note(`${f.name}: not a file of a board, left out (a board's files are board.toml, pages.txt, start.ans, end.ans, ` +
        "the face's pictures, speech.wav and one module)");
      continue;
    }
    any = true;
  }
  if (!started) begin();
  if (any) changed();
}

// A whole board: the files of the folder that holds board.toml (else of the
// one top folder), named `dir`.
function openBoard(entries, fallbackDir) {
  const paths = [...entries.keys()];
  const toml = paths.filter((p) => p === "board.toml" || p.endsWith("/board.toml")).sort((a, b) => a.length - b.length)[0];
  let prefix = toml !== undefined ? toml.slice(0, toml.length - "board.toml".length) : "";
  if (toml === undefined) {
    const tops = new Set(paths.map((p) => (p.includes("/") ? p.slice(0, p.indexOf("/") + 1) : "")));
    if (tops.size === 1) prefix = [...tops][0];
  }
  const files = new Map();
  for (const [path, bytes] of entries) {
    if (!path.startsWith(prefix)) continue;
    const name = path.slice(prefix.length);
    if (name && !name.includes("/")) files.set(name, bytes);
  }
  if (!files.size) {
    note("No board's files there: a board is a folder holding board.toml, pages.txt, start.ans, end.ans, its pictures, voice and music.");
    return;
  }
  const dir = prefix ? prefix.replace(/\/$/, "").split("/").pop() : fallbackDir;
  setBoard(files, folderName(dir), `${dir}: ${[...files.keys()].sort().join(" ")}`);
}

async function openZip(file) {
  if (file.size > 4 * kMaxFileBytes) {
    note(`${file.name}: ${Math.round(file.size / 1048576)} MiB, more than a board's .zip holds; not opened`);
    return;
  }
  let entries;
  try {
    entries = await readZip(new Uint8Array(await file.arrayBuffer()));
  } catch (err) {
    note(`${file.name}: ${err.message}`);
    return;
  }
  openBoard(entries, file.name.replace(/\.zip$/i, ""));
}

async function openFolder(list) {
  const entries = new Map();
  for (const f of list) {
    // A folder's other files (a board's made/, what lies beside it) are not read.
    const path = f.webkitRelativePath || f.name;
    if (f.size <= kMaxFileBytes && path.split("/").length <= 3) entries.set(path, new Uint8Array(await f.arrayBuffer()));
  }
  openBoard(entries, "board");
}

// A folder dropped: its files, through the entries the browser gives.
async function droppedFolder(entry) {
  const entries = new Map();
  const walk = async (e, path) => {
    if (e.isFile) {
      const file = await new Promise((ok, fail) => e.file(ok, fail));
      entries.set(path, new Uint8Array(await file.arrayBuffer()));
      return;
    }
    const reader = e.createReader();
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (!batch.length) break;
      for (const child of batch) await walk(child, `${path}/${child.name}`);
    }
  };
  await walk(entry, entry.name);
  openBoard(entries, entry.name);
}

function wireDrops() {
  window.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
  });
  window.addEventListener("dragleave", (e) => {
    if (!e.relatedTarget) document.body.classList.remove("dropping");
  });
  window.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    const items = [...(e.dataTransfer.items ?? [])];
    const folder = items.map((i) => i.webkitGetAsEntry?.()).find((en) => en?.isDirectory);
    later(folder ? droppedFolder(folder) : takeFiles([...e.dataTransfer.files]));
  });
  const chosen = (input, take) => input.addEventListener("change", () => {
    const files = [...input.files];
    input.value = "";
    if (files.length) later(take(files));
  });
  chosen($("open-folder"), openFolder);
  chosen($("open-files"), takeFiles);
  chosen($("module"), takeFiles);
}

// ---- starting a board -------------------------------------------------------

function setBoard(files, dir, said) {
  dropScreenWrites();
  state.files = files;
  state.dir = dir;
  state.photo = null;
  photoPixels = null;
  faceKey = "";
  panelsSeen = new Map();
  $("board-said").textContent = said;
  if (!started) begin();
  changed();
}

async function sampleBoard() {
  const names = siteFiles.filter((p) => p.startsWith("make/sample/") && !/\.(br|gz)$/.test(p));
  const files = new Map();
  try {
    for (const p of names) {
      const r = await fetch(p);
      if (!r.ok) throw new Error(`${p}: HTTP ${r.status}`);
      files.set(p.slice("make/sample/".length), new Uint8Array(await r.arrayBuffer()));
    }
  } catch (err) {
    note(`The sample board could not be loaded (${err.message}): reload the page.`);
    return;
  }
  setBoard(files, "nightfall", "The sample board, NIGHTFALL BBS: change what you like.");
}

function emptyBoard() {
  const files = new Map();
  files.set("board.toml", encoder.encode(writeToml({ name: "" }, null, null)));
  files.set("pages.txt", encoder.encode(writePages(new Array(2 * kPages).fill(""))));
  files.set("start.ans", kit.cellsAns(labelsCells()).bytes);
  files.set("end.ans", kit.cellsAns(blankCells(50)).bytes);
  setBoard(files, "myboard", "An empty board: give it a name, its pages and screens, a face, a voice and music.");
}

function begin() {
  started = true;
  $("work").classList.add("started");
}

// ---- run it ----------------------------------------------------------------

// The intro's page, as a document of its own in a frame: the site's page with
// the board's title and sizes, its files from the site but the board's
// program file and module, which the frame's fetch takes from here.
async function runDocument(made) {
  const r = await fetch("index.html");
  if (!r.ok) throw new Error(`index.html: HTTP ${r.status}`);
  let page = await r.text();
  const sizes = new Map(((/<meta name="loader-file-sizes" content="([^"]*)">/.exec(page) ?? [])[1] ?? "")
    .split(/\s+/).filter(Boolean).map((w) => w.split("=")));
  sizes.set("loader", String(made.get("loader").length));
  sizes.set("apocalyp.669", String(made.get("apocalyp.669").length));
  const title = (lastCheck?.name ?? "") + " loader";
  const html = title.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
  page = page.replace(/<title>[^<]*<\/title>/, `<title>${html}</title>`)
    .replace(/<meta name="loader-file-sizes" content="[^"]*">/,
      `<meta name="loader-file-sizes" content="${[...sizes].map(([n, b]) => `${n}=${b}`).join(" ")}">`);
  // The page's link to this page is left out in the frame.
  const shim = `<base href="${new URL("./", location.href).href}"><style>#make-link { display: none; }</style><script>
(() => {
  const run = parent.loaderRun;
  if (run.keepFrameHashes) window.loaderKeepFrameHashes = true;
  const real = window.fetch.bind(window);
  window.fetch = (what, init) => {
    const name = typeof what === "string" ? what : what.url;
    const bytes = run.files.get(name);
    if (!bytes || (init?.method && init.method !== "GET")) return real(what, init);
    return Promise.resolve(new Response(bytes.slice(), { headers: { "Content-Length": String(bytes.length) } }));
  };
})();
</script>`;
  return page.replace(/<head>/, `<head>${shim}`);
}

async function runIt() {
  flushScreens();
  status("Making the program file…");
  const r = await kit.make(new Map(state.files), state.dir);
  if (!r.good) {
    status("The board has problems: see what the kit says.");
    return;
  }
  window.loaderRun = { files: new Map([["loader", r.files.get("loader")], ["apocalyp.669", r.files.get("apocalyp.669")]]),
    keepFrameHashes: Boolean(window.loaderKeepFrameHashes) };
  let doc;
  try {
    doc = await runDocument(r.files);
  } catch (err) {
    note(`The intro's page could not be loaded (${err.message}): reload this page.`);
    return;
  }
  const frame = document.createElement("iframe");
  frame.title = "The intro with this board";
  frame.allow = "autoplay; fullscreen";
  frame.srcdoc = doc;
  $("run-frame").replaceChildren(frame);
  $("run-stop").hidden = false;
  frame.addEventListener("load", () => frame.contentWindow.document.getElementById("screen")?.focus());
  status("The intro runs with this board: click it, or press a key, for sound.");
}

// ---- downloads ---------------------------------------------------------------

function download(name, bytes) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/zip" }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function getBoard() {
  flushScreens();
  const names = [...state.files.keys()].sort();
  download(`${state.dir}.zip`, await writeZip(names.map((n) => [`${state.dir}/${n}`, state.files.get(n)])));
}

// The site's files as the server holds them (its compressed copies as they
// are: a server that unpacks them for the browser is named), its page the
// template a board's page is made from.
async function fetchSite() {
  const files = new Map();
  let n = 0;
  for (const path of siteFiles) {
    status(`Fetching the site's files: ${++n} of ${siteFiles.length}`);
    const r = await fetch(path, { cache: "no-cache" });
    if (!r.ok) throw new Error(`${path} (HTTP ${r.status})`);
    files.set(path, new Uint8Array(await r.arrayBuffer()));
  }
  // The site's template: where this page is a board's, its index.html is the
  // template with the board's title and sizes, which come out again.
  const page = files.get("index.html");
  if (page) {
    const templ = text(page).replace(/<title>[^<]*<\/title>/, "<title></title>")
      .replace(/<meta name="loader-file-sizes" content="[^"]*">/, '<meta name="loader-file-sizes" content="">');
    files.set("index.html", encoder.encode(templ));
  }
  for (const [path, bytes] of files) {
    const plain = files.get(path.replace(/\.(br|gz)$/, ""));
    const unpacked = /\.gz$/.test(path) ? !(bytes[0] === 0x1f && bytes[1] === 0x8b)
      : /\.br$/.test(path) && plain && plain.length === bytes.length && plain.every((v, i) => v === bytes[i]);
    if (unpacked) throw new Error(`${path} comes unpacked from this server`);
  }
  return files;
}

async function getSite() {
  flushScreens();
  let site;
  try {
    site = await fetchSite();
  } catch (err) {
    note(`The site's files could not be had (${err.message}): with the network on, try again; or make the site with ` +
      "the board kit: loader-board page DIR OUT.");
    status("");
    return;
  }
  status("Making the board's site…");
  try {
    const page = await kit.site(new Map(state.files), site, state.dir);
    const names = [...page.keys()].sort();
    download(`${state.dir}-web.zip`, await writeZip(names.map((n) => [`${state.dir}-web/${n}`, page.get(n)])));
    status(`The board's site: ${state.dir}-web.zip. Copy what it holds to any web host.`);
  } catch (err) {
    note(`The board's site could not be made: ${err.message}`);
  }
}

async function getRun() {
  flushScreens();
  const r = await kit.make(new Map(state.files), state.dir);
  if (!r.good) {
    status("The board has problems: see what the kit says.");
    return;
  }
  // The start script and its README are the site's.
  const extra = [];
  try {
    for (const [path, name] of [["make/start.sh", "start.sh"], ["make/run-readme.txt", "README.txt"]]) {
      const f = await fetch(path);
      if (!f.ok) throw new Error(`${path}: HTTP ${f.status}`);
      extra.push([name, new Uint8Array(await f.arrayBuffer())]);
    }
  } catch (err) {
    note(`The run folder's start script could not be had (${err.message}): with the network on, try again.`);
    return;
  }
  const command = commandName(state.dir);
  download(`${command}.zip`, await writeZip([["loader", r.files.get("loader")], ["apocalyp.669", r.files.get("apocalyp.669")],
    ...extra].map(([n, b]) => [`${command}/${n}`, b])));
  status(`The run folder: ${command}.zip. Unzip it and run sh start.sh in it (README.txt says more).`);
}

// ---- the panels ---------------------------------------------------------------

// Each panel with the files it shows; it is shown again when one of them
// changed since (each change is a new array of bytes).
const panels = {
  board: [() => ["board.toml"], showToml],
  pages: [() => ["pages.txt"], showPages],
  "screen-start": [() => ["start.ans"], () => showScreen("start", "start.ans", 25)],
  "screen-end": [() => ["end.ans"], () => showScreen("end", "end.ans", 50)],
  voice: [() => ["speech.wav", "speech.txt"], showVoice],
  music: [() => [...state.files.keys()].filter((n) => /^music\./i.test(n)), showMusic],
};
let panelsSeen = new Map();
function showPanels(from) {
  for (const [name, [names, show]] of Object.entries(panels)) {
    const now = [state.dir, ...names().map((n) => state.files.get(n))];
    const before = panelsSeen.get(name);
    panelsSeen.set(name, now);
    if (name === from) continue;
    if (!before || before.length !== now.length || before.some((b, i) => b !== now[i])) show();
  }
}

// ---- the page's files, kept for use without the network -----------------

// Every file the make page uses, put into the cache the site's service
// worker answers from when the network is off.
async function keepForOffline() {
  if (!("serviceWorker" in navigator) || !("caches" in window)) return;
  try {
    await navigator.serviceWorker.register("sw.js");
    await navigator.serviceWorker.ready;
    const cache = await caches.open("loader-page");
    // All but the compressed copies and brotli's encoder, which only a board's
    // site needs, and that needs the network for the site's files anyway.
    const wanted = ["make.html", ...siteFiles.filter((p) => p.startsWith("make/") && !/\.(br|gz)$/.test(p) && !p.startsWith("make/brotli")),
      "index.html", "page.js", "page.css", "intro.js", "intro.wasm", "favicon.png"];
    await Promise.all(wanted.map((p) => fetch(p).then((r) => (r.ok ? cache.put(p, r) : null), () => null)));
    window.loaderMake.offlineReady = true;
  } catch (err) {
    console.warn(`The make page is not kept for use without the network: ${err.message}`);
  }
}

// ---- start ------------------------------------------------------------------

async function main() {
  try {
    const list = await fetch("make/site-files.txt").then((r) => (r.ok ? r.text() : Promise.reject(new Error(`HTTP ${r.status}`))));
    siteFiles = list.split("\n").filter(Boolean);
  } catch (err) {
    note(`make/site-files.txt could not be loaded (${err.message}): copy the site's folder to the server again, whole.`);
  }
  try {
    kit = await loadKit();
  } catch (err) {
    status(`The board kit could not be started (${err.message}): reload the page; this browser may be too old for it.`);
    return;
  }
  wireToml();
  buildPages();
  wireCrop();
  wireBoxes();
  wireDrops();
  $("start-sample").addEventListener("click", () => later(sampleBoard()));
  $("start-empty").addEventListener("click", emptyBoard);
  $("run").addEventListener("click", runIt);
  $("run-stop").addEventListener("click", () => {
    $("run-frame").replaceChildren();
    $("run-stop").hidden = true;
  });
  $("get-board").addEventListener("click", getBoard);
  $("get-site").addEventListener("click", getSite);
  $("get-run").addEventListener("click", getRun);
  window.addEventListener("pagehide", () => {
    flushScreens();
    if (saveTimer) {
      clearTimeout(saveTimer);
      saveTimer = null;
      saveWork(state);
    }
  });
  mountScreens();
  mountVoicePanel();
  animateFace();
  $("work").hidden = false;

  let saved = null;
  try {
    saved = await loadWork();
  } catch (err) {
    note(`The work kept in this browser could not be read (${err.message}); start again.`);
  }
  if (saved) {
    state.files = saved.files;
    state.dir = saved.dir;
    state.photo = saved.photo;
    $("board-said").textContent = `${state.dir}, as you left it.`;
    begin();
    if (state.photo) {
      try {
        photoPixels = await decodePhoto(state.photo.bytes, state.photo.type);
        showCrop();
      } catch {
        state.photo = null;
      }
    }
    changed();
  } else {
    status("Start from the sample or an empty board, or open one.");
  }
  // The page is ready for its tests once the work kept is back.
  window.loaderMake.kit = kit;
  keepForOffline();
}

window.loaderMake = { state, idle, editors, offlineReady: false, kit: null, get lastCheck() { return lastCheck; } };
main();
