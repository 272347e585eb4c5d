// The make page's text-screen editor: start.ans (80x25) and end.ans
// (80x50) drawn in the VGA font and the 16 colours the program shows, cell by
// cell as its display draws them (platform/screen/display.cpp: nine-dot cells, the
// line-drawing characters carried into the ninth dot, blinking foregrounds),
// with the tools of the period's text-mode editors: character sets on F1-F10
// (Alt+digit picks one of ten) and a picker of all 256 glyphs, half blocks
// painted with the mouse or a finger, lines, rectangles, flood fill, blocks
// selected, copied, pasted and moved, undo and redo, .ans files opened and
// saved with their SAUCE record (ans.js). Over the start screen it draws the
// setup form as the program draws it when it starts (inout/askquest.cpp,
// inout/editor.cpp: the two fields, the prompt and the cursor), with the rows
// the form needs blank marked and the labels it needs shown where missing.
//
//   const editor = mountEditor(element, {depth: 25 | 50, cells, onChange(cells),
//     sizeOf(cells) -> {bytes, limit, rows, rowsLimit}, overlay: "form" | null,
//     problems(cells) -> [{row, col, text}], fontUrl});
//   editor.setCells(cells); editor.cells(); editor.destroy(); await editor.ready;
//
// onChange gets the cells after each change the user makes (a stroke when it
// ends, a key, undo, redo, a file opened); setCells replaces the screen and
// its undo history without calling it. sizeOf and problems are asked again
// after each frame that drew a change.
// cells: {depth, bytes: Uint8Array(depth * 160)}, character then attribute.
// problems: rows and columns counted from 1, as the board kit counts them;
// col 0 (or none) marks the whole row. fontUrl: the font file
// (make/vga-font.bin, written by the build from the program's own tables),
// beside this file unless given.
//
// For measurements, when window.loaderEditorLatency is an array before the
// editor is made, each key or stroke that changed the screen adds
// {kind: "key" | "stroke", ms, drawMs}: from the input event to the end of
// drawing the frame that shows it, and how long the drawing took.
import { readAns, writeAns, AnsError, cp437FromText, kCp437, unkeptCells, blankCells } from "./ans.js";
import * as ops from "./screen-ops.js";

const kCols = 80, kRowBytes = 160;
const kCellW = 9, kWidthPx = kCols * kCellW, kHeightPx = 400;
// The display's timing: 70.086 retraces a second; text blinks in the first
// 16 of every 32 of them, the cursor shows in the first 8 of every 16.
const kRetraceHz = 70.086;
const kUndoSteps = 400;

// The setup form as the program first draws it over the start screen
// (columns and rows from 1): the sound-device field being edited (yellow on
// blue) with its first choice and the cursor on its first cell, the
// processor field (bright white on black), and the prompt centred on row 25
// (bright white on magenta, the whole row).
const kPrompt = "Press <F10> to run the loader or <ESCAPE> to Quit";
const kFormCells = [
  { row: 16, col: 33, width: 17, text: "  Sound Blaster", attr: 0x1e },
  { row: 19, col: 38, width: 5, text: " 286 ", attr: 0x0f },
  { row: 25, col: 1, width: 80, text: " ".repeat((80 - kPrompt.length) >> 1) + kPrompt, attr: 0x5f },
];
const kFormCursor = { row: 16, col: 33, top: 13, bottom: 14 };
// Rows the form needs blank on black, and the labels it needs above its
// fields (each anywhere in its row; shown where the sample has it when it is
// missing).
const kBlankRows = [16, 19, 23, 24, 25];
const kLabels = [{ row: 15, col: 35, text: "Sound Device" }, { row: 18, col: 34, text: "Computer Speed" }];

// Ten character sets for F1 to F10, as the period's editors kept them: shades
// and blocks first, then the line-drawing families, then symbols. The four
// codes an .ans file cannot hold (10, 13, 26, 27) are in none.
const kDefaultSets = [
  [176, 177, 178, 219, 223, 220, 221, 222, 254, 250],
  [218, 191, 192, 217, 196, 179, 195, 180, 193, 194],
  [201, 187, 200, 188, 205, 186, 204, 185, 202, 203],
  [213, 184, 212, 190, 205, 179, 198, 181, 207, 209],
  [214, 183, 211, 189, 196, 186, 199, 182, 208, 210],
  [197, 206, 216, 215, 195, 180, 204, 185, 198, 181],
  [254, 249, 250, 7, 9, 4, 3, 15, 42, 248],
  [16, 17, 30, 31, 24, 25, 29, 18, 175, 174],
  [224, 225, 227, 228, 230, 234, 236, 241, 246, 251],
  [130, 133, 135, 138, 129, 148, 164, 156, 157, 21],
];
const kUnkept = new Set([10, 13, 26, 27]);
const kColourNames = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey", "dark grey", "light blue",
  "light green", "light cyan", "light red", "light magenta", "yellow", "white"];

const kTools = [
  ["type", "Type", "Click to place the cursor, then type; arrows move it"],
  ["blocks", "Half blocks", "Paint half blocks: left button in the foreground colour, right in the background colour"],
  ["char", "Character", "Paint the chosen character in the chosen colours"],
  ["line", "Line", "Drag a straight line"],
  ["rect", "Box", "Drag a rectangle's edge"],
  ["filled", "Filled box", "Drag a filled rectangle"],
  ["fill", "Fill", "Fill the area of one colour (half blocks) or of one character (character)"],
  ["select", "Select", "Drag to select a block; drag inside it to move it (with Alt: a copy)"],
];

// The font file: "VGAFONT1", 16 colours (red, green, blue), 256 glyphs of 16
// rows, 256 of 8 (cmake/web/editor_font.cpp).
async function loadFont(url) {
  let response;
  try {
    response = await fetch(url);
  } catch {
    throw new Error("network error");
  }
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const b = new Uint8Array(await response.arrayBuffer());
  if (b.length !== 8 + 48 + 4096 + 2048 || String.fromCharCode(...b.subarray(0, 8)) !== "VGAFONT1")
    throw new Error("not the editor's font file (build the site again)");
  const colours = new Uint32Array(16);
  for (let k = 0; k < 16; k++) colours[k] = (255 << 24 | b[8 + k * 3 + 2] << 16 | b[8 + k * 3 + 1] << 8 | b[8 + k * 3]) >>> 0;
  return { colours, css: [...Array(16)].map((_, k) => `rgb(${b[8 + k * 3]},${b[9 + k * 3]},${b[10 + k * 3]})`),
    glyphs16: b.subarray(56, 56 + 4096), glyphs8: b.subarray(56 + 4096) };
}

// A glyph row's dots, the leftmost in bit 8: in nine-dot cells the
// line-drawing range 0xC0..0xDF repeats its eighth dot into the ninth.
function rowDots(glyphs, height, ch, line) {
  const b = glyphs[ch * height + line];
  return b << 1 | (ch >= 0xc0 && ch <= 0xdf ? b & 1 : 0);
}

function element(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === "class") e.className = v;
    else if (k in e && typeof v !== "string") e[k] = v;
    else e.setAttribute(k, v);
  }
  e.append(...children);
  return e;
}

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

function loadSets() {
  try {
    const sets = JSON.parse(localStorage.getItem("loader-editor-sets"));
    if (Array.isArray(sets) && sets.length === 10 && sets.every((s) => Array.isArray(s) && s.length === 10 &&
      s.every((c) => Number.isInteger(c) && c >= 0 && c < 256 && !kUnkept.has(c)))) return sets;
  } catch {
    // No storage, or nothing kept: the defaults.
  }
  return kDefaultSets.map((s) => [...s]);
}

function styleSheet() {
  const href = new URL("editor.css", import.meta.url).href;
  if (![...document.querySelectorAll("link[rel=stylesheet]")].some((l) => l.href === href))
    document.head.append(element("link", { rel: "stylesheet", href }));
}

export function mountEditor(host, options = {}) {
  const depth = options.depth === 50 ? 50 : 25;
  const cellH = kHeightPx / depth;
  const form = depth === 25 && options.overlay === "form";
  const name = depth === 25 ? "start.ans" : "end.ans";
  const latency = Array.isArray(window.loaderEditorLatency) ? window.loaderEditorLatency : null;
  styleSheet();

  // ---- the document ----
  let screen = blankCells(depth).bytes;
  if (options.cells) screen = checkedBytes(options.cells);
  const undoStack = [], redoStack = [];
  let sauce = { title: "", author: "", group: "", comments: [] };
  function checkedBytes(cells) {
    if (!cells || cells.depth !== depth || !(cells.bytes instanceof Uint8Array) || cells.bytes.length !== depth * kRowBytes)
      throw new Error(`the editor holds 80x${depth} cells (${depth * kRowBytes} bytes)`);
    return cells.bytes.slice();
  }

  // ---- what the user has chosen ----
  const state = {
    tool: "type", fg: 15, bg: 0, blink: false, ch: kDefaultSets[0][0], set: 0, sets: loadSets(),
    cursor: { col: 0, row: 0 }, selection: null, showForm: form, editSet: false, setSlot: 0, brush: "half", zoom: 1,
  };
  const attr = () => (state.blink ? 0x80 : 0) | state.bg << 4 | state.fg;
  let clipboard = null;

  // ---- the page's parts ----
  const root = element("div", { class: "ed", "data-depth": String(depth) });
  const toolBar = element("div", { class: "ed-bar ed-tools", role: "toolbar", "aria-label": "Tools" });
  const toolButtons = new Map();
  for (const [id, label, title] of kTools) {
    const b = element("button", { type: "button", class: "ed-tool", "data-tool": id, title }, label);
    b.addEventListener("click", () => chooseTool(id));
    toolButtons.set(id, b);
    toolBar.append(b);
  }
  // What Line, Box, Filled box and Fill draw with.
  const brushSelect = element("select", { "aria-label": "Lines, boxes and fills draw with", title: "What Line, Box, Filled box and Fill draw with" },
    element("option", { value: "half" }, "with half blocks"), element("option", { value: "char" }, "with the character"));
  brushSelect.addEventListener("change", () => { state.brush = brushSelect.value; chosen(); });
  toolBar.append(brushSelect);
  const undoButton = element("button", { type: "button", "data-act": "undo", title: "Undo (Ctrl+Z)" }, "Undo");
  const redoButton = element("button", { type: "button", "data-act": "redo", title: "Redo (Ctrl+Y)" }, "Redo");
  const copyButton = element("button", { type: "button", "data-act": "copy", title: "Copy the block (Ctrl+C)" }, "Copy");
  const cutButton = element("button", { type: "button", "data-act": "cut", title: "Cut the block (Ctrl+X)" }, "Cut");
  const pasteButton = element("button", { type: "button", "data-act": "paste", title: "Paste at the cursor (Ctrl+V)" }, "Paste");
  const openButton = element("button", { type: "button", "data-act": "open", title: `Open an .ans file as ${name}` }, "Open .ans");
  const saveButton = element("button", { type: "button", "data-act": "save", title: `Save ${name} with its SAUCE record` }, "Save .ans");
  const zoomButton = element("button", { type: "button", "data-act": "zoom", title: "Show the screen larger (two fingers move it)" }, "Zoom 1×");
  zoomButton.addEventListener("click", () => {
    state.zoom = state.zoom % 3 + 1;
    zoomButton.textContent = `Zoom ${state.zoom}×`;
    root.style.setProperty("--ed-zoom", String(state.zoom));
  });
  const fileInput = element("input", { type: "file", accept: ".ans,.ANS,.txt,application/octet-stream,text/plain", hidden: true });
  const actBar = element("div", { class: "ed-bar ed-acts", role: "toolbar", "aria-label": "Edit" },
    undoButton, redoButton, copyButton, cutButton, pasteButton, openButton, saveButton, zoomButton, fileInput);
  let formToggle = null;
  if (form) {
    formToggle = element("input", { type: "checkbox", checked: true });
    formToggle.addEventListener("change", () => {
      state.showForm = formToggle.checked;
      invalidate(true);
    });
    actBar.append(element("label", { class: "ed-check", title: "The setup form as the program draws it over the start screen" },
      formToggle, "Show the form"));
  }

  const colourBar = element("div", { class: "ed-bar ed-colours", role: "toolbar", "aria-label": "Colours" });
  const fgSwatches = [], bgSwatches = [];
  const fgRow = element("div", { class: "ed-swatches", "aria-label": "Foreground" }, element("span", {}, "Fore"));
  const bgRow = element("div", { class: "ed-swatches", "aria-label": "Background" }, element("span", {}, "Back"));
  for (let k = 0; k < 16; k++) {
    const f = element("button", { type: "button", class: "ed-swatch", "data-fg": String(k), title: `Foreground: ${kColourNames[k]} (${k})` });
    f.addEventListener("click", () => { state.fg = k; chosen(); });
    fgSwatches.push(f);
    fgRow.append(f);
    if (k < 8) {
      const g = element("button", { type: "button", class: "ed-swatch", "data-bg": String(k), title: `Background: ${kColourNames[k]} (${k})` });
      g.addEventListener("click", () => { state.bg = k; chosen(); });
      bgSwatches.push(g);
      bgRow.append(g);
    }
  }
  const blinkToggle = element("input", { type: "checkbox" });
  blinkToggle.addEventListener("change", () => { state.blink = blinkToggle.checked; chosen(); });
  bgRow.append(element("label", { class: "ed-check", title: "The foreground blinks (the attribute's top bit)" }, blinkToggle, "Blink"));
  colourBar.append(fgRow, bgRow);

  const setBar = element("div", { class: "ed-bar ed-sets", role: "toolbar", "aria-label": "Character sets" });
  const setSelect = element("select", { title: "Character set (Alt+1 to Alt+0)", "aria-label": "Character set" });
  for (let k = 0; k < 10; k++) setSelect.append(element("option", { value: String(k) }, `Set ${k + 1}`));
  setSelect.addEventListener("change", () => { state.set = Number(setSelect.value); chosen(); });
  const slotButtons = [];
  const slots = element("div", { class: "ed-slots" });
  for (let k = 0; k < 10; k++) {
    const glyph = element("canvas", { width: 9, height: 16, class: "ed-glyph" });
    const b = element("button", { type: "button", class: "ed-slot", "data-slot": String(k) }, element("span", {}, `F${k + 1}`), glyph);
    b.addEventListener("click", () => {
      if (state.editSet) state.setSlot = k;
      else state.ch = state.sets[state.set][k];
      chosen();
    });
    slotButtons.push({ b, glyph });
    slots.append(b);
  }
  const pickerButton = element("button", { type: "button", "data-act": "glyphs", "aria-expanded": "false", title: "All 256 characters" }, "Glyphs");
  const editSetToggle = element("input", { type: "checkbox" });
  editSetToggle.addEventListener("change", () => {
    state.editSet = editSetToggle.checked;
    if (state.editSet) setPicker(true);
    chosen();
  });
  const chosenGlyph = element("canvas", { width: 9, height: 16, class: "ed-glyph ed-current" });
  setBar.append(setSelect, slots, pickerButton,
    element("label", { class: "ed-check", title: "Click an F-key, then a glyph in the picker, to put it on that key" }, editSetToggle, "Edit the set"),
    element("span", { class: "ed-chosen", title: "The character the Character, Line, Box and Fill tools draw" }, "Drawing", chosenGlyph));

  const picker = element("canvas", { class: "ed-picker", width: 16 * kCellW, height: 16 * 16, hidden: true,
    "aria-label": "All 256 characters: click one to draw with it" });
  pickerButton.addEventListener("click", () => setPicker(picker.hidden));
  function setPicker(open) {
    picker.hidden = !open;
    pickerButton.setAttribute("aria-expanded", String(open));
    drawPicker();
  }

  const canvas = element("canvas", { class: "ed-screen", width: kWidthPx, height: kHeightPx, tabindex: "0",
    "aria-label": `The ${depth === 25 ? "start" : "end"} screen, 80 by ${depth}: arrows move the cursor, letters type, ` +
      "F1 to F10 the set's characters, Alt+1 to Alt+0 pick a set" });
  const marks = element("canvas", { class: "ed-marks", width: kWidthPx, height: kHeightPx, "aria-hidden": "true" });
  // The phone's keyboard: a text box that takes the typing when the Type tool
  // is tapped (the canvas takes the keys otherwise).
  const softKeys = element("textarea", { class: "ed-softkeys", "aria-label": "Typing", autocapitalize: "off", autocomplete: "off",
    spellcheck: false });
  const stage = element("div", { class: "ed-stage" }, element("div", { class: "ed-frame" }, canvas, marks), softKeys);
  const status = element("p", { class: "ed-status", role: "status" });
  const figures = element("p", { class: "ed-figures", "aria-live": "polite" });
  const legend = form ? element("p", { class: "ed-legend" },
    "Over the screen: the form as the program draws it (its two fields and the prompt on row 25). " +
    "Rows 16, 19 and 23 to 25 stay blank on black (framed); rows 15 and 18 carry the labels “Sound Device” and " +
    "“Computer Speed” (shown dim where missing).") : "";
  const windowBar = element("div", { class: "ed-window", hidden: true });
  const notesList = element("ul", { class: "ed-notes" });
  const problemList = element("ul", { class: "ed-problems" });
  // The screen under the tools and the undo and file buttons, the colours
  // and characters under it (on a phone too, the screen comes early).
  root.append(toolBar, actBar, windowBar, stage, status, figures, colourBar, setBar, picker, legend, problemList, notesList);
  host.append(root);

  const g = canvas.getContext("2d", { alpha: false });
  const mg = marks.getContext("2d");
  const image = g.createImageData(kWidthPx, kHeightPx);
  const pixels = new Uint32Array(image.data.buffer);
  let font = null;

  // ---- notes (kept until the next file) and problems (live) ----
  function note(text, actions = []) {
    const item = element("li", {}, text);
    for (const [label, act] of actions) {
      const b = element("button", { type: "button" }, label);
      b.addEventListener("click", () => { item.remove(); act(); });
      item.append(" ", b);
    }
    notesList.append(item);
    return item;
  }

  // ---- drawing the screen ----
  let view = new Uint8Array(depth * kRowBytes); // what the canvas should show
  let drawn = null; // what it shows, or null when it must be drawn whole
  let drawnBlink = -1, drawnCursor = -1, viewDirty = true, marksDirty = true, figuresDue = false;
  let preview = null; // cells shown in place of the screen (a tool's drag, a window of a file)
  let floating = null; // a block being moved: {block, col, row}
  let frame = 0, pendingInputs = [];

  function formShown() {
    return form && state.showForm && !preview?.window;
  }

  function compose() {
    view.set(preview ? preview.bytes : screen);
    if (floating) ops.pasteBlock(view, depth, floating.block, floating.col, floating.row);
    if (!formShown()) return;
    for (const l of kLabels) {
      const row = l.row - 1;
      let text = "";
      for (let c = 0; c < kCols; c++) text += String.fromCharCode(view[row * kRowBytes + c * 2]);
      if (text.includes(l.text)) continue;
      for (let k = 0; k < l.text.length; k++)
        if (ops.showsNothing(view, l.col - 1 + k, row)) ops.setCell(view, depth, l.col - 1 + k, row, l.text.charCodeAt(k), 0x08);
    }
    for (const f of kFormCells)
      for (let k = 0; k < f.width; k++)
        ops.setCell(view, depth, f.col - 1 + k, f.row - 1, k < f.text.length ? f.text.charCodeAt(k) : 0x20, f.attr);
  }

  function drawCell(col, row, blinkOff, cursorOn) {
    const at = row * kRowBytes + col * 2;
    const ch = view[at], a = view[at + 1];
    const bg = (a >> 4) & 7;
    const fgc = font.colours[(a & 0x80) && blinkOff ? bg : a & 15], bgc = font.colours[bg];
    const glyphs = depth === 25 ? font.glyphs16 : font.glyphs8;
    let p = row * cellH * kWidthPx + col * kCellW;
    for (let line = 0; line < cellH; line++, p += kWidthPx) {
      const bits = rowDots(glyphs, cellH, ch, line);
      for (let x = 0; x < kCellW; x++) pixels[p + x] = bits >> (8 - x) & 1 ? fgc : bgc;
    }
    if (cursorOn && formShown() && row === kFormCursor.row - 1 && col === kFormCursor.col - 1) {
      const c = font.colours[a & 15];
      for (let line = kFormCursor.top; line <= Math.min(kFormCursor.bottom, cellH - 1); line++)
        pixels.fill(c, row * cellH * kWidthPx + line * kWidthPx + col * kCellW, row * cellH * kWidthPx + line * kWidthPx + col * kCellW + kCellW);
    }
  }

  // The cells that changed since the canvas was drawn, drawn, and the
  // rectangle they cover put on the canvas. Whether anything on show moves
  // by itself (blinking cells, the form's cursor).
  function drawScreen(now) {
    const retrace = Math.floor((now * kRetraceHz) / 1000);
    const blinkOff = retrace % 32 >= 16, cursorOn = retrace % 16 < 8;
    const blinkTurned = drawnBlink !== Number(blinkOff), cursorTurned = drawnCursor !== Number(cursorOn);
    if (viewDirty) compose();
    viewDirty = false;
    let x0 = kCols, x1 = -1, y0 = depth, y1 = -1, moving = false;
    const formCursor = formShown();
    for (let row = 0; row < depth; row++)
      for (let col = 0; col < kCols; col++) {
        const at = row * kRowBytes + col * 2;
        const blinks = (view[at + 1] & 0x80) !== 0;
        const isCursor = formCursor && row === kFormCursor.row - 1 && col === kFormCursor.col - 1;
        moving ||= blinks || isCursor;
        if (drawn && drawn[at] === view[at] && drawn[at + 1] === view[at + 1] && !(blinks && blinkTurned) && !(isCursor && cursorTurned))
          continue;
        drawCell(col, row, blinkOff, cursorOn);
        x0 = Math.min(x0, col), x1 = Math.max(x1, col), y0 = Math.min(y0, row), y1 = Math.max(y1, row);
      }
    if (x1 >= 0) g.putImageData(image, 0, 0, x0 * kCellW, y0 * cellH, (x1 - x0 + 1) * kCellW, (y1 - y0 + 1) * cellH);
    if (!drawn) drawn = new Uint8Array(view.length);
    drawn.set(view);
    drawnBlink = Number(blinkOff);
    drawnCursor = Number(cursorOn);
    return moving;
  }

  // The marks over the screen: the form's blank rows, cells that break a
  // rule (the kit's problems, or something on a blank row), the selection
  // and the editor's cursor.
  function drawMarks() {
    mg.clearRect(0, 0, kWidthPx, kHeightPx);
    const cellRect = (col, row, cols = 1, rows = 1) => [col * kCellW, row * cellH, cols * kCellW, rows * cellH];
    if (formShown()) {
      mg.save();
      mg.setLineDash([6, 4]);
      mg.lineWidth = 2;
      mg.strokeStyle = "rgba(85, 255, 255, 0.85)";
      for (const [from, to] of [[16, 16], [19, 19], [23, 25]]) {
        const [x, y, w, h] = cellRect(0, from - 1, kCols, to - from + 1);
        mg.strokeRect(x + 1, y + 1, w - 2, h - 2);
      }
      mg.restore();
    }
    mg.lineWidth = 2;
    mg.strokeStyle = "#f33";
    if (form)
      for (const r of kBlankRows)
        for (let c = 0; c < kCols; c++)
          if (!ops.showsNothing(screen, c, r - 1)) mg.strokeRect(...cellRect(c, r - 1).map((v, i) => (i < 2 ? v + 1 : v - 2)));
    for (const p of problemMarks) {
      if (p.row < 1 || p.row > depth) continue;
      if (p.col >= 1 && p.col <= kCols) {
        mg.strokeRect(...cellRect(p.col - 1, p.row - 1).map((v, i) => (i < 2 ? v + 1 : v - 2)));
      } else {
        mg.fillStyle = "rgba(255, 40, 40, 0.3)";
        mg.fillRect(...cellRect(0, p.row - 1, kCols, 1));
      }
    }
    const sel = floating ? { col: floating.col, row: floating.row, cols: floating.block.cols, rows: floating.block.rows } : state.selection;
    if (sel) {
      const [x, y, w, h] = cellRect(sel.col, sel.row, sel.cols, sel.rows);
      mg.lineWidth = 2;
      mg.setLineDash([5, 5]);
      mg.strokeStyle = "#fff";
      mg.strokeRect(x + 1, y + 1, w - 2, h - 2);
      mg.lineDashOffset = 5;
      mg.strokeStyle = "#000";
      mg.strokeRect(x + 1, y + 1, w - 2, h - 2);
      mg.setLineDash([]);
      mg.lineDashOffset = 0;
    }
    const [x, y, w, h] = cellRect(state.cursor.col, state.cursor.row);
    mg.lineWidth = 2;
    mg.strokeStyle = document.activeElement === canvas || document.activeElement === softKeys ? "#ff5" : "rgba(255, 255, 85, 0.45)";
    mg.strokeRect(x + 1, y + 1, w - 2, h - 2);
  }

  function tick(now) {
    frame = 0;
    // The figures after this frame: a stroke's size shows as it is drawn.
    if (figuresDue) refreshFigures();
    figuresDue = false;
    if (!font) return;
    const began = performance.now();
    const moving = drawScreen(now);
    if (marksDirty) drawMarks();
    marksDirty = false;
    if (pendingInputs.length) {
      const end = performance.now();
      for (const input of pendingInputs) latency?.push({ kind: input.kind, ms: end - input.t, drawMs: end - began });
      pendingInputs = [];
    }
    if (moving) frame = requestAnimationFrame(tick);
  }

  // Something to show: the screen's cells (content), or only the marks.
  function invalidate(content = false, input = null) {
    if (content) viewDirty = figuresDue = true;
    marksDirty = true;
    if (input && latency) pendingInputs.push(input);
    if (!frame) frame = requestAnimationFrame(tick);
  }

  // ---- the figures: size, rows, problems (after the frame) ----
  let figuresTimer = 0;
  let problemMarks = [];
  function refreshFigures() {
    if (figuresTimer) return;
    figuresTimer = setTimeout(() => {
      figuresTimer = 0;
      const cells = { depth, bytes: screen.slice() };
      if (options.sizeOf) {
        try {
          const s = options.sizeOf(cells);
          const over = s.bytes > s.limit || s.rows > s.rowsLimit;
          figures.textContent = `Crunched: ${s.bytes} of ${s.limit} bytes` +
            (s.bytes > s.limit ? ` (${s.bytes - s.limit} too many)` : "") + ` · rows: ${s.rows} of ${s.rowsLimit}` +
            (s.rows > s.rowsLimit ? ` (${s.rows - s.rowsLimit} too many)` : "");
          figures.classList.toggle("ed-over", over);
        } catch (err) {
          figures.textContent = `The crunched size is not known: ${err.message}`;
        }
      }
      if (options.problems) {
        let found = [];
        try {
          found = options.problems(cells) || [];
        } catch (err) {
          found = [{ row: 0, col: 0, text: `The screen's checks failed: ${err.message}` }];
        }
        problemMarks = found;
        problemList.replaceChildren(...found.map((p) => element("li", {}, p.text)));
        invalidate();
      }
    }, 0);
  }

  // ---- the status line and the chosen things ----
  function showStatus() {
    const at = (state.cursor.row * kCols + state.cursor.col) * 2;
    const ch = screen[at], a = screen[at + 1];
    const colours = `${kColourNames[a & 15]} on ${kColourNames[(a >> 4) & 7]}${a & 0x80 ? ", blinking" : ""}`;
    status.textContent = `Row ${state.cursor.row + 1}, column ${state.cursor.col + 1}: ${kCp437[ch] === "\0" ? " " : kCp437[ch]} ` +
      `(${ch}) ${colours}` + (state.selection ? ` · block ${state.selection.cols} × ${state.selection.rows}` : "");
  }

  function drawGlyph(c, ch, fg, bg) {
    if (!font) return;
    const cg = c.getContext("2d");
    const img = cg.createImageData(9, 16);
    const px = new Uint32Array(img.data.buffer);
    for (let line = 0; line < 16; line++) {
      const bits = rowDots(font.glyphs16, 16, ch, line);
      for (let x = 0; x < 9; x++) px[line * 9 + x] = bits >> (8 - x) & 1 ? font.colours[fg] : font.colours[bg];
    }
    cg.putImageData(img, 0, 0);
  }

  function drawPicker() {
    if (picker.hidden || !font) return;
    const pg = picker.getContext("2d");
    const img = pg.createImageData(16 * kCellW, 256);
    const px = new Uint32Array(img.data.buffer);
    for (let ch = 0; ch < 256; ch++) {
      const cx = (ch % 16) * kCellW, cy = (ch >> 4) * 16;
      const selected = ch === state.ch, unkept = kUnkept.has(ch);
      const fg = font.colours[unkept ? 8 : selected ? 0 : 7], bg = font.colours[selected ? 14 : 0];
      for (let line = 0; line < 16; line++) {
        const bits = rowDots(font.glyphs16, 16, ch, line);
        for (let x = 0; x < kCellW; x++) px[(cy + line) * 16 * kCellW + cx + x] = bits >> (8 - x) & 1 ? fg : bg;
      }
    }
    pg.putImageData(img, 0, 0);
  }

  picker.addEventListener("click", (e) => {
    const r = picker.getBoundingClientRect();
    const ch = Math.min(15, Math.floor(((e.clientY - r.top) / r.height) * 16)) * 16 + Math.min(15, Math.floor(((e.clientX - r.left) / r.width) * 16));
    if (kUnkept.has(ch)) {
      status.textContent = `Character ${ch} cannot be kept in an .ans file (it is a line break, a carriage return, the end of the text or an escape).`;
      return;
    }
    state.ch = ch;
    if (state.editSet) {
      state.sets[state.set][state.setSlot] = ch;
      state.setSlot = (state.setSlot + 1) % 10;
      try {
        localStorage.setItem("loader-editor-sets", JSON.stringify(state.sets));
      } catch {
        // Kept for this page only.
      }
    }
    chosen();
  });
  picker.addEventListener("pointermove", (e) => {
    const r = picker.getBoundingClientRect();
    const ch = Math.min(15, Math.floor(((e.clientY - r.top) / r.height) * 16)) * 16 + Math.min(15, Math.floor(((e.clientX - r.left) / r.width) * 16));
    picker.title = `${ch} (0x${ch.toString(16).toUpperCase().padStart(2, "0")})${kUnkept.has(ch) ? ": an .ans file cannot hold it" : ""}`;
  });

  function chosen() {
    fgSwatches.forEach((s, k) => s.setAttribute("aria-pressed", String(k === state.fg)));
    bgSwatches.forEach((s, k) => s.setAttribute("aria-pressed", String(k === state.bg)));
    blinkToggle.checked = state.blink;
    setSelect.value = String(state.set);
    editSetToggle.checked = state.editSet;
    slotButtons.forEach(({ b, glyph }, k) => {
      const ch = state.sets[state.set][k];
      b.title = `F${k + 1}: character ${ch}`;
      b.classList.toggle("ed-armed", state.editSet && state.setSlot === k);
      drawGlyph(glyph, ch, 7, 0);
    });
    drawGlyph(chosenGlyph, state.ch, state.fg, state.bg);
    for (const [id, b] of toolButtons) b.setAttribute("aria-pressed", String(id === state.tool));
    canvas.dataset.tool = state.tool;
    brushSelect.value = state.brush;
    drawPicker();
    showStatus();
  }

  function chooseTool(id) {
    dropFloating();
    state.tool = id;
    chosen();
    invalidate();
  }

  function paintSwatches() {
    fgSwatches.forEach((s, k) => { s.style.background = font.css[k]; });
    bgSwatches.forEach((s, k) => { s.style.background = font.css[k]; });
  }

  // ---- changes, undo and redo ----
  let opBefore = null; // the screen before the operation under way
  function begin() {
    if (!opBefore) opBefore = screen.slice();
  }
  // Ends the operation under way: kept for undo when it changed anything.
  function commit(input = null) {
    if (!opBefore) return;
    const before = opBefore;
    opBefore = null;
    if (before.every((v, k) => v === screen[k])) return;
    undoStack.push(before);
    if (undoStack.length > kUndoSteps) undoStack.shift();
    redoStack.length = 0;
    changed(input);
  }
  function changed(input = null) {
    invalidate(true, input);
    showStatus();
    buttonsState();
    options.onChange?.({ depth, bytes: screen.slice() });
  }
  function undo() {
    dropFloating();
    if (!undoStack.length) return;
    redoStack.push(screen);
    screen = undoStack.pop();
    changed();
  }
  function redo() {
    dropFloating();
    if (!redoStack.length) return;
    undoStack.push(screen);
    screen = redoStack.pop();
    changed();
  }
  function buttonsState() {
    undoButton.disabled = !undoStack.length;
    redoButton.disabled = !redoStack.length;
    copyButton.disabled = cutButton.disabled = !state.selection;
    pasteButton.disabled = !clipboard;
  }
  undoButton.addEventListener("click", undo);
  redoButton.addEventListener("click", redo);

  // ---- blocks ----
  function copy() {
    if (!state.selection) return;
    clipboard = ops.copyBlock(screen, state.selection);
    buttonsState();
  }
  function cut() {
    if (!state.selection) return;
    copy();
    begin();
    ops.clearRect(screen, depth, state.selection);
    commit();
  }
  function paste() {
    if (!clipboard) return;
    dropFloating();
    begin();
    ops.pasteBlock(screen, depth, clipboard, state.cursor.col, state.cursor.row);
    state.selection = ops.rectBetween(depth, state.cursor,
      { col: state.cursor.col + clipboard.cols - 1, row: state.cursor.row + clipboard.rows - 1 });
    commit();
    invalidate();
  }
  function dropFloating() {
    if (!floating) return;
    ops.pasteBlock(screen, depth, floating.block, floating.col, floating.row);
    state.selection = ops.rectBetween(depth, floating, { col: floating.col + floating.block.cols - 1, row: floating.row + floating.block.rows - 1 });
    floating = null;
    commit();
  }
  copyButton.addEventListener("click", copy);
  cutButton.addEventListener("click", cut);
  pasteButton.addEventListener("click", paste);

  // ---- keys ----
  function moveCursor(dc, dr, extend = false) {
    const from = { ...state.cursor };
    state.cursor.col = Math.max(0, Math.min(kCols - 1, state.cursor.col + dc));
    state.cursor.row = Math.max(0, Math.min(depth - 1, state.cursor.row + dr));
    if (extend) {
      const anchor = state.selection?.anchor ?? from;
      state.selection = { ...ops.rectBetween(depth, anchor, state.cursor), anchor };
    } else {
      state.selection = null;
    }
    showStatus();
    buttonsState();
    invalidate();
  }
  function put(ch, input) {
    begin();
    ops.setCell(screen, depth, state.cursor.col, state.cursor.row, ch, attr());
    state.cursor.col = Math.min(kCols - 1, state.cursor.col + 1);
    commit(input);
    invalidate();
  }
  function typeText(text, input) {
    for (const c of cp437FromText(text)) put(c, input);
  }

  function onKey(e) {
    const input = { kind: "key", t: e.timeStamp };
    const k = e.key;
    const ctrl = e.ctrlKey || e.metaKey;
    let done = true;
    if (e.altKey && !ctrl && /^Digit[0-9]$/.test(e.code)) {
      state.set = (Number(e.code.slice(5)) + 9) % 10;
      chosen();
    } else if (/^F([1-9]|10)$/.test(k) && !ctrl && !e.altKey) {
      put(state.sets[state.set][Number(k.slice(1)) - 1], input);
    } else if (ctrl && !e.altKey && (k === "z" || k === "Z")) {
      if (e.shiftKey) redo();
      else undo();
    } else if (ctrl && !e.altKey && (k === "y" || k === "Y")) {
      redo();
    } else if (ctrl && !e.altKey && (k === "c" || k === "C")) {
      copy();
    } else if (ctrl && !e.altKey && (k === "x" || k === "X")) {
      cut();
    } else if (ctrl && !e.altKey && (k === "v" || k === "V")) {
      paste();
    } else if (ctrl && !e.altKey && (k === "a" || k === "A")) {
      state.cursor = { col: 0, row: 0 };
      state.selection = { col: 0, row: 0, cols: kCols, rows: depth };
      buttonsState();
      showStatus();
      invalidate();
    } else if (ctrl && !e.altKey && k === "ArrowRight") {
      state.fg = (state.fg + 1) % 16;
      chosen();
    } else if (ctrl && !e.altKey && k === "ArrowLeft") {
      state.fg = (state.fg + 15) % 16;
      chosen();
    } else if (ctrl && !e.altKey && k === "ArrowUp") {
      state.bg = (state.bg + 1) % 8;
      chosen();
    } else if (ctrl && !e.altKey && k === "ArrowDown") {
      state.bg = (state.bg + 7) % 8;
      chosen();
    } else if (k === "ArrowLeft") moveCursor(-1, 0, e.shiftKey);
    else if (k === "ArrowRight") moveCursor(1, 0, e.shiftKey);
    else if (k === "ArrowUp") moveCursor(0, -1, e.shiftKey);
    else if (k === "ArrowDown") moveCursor(0, 1, e.shiftKey);
    else if (k === "Home") moveCursor(-kCols, 0, e.shiftKey);
    else if (k === "End") moveCursor(kCols, 0, e.shiftKey);
    else if (k === "PageUp") moveCursor(0, -depth, e.shiftKey);
    else if (k === "PageDown") moveCursor(0, depth, e.shiftKey);
    else if (k === "Enter") moveCursor(-kCols, 1);
    else if (k === "Escape") {
      dropFloating();
      state.selection = null;
      buttonsState();
      invalidate();
    } else if (k === "Backspace") {
      begin();
      moveCursor(-1, 0);
      ops.setCell(screen, depth, state.cursor.col, state.cursor.row, ops.kBlank, ops.kBlankAttr);
      commit(input);
    } else if (k === "Delete") {
      begin();
      if (state.selection) ops.clearRect(screen, depth, state.selection);
      else ops.setCell(screen, depth, state.cursor.col, state.cursor.row, ops.kBlank, ops.kBlankAttr);
      commit(input);
    } else if ([...k].length === 1 && (!ctrl || e.altKey) && !(e.altKey && !ctrl)) {
      // A character (with Ctrl and Alt together: AltGr's).
      typeText(k, input);
    } else {
      done = false;
    }
    if (done) e.preventDefault();
  }
  // The screen takes every key; the editor's buttons, its block and undo
  // keys too (the focus stays on a button after a click).
  root.addEventListener("keydown", (e) => {
    if (e.target === canvas || e.target === softKeys) {
      if (e.key !== "Unidentified" && e.key !== "Process") onKey(e);
    } else if (e.target instanceof HTMLButtonElement && (e.ctrlKey || e.metaKey) && !e.altKey && /^[zycxv]$/i.test(e.key)) {
      onKey(e);
    }
  });
  // What a phone's keyboard types arrives as text.
  softKeys.addEventListener("input", (e) => {
    if (softKeys.value) typeText(softKeys.value, { kind: "key", t: e.timeStamp });
    softKeys.value = "";
  });
  for (const target of [canvas, softKeys]) {
    target.addEventListener("focus", () => invalidate());
    target.addEventListener("blur", () => invalidate());
  }

  // ---- the mouse and fingers ----
  const pointers = new Map(); // down pointers: id -> {x, y}
  let drag = null; // the operation of the pointer that draws
  function pointAt(e) {
    const r = canvas.getBoundingClientRect();
    const fx = ((e.clientX - r.left) / r.width) * kCols, fy = ((e.clientY - r.top) / r.height) * depth;
    const clamp = (v, hi) => Math.max(0, Math.min(hi, Math.floor(v)));
    return { col: clamp(fx, kCols - 1), row: clamp(fy, depth - 1), x: clamp(fx, kCols - 1), y: clamp(fy * 2, depth * 2 - 1) };
  }
  function brushFor(e, half) {
    const right = e.button === 2 || (e.buttons & 2) !== 0;
    return half ? { half: true, colour: right ? state.bg : state.fg } : { ch: state.ch, attr: right ? ops.kBlankAttr : attr(),
      ...(right ? { ch: ops.kBlank } : {}) };
  }
  const inRect = (r, p) => r && p.col >= r.col && p.col < r.col + r.cols && p.row >= r.row && p.row < r.row + r.rows;

  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("pointerdown", (e) => {
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pointers.size > 1) {
      // Two fingers: the screen pans (when it is larger than its box), and
      // what the first finger drew goes.
      if (drag) {
        if (opBefore) screen = opBefore, opBefore = null;
        preview = floating = null;
        drag = null;
        invalidate(true);
      }
      return;
    }
    if (e.pointerType === "touch" && state.tool === "type") softKeys.focus({ preventScroll: true });
    else canvas.focus({ preventScroll: true });
    canvas.setPointerCapture?.(e.pointerId);
    const p = pointAt(e);
    const half = state.tool === "blocks" || (state.tool !== "char" && state.brush === "half");
    const brush = brushFor(e, half);
    drag = { id: e.pointerId, start: p, last: p, brush, half };
    if (e.altKey && state.tool !== "select") {
      // Alt+click takes the cell's character and colours.
      const at = (p.row * kCols + p.col) * 2;
      state.ch = screen[at];
      state.fg = screen[at + 1] & 15, state.bg = (screen[at + 1] >> 4) & 7, state.blink = (screen[at + 1] & 0x80) !== 0;
      drag = null;
      chosen();
      return;
    }
    switch (state.tool) {
      case "type":
        state.cursor = { col: p.col, row: p.row };
        state.selection = null;
        drag = null;
        buttonsState();
        showStatus();
        invalidate();
        break;
      case "blocks":
      case "char":
        begin();
        ops.paint(screen, depth, brush, [half ? [p.x, p.y] : [p.col, p.row]]);
        invalidate(true, { kind: "stroke", t: e.timeStamp });
        break;
      case "line":
      case "rect":
      case "filled":
        begin();
        dragPreview(p, e.timeStamp);
        break;
      case "fill":
        begin();
        ops.fill(screen, depth, brush, half ? p.x : p.col, half ? p.y : p.row);
        drag = null;
        commit({ kind: "stroke", t: e.timeStamp });
        break;
      case "select":
        if (floating && inRect({ col: floating.col, row: floating.row, cols: floating.block.cols, rows: floating.block.rows }, p)) {
          drag.moving = { col: floating.col, row: floating.row };
        } else if (inRect(state.selection, p)) {
          begin();
          floating = { block: ops.copyBlock(screen, state.selection), col: state.selection.col, row: state.selection.row };
          if (!e.altKey) ops.clearRect(screen, depth, state.selection);
          drag.moving = { col: floating.col, row: floating.row };
          state.selection = null;
          invalidate(true);
        } else {
          dropFloating();
          state.selection = { ...ops.rectBetween(depth, p, p), anchor: p };
          state.cursor = { col: p.col, row: p.row };
          buttonsState();
          invalidate();
        }
        break;
      default:
        break;
    }
  });
  function dragPreview(p, t) {
    const from = drag.half ? [drag.start.x, drag.start.y] : [drag.start.col, drag.start.row];
    const to = drag.half ? [p.x, p.y] : [p.col, p.row];
    const bytes = opBefore.slice();
    const points = state.tool === "line" ? ops.linePoints(...from, ...to) : ops.rectPoints(...from, ...to, state.tool === "filled");
    ops.paint(bytes, depth, drag.brush, points);
    preview = { bytes };
    invalidate(true, { kind: "stroke", t });
  }
  canvas.addEventListener("pointermove", (e) => {
    const prev = pointers.get(e.pointerId);
    if (!prev) return;
    if (pointers.size > 1) {
      // Each finger moves the screen its share.
      stage.scrollLeft -= (e.clientX - prev.x) / pointers.size;
      stage.scrollTop -= (e.clientY - prev.y) / pointers.size;
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      return;
    }
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (!drag || drag.id !== e.pointerId) return;
    const events = e.getCoalescedEvents?.() ?? [];
    for (const ev of events.length ? events : [e]) {
      const p = pointAt(ev);
      switch (state.tool) {
        case "blocks":
        case "char": {
          const points = drag.half ? ops.linePoints(drag.last.x, drag.last.y, p.x, p.y) : ops.linePoints(drag.last.col, drag.last.row, p.col, p.row);
          if (ops.paint(screen, depth, drag.brush, points)) invalidate(true, { kind: "stroke", t: e.timeStamp });
          break;
        }
        case "line":
        case "rect":
        case "filled":
          if (p.x !== drag.last.x || p.y !== drag.last.y || p.col !== drag.last.col || p.row !== drag.last.row) dragPreview(p, e.timeStamp);
          break;
        case "select":
          if (drag.moving) {
            floating.col = drag.moving.col + p.col - drag.start.col;
            floating.row = drag.moving.row + p.row - drag.start.row;
            invalidate(true, { kind: "stroke", t: e.timeStamp });
          } else {
            state.selection = { ...ops.rectBetween(depth, drag.start, p), anchor: drag.start };
            state.cursor = { col: p.col, row: p.row };
            buttonsState();
            showStatus();
            invalidate();
          }
          break;
        default:
          break;
      }
      drag.last = p;
    }
  });
  function pointerEnd(e) {
    pointers.delete(e.pointerId);
    if (!drag || drag.id !== e.pointerId) return;
    const cancelled = e.type === "pointercancel";
    if (cancelled && opBefore) {
      screen = opBefore;
      opBefore = null;
      preview = null;
      if (floating) floating = null;
      drag = null;
      invalidate(true);
      return;
    }
    if (preview) {
      screen = preview.bytes;
      preview = null;
    }
    if (drag.moving) dropFloating();
    drag = null;
    commit();
    invalidate(true);
  }
  canvas.addEventListener("pointerup", pointerEnd);
  canvas.addEventListener("pointercancel", pointerEnd);

  // ---- files ----
  openButton.addEventListener("click", () => fileInput.click());
  fileInput.addEventListener("change", () => {
    const file = fileInput.files[0];
    fileInput.value = "";
    if (file) openFile(file);
  });
  canvas.addEventListener("dragover", (e) => {
    if ([...e.dataTransfer.types].includes("Files")) e.preventDefault();
  });
  canvas.addEventListener("drop", (e) => {
    const file = e.dataTransfer.files[0];
    if (!file) return;
    e.preventDefault();
    openFile(file);
  });

  async function openFile(file) {
    let data;
    try {
      data = new Uint8Array(await file.arrayBuffer());
    } catch (err) {
      notesList.replaceChildren();
      note(`${file.name}: cannot be read (${err.message})`);
      return;
    }
    openBytes(file.name, data);
  }

  // Opens a file's bytes: as the screen tool reads it; a drawing that fits
  // only with its full rows ending at their line breaks, that way (as the
  // editor that drew it showed it); one longer than the screen, a window of
  // its rows chosen first.
  function openBytes(fileName, data) {
    notesList.replaceChildren();
    closeWindow();
    let read;
    try {
      read = readAns(data, { depth });
    } catch (err) {
      if (!(err instanceof AnsError)) throw err;
      if (err.rows) {
        try {
          read = readAns(data, { depth, fullRowsEndAtBreak: true });
        } catch {
          chooseWindow(fileName, data, err.rows);
          return;
        }
      } else {
        note(`${fileName}: ${err.message}`);
        return;
      }
    }
    take(fileName, read);
    // The screen tool writes a full row's line break itself, before a blank
    // row: a file it wrote (the kit's, this editor's) means what it reads.
    const rows = read.wrappedBreaks;
    const end = data.indexOf(0x1a);
    const text = end < 0 ? data : data.subarray(0, end);
    const ownWriting = () => {
      const again = writeAns(read.cells);
      return again.length === text.length && again.every((v, k) => v === text[k]);
    };
    if (rows.length && !read.notes.some((n) => n.startsWith("read with each full row")) && !ownWriting())
      note(`${rows.length === 1 ? "Row" : "Rows"} ${rows.map((r) => r + 1).join(", ")} ${rows.length === 1 ? "fills" : "fill"} ` +
        "all 80 columns and a line break follows, so the rows below sit one lower than in an editor that ends a full row at " +
        "its break; shown as the program shows them.", [["Read them as such an editor shows them", () => {
        try {
          take(fileName, readAns(data, { depth, fullRowsEndAtBreak: true }));
        } catch (err) {
          note(`${fileName}: ${err.message}`);
        }
      }]]);
  }

  function take(fileName, read) {
    begin();
    screen = read.cells.bytes.slice();
    sauce = read.sauce ? { title: read.sauce.title, author: read.sauce.author, group: read.sauce.group, comments: read.sauce.comments }
      : { title: "", author: "", group: "", comments: [] };
    state.selection = null;
    commit();
    const who = read.sauce ? [read.sauce.title && `“${read.sauce.title}”`, read.sauce.author && `by ${read.sauce.author}`,
      read.sauce.group && `of ${read.sauce.group}`, /^\d{8}$/.test(read.sauce.date) &&
      `${read.sauce.date.slice(0, 4)}-${read.sauce.date.slice(4, 6)}-${read.sauce.date.slice(6)}`].filter(Boolean).join(" ") : "";
    note(`Opened ${fileName}${who ? `: ${who}` : ""}.`);
    for (const n of read.notes) note(n[0].toUpperCase() + n.slice(1) + ".");
  }

  // A drawing longer than the screen: its rows from a chosen one, shown
  // while they are chosen.
  function chooseWindow(fileName, data, rows) {
    const last = rows - depth + 1;
    const first = element("input", { type: "range", min: "1", max: String(last), value: "1", "aria-label": "First row" });
    const number = element("input", { type: "number", min: "1", max: String(last), value: "1", "aria-label": "First row", class: "ed-first" });
    const label = element("span", {});
    const show = (v) => {
      const top = Math.max(1, Math.min(last, Math.round(Number(v)) || 1));
      first.value = number.value = String(top);
      label.textContent = ` to ${top + depth - 1}`;
      preview = { bytes: readAns(data, { depth, top: top - 1 }).cells.bytes, window: true };
      invalidate(true);
    };
    first.addEventListener("input", () => show(first.value));
    number.addEventListener("change", () => show(number.value));
    const openIt = element("button", { type: "button", "data-act": "open-window" }, "Open these rows");
    const cancel = element("button", { type: "button" }, "Cancel");
    openIt.addEventListener("click", () => {
      const top = Number(number.value) - 1;
      closeWindow();
      take(fileName, readAns(data, { depth, top }));
    });
    cancel.addEventListener("click", () => {
      closeWindow();
      note(`${fileName} was not opened: it has ${rows} rows and the screen ${depth}.`);
    });
    windowBar.replaceChildren(element("span", {}, `${fileName} has ${rows} rows; the screen shows ${depth}: rows `), number, label,
      first, openIt, cancel);
    windowBar.hidden = false;
    show(1);
  }
  function closeWindow() {
    if (!windowBar.hidden) {
      windowBar.hidden = true;
      windowBar.replaceChildren();
    }
    if (preview?.window) {
      preview = null;
      invalidate(true);
    }
  }

  const sauceTitle = element("input", { type: "text", maxlength: "35", "aria-label": "Title", placeholder: "Title" });
  const sauceAuthor = element("input", { type: "text", maxlength: "20", "aria-label": "Author", placeholder: "Author" });
  const sauceGroup = element("input", { type: "text", maxlength: "20", "aria-label": "Group", placeholder: "Group" });
  const sauceBox = element("details", { class: "ed-sauce" }, element("summary", {}, "SAUCE record (saved with the file)"),
    sauceTitle, sauceAuthor, sauceGroup);
  root.append(sauceBox);
  sauceBox.addEventListener("toggle", () => {
    sauceTitle.value = sauce.title, sauceAuthor.value = sauce.author, sauceGroup.value = sauce.group;
  });
  for (const [input, key] of [[sauceTitle, "title"], [sauceAuthor, "author"], [sauceGroup, "group"]])
    input.addEventListener("input", () => { sauce[key] = input.value; });

  // The file to save: the screen as the screen tool writes it, then its
  // SAUCE record; null (and a note) when a cell holds what .ans cannot keep.
  function fileBytes() {
    const cells = { depth, bytes: screen.slice() };
    const unkept = unkeptCells(cells);
    if (unkept.length) {
      const where = unkept.slice(0, 3).map((u) => `row ${u.row + 1}, column ${u.col + 1}`).join("; ");
      note(`Not saved: ${plural(unkept.length, "cell holds", "cells hold")} a character an .ans file cannot keep ` +
        `(10, 13, 26 or 27: a line break, a carriage return, the end of the text, an escape), at ${where}` +
        `${unkept.length > 3 ? " and more" : ""}; draw another character there.`);
      return null;
    }
    return writeAns(cells, { sauce });
  }
  saveButton.addEventListener("click", () => {
    const bytes = fileBytes();
    if (!bytes) return;
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = element("a", { href: url, download: name });
    root.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  });

  // ---- start ----
  const fontUrl = options.fontUrl ?? new URL("vga-font.bin", import.meta.url).href;
  let destroyed = false;
  const ready = loadFont(fontUrl).then((f) => {
    if (destroyed) return;
    font = f;
    paintSwatches();
    chosen();
    drawn = null;
    invalidate(true);
  }, (err) => {
    status.textContent = "";
    note(`The screen font (${fontUrl.split("/").pop()}) did not load: ${err.message}. The editor cannot draw without it; ` +
      "load the page again.");
    root.classList.add("ed-nofont");
  });
  buttonsState();
  chosen();
  if (!font) status.textContent = "Loading the screen font…";
  refreshFigures();

  return {
    ready,
    setCells(cells) {
      screen = checkedBytes(cells);
      undoStack.length = redoStack.length = 0;
      opBefore = null;
      preview = floating = null;
      state.selection = null;
      buttonsState();
      showStatus();
      refreshFigures();
      invalidate(true);
    },
    cells: () => ({ depth, bytes: screen.slice() }),
    // The .ans file Save gives (null when the screen cannot be kept in one),
    // and a file opened as if dropped on the screen.
    fileBytes,
    open: (fileName, bytes) => openBytes(fileName, bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes)),
    destroy() {
      destroyed = true;
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      clearTimeout(figuresTimer);
      font = null;
      root.remove();
    },
  };
}
