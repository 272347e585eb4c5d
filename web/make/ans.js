// .ans files for the screen editor: read as the screen tool reads them
// (assets/textscreen/screen_codec.cpp: code-page-437 bytes, SGR colours,
// cursor moves, CR, LF, lines wrapping after column 80, 0x1A ending the
// text) and written as it writes them, with a SAUCE record (title, author,
// group, date, size and font) read and written after the text. A table test
// (tests/web/editor_ans.test.mjs) holds both equal to the C++ side.
//
//   readAns(bytes, {depth, top, fullRowsEndAtBreak}) -> {cells, sauce, notes, wrappedBreaks}
//   writeAns(cells, {sauce}) -> bytes
//
// cells: {depth, bytes: Uint8Array(depth * 160)}, character then attribute,
// row by row, as the program's text buffer holds them.

export const kWidth = 80;
const kRowBytes = kWidth * 2;
const kBlankChar = 0x20, kBlankAttr = 0x07;
// Inputs larger than this are refused, as the screen tool refuses them.
export const kMaxInputBytes = 4 << 20;
// A drawing longer than the screen is read down to this row at most.
export const kMaxRows = 2000;

// ANSI colour numbers (30-37, 40-47) to PC colour numbers, and back.
const kAnsiToPc = [0, 4, 2, 6, 1, 5, 3, 7];
const kPcToAnsi = [0, 4, 2, 6, 1, 5, 3, 7];

// What each code of code page 437 shows (code 0 nothing, 0xFF the no-break
// space), as assets/fonts/cp437_unicode.h has it.
export const kCp437 =
  "\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" +
  " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂" +
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" +
  "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
const kCodeOf = new Map();
for (let k = 0x80; k < 0xff; k++) kCodeOf.set(kCp437.codePointAt(k), k);

// Text in code page 437, as .ans files hold it (and as the screen tool turns
// UTF-8 into it): printable ASCII as it is, each other character the code
// page shows from 0x80 on as its code, anything else as '?'.
export function cp437FromText(text) {
  const out = [];
  for (const ch of text) {
    const c = ch.codePointAt(0);
    out.push(c >= 0x20 && c < 0x7f ? c : (c >= 0x80 && kCodeOf.get(c)) || 0x3f);
  }
  return Uint8Array.from(out);
}

function textFromCp437(bytes) {
  let s = "";
  for (const b of bytes) s += b === 0 ? " " : kCp437[b];
  return s.replace(/[\s\u00a0]+$/, "");
}

// A reading that failed: message as the screen tool words it; rows, when the
// drawing runs past the screen's last row, is how many rows it has (read
// with {top} to take a window of them).
export class AnsError extends Error {
  constructor(message, rows = 0) {
    super(message);
    this.name = "AnsError";
    this.rows = rows;
  }
}

export function blankCells(depth) {
  const bytes = new Uint8Array(depth * kRowBytes);
  for (let i = 0; i < bytes.length; i += 2) {
    bytes[i] = kBlankChar;
    bytes[i + 1] = kBlankAttr;
  }
  return { depth, bytes };
}

// The cells an .ans text gives on a cleared screen of `depth` rows.
// dropBelow: text below the last row is counted, not an error.
// breakEndsFullRow: a line break right after a row's 80th cell ends that
// row (as editors that end a full row at its break show it), not the next.
// Gives {cells, wrappedBreaks (rows, from 0, that filled all 80 columns and
// were followed by a break that moved one row more), dropped, height (rows
// down to the last one written)}.
function parseCells(data, depth, { dropBelow = false, breakEndsFullRow = false } = {}) {
  let c = blankCells(depth).bytes;
  const toRow = (r) => Math.min(Math.max(r, 0), depth);
  let col = 0, row = 0, savedCol = 0, savedRow = 0;
  let fg = 7, bg = 0, bold = false, blink = false;
  let wrapped = -1; // the row that just filled its 80th column, until a cell or a move
  let pending = []; // such rows followed by a break, until text shows they moved it
  const wrappedBreaks = [];
  let dropped = 0, height = 0;
  let i = 0;
  const n = data.length;
  while (i < n) {
    const b = data[i];
    if (b === 0x1a) break; // end of text; a SAUCE record may follow
    if (b === 0x0d) {
      col = 0;
      i++;
      continue;
    }
    if (b === 0x0a) {
      const endsFullRow = wrapped >= 0 && breakEndsFullRow;
      if (wrapped >= 0) pending.push(wrapped);
      wrapped = -1;
      col = 0;
      if (!endsFullRow) row = toRow(row + 1);
      i++;
      continue;
    }
    if (b !== 0x1b) {
      wrapped = -1;
      wrappedBreaks.push(...pending);
      pending = [];
      if (row >= depth) {
        if (!dropBelow) throw new AnsError(`text runs past row ${depth} (byte ${i})`);
        dropped++;
        i++;
        continue;
      }
      const at = row * kRowBytes + col * 2;
      c[at] = b;
      c[at + 1] = (blink ? 0x80 : 0) | (bg << 4) | fg | (bold ? 8 : 0);
      height = Math.max(height, row + 1);
      if (++col === kWidth) {
        wrapped = row;
        col = 0;
        row = toRow(row + 1);
      }
      i++;
      continue;
    }
    // ESC [ parameters final
    const start = i;
    if (i + 1 >= n || data[i + 1] === 0x1a) throw new AnsError(`escape sequence cut short at byte ${start}`);
    if (data[i + 1] !== 0x5b) throw new AnsError(`unsupported escape sequence at byte ${start}`);
    i += 2;
    const params = [];
    let value = -1, privateMarker = false, final = 0;
    while (i < n && data[i] !== 0x1a) {
      const p = data[i++];
      if (p >= 0x30 && p <= 0x39) {
        value = Math.min((value < 0 ? 0 : value) * 10 + (p - 0x30), 9999);
      } else if (p === 0x3b) {
        params.push(value);
        value = -1;
      } else if (p === 0x3f || p === 0x3d || p === 0x3e || p === 0x3c) {
        privateMarker = true;
      } else if (p >= 0x40 && p <= 0x7e) {
        final = p;
        break;
      } else if (p < 0x20 || p > 0x3f) {
        throw new AnsError(`bad escape sequence at byte ${start}`);
      }
    }
    if (final === 0) throw new AnsError(`escape sequence cut short at byte ${start}`);
    params.push(value);
    if (privateMarker) continue; // terminal modes: nothing on the screen
    const f = String.fromCharCode(final);
    if (f !== "m") wrapped = -1; // colours between the 80th cell and the break change nothing
    if ("HfuJ".includes(f)) pending = [];
    const arg = (k, dflt) => (k < params.length && params[k] > 0 ? params[k] : dflt);
    switch (f) {
      case "m":
        for (const v of params) {
          if (v <= 0) {
            fg = 7, bg = 0, bold = blink = false;
          } else if (v === 1) {
            bold = true;
          } else if (v === 5) {
            blink = true;
          } else if (v === 22) {
            bold = false;
          } else if (v === 25) {
            blink = false;
          } else if (v >= 30 && v <= 37) {
            fg = kAnsiToPc[v - 30];
          } else if (v === 39) {
            fg = 7;
          } else if (v >= 40 && v <= 47) {
            bg = kAnsiToPc[v - 40];
          } else if (v === 49) {
            bg = 0;
          }
        }
        break;
      case "A": row = toRow(row - arg(0, 1)); break;
      case "B": row = toRow(row + arg(0, 1)); break;
      case "C": col = Math.min(kWidth - 1, col + arg(0, 1)); break;
      case "D": col = Math.max(0, col - arg(0, 1)); break;
      case "H":
      case "f":
        row = toRow(arg(0, 1) - 1);
        col = Math.min(kWidth, arg(1, 1)) - 1;
        break;
      case "s": savedCol = col, savedRow = row; break;
      case "u": col = savedCol, row = savedRow; break;
      case "J":
        if (arg(0, 0) === 2) {
          c = blankCells(depth).bytes;
          col = row = 0;
          height = 0;
        }
        break;
      default: break; // other controls change nothing on the screen
    }
  }
  return { cells: { depth, bytes: c }, wrappedBreaks, dropped, height };
}

// The SAUCE record at the end of a file (and its comment lines), or null.
export function readSauce(data) {
  const n = data.length;
  if (n < 128) return null;
  const at = n - 128;
  const ascii = (from, len) => String.fromCharCode(...data.subarray(at + from, at + from + len));
  if (ascii(0, 5) !== "SAUCE") return null;
  const text = (from, len) => textFromCp437(data.subarray(at + from, at + from + len));
  const u16 = (from) => data[at + from] | (data[at + from + 1] << 8);
  const flags = data[at + 105];
  const commentCount = data[at + 104];
  const comments = [];
  let recordStart = at;
  const block = at - 5 - commentCount * 64;
  if (commentCount > 0 && block >= 0 && String.fromCharCode(...data.subarray(block, block + 5)) === "COMNT") {
    for (let k = 0; k < commentCount; k++) comments.push(textFromCp437(data.subarray(block + 5 + k * 64, block + 69 + k * 64)));
    recordStart = block;
  }
  const font = data.subarray(at + 106, at + 128);
  const fontEnd = font.indexOf(0);
  return {
    version: ascii(5, 2),
    title: text(7, 35),
    author: text(42, 20),
    group: text(62, 20),
    date: ascii(82, 8).replace(/[\s\0]+$/, ""),
    fileSize: (data[at + 90] | (data[at + 91] << 8) | (data[at + 92] << 16) | (data[at + 93] << 24)) >>> 0,
    dataType: data[at + 94],
    fileType: data[at + 95],
    width: u16(96),
    lines: u16(98),
    iceColours: (flags & 1) !== 0,
    letterSpacing: [0, 8, 9, 0][(flags >> 1) & 3],
    flags,
    font: textFromCp437(fontEnd < 0 ? font : font.subarray(0, fontEnd)),
    comments,
    // Where the record (with its comments) begins, and whether the text
    // ends before it (0x1A): without that mark readers draw it as text.
    start: recordStart,
    endsText: data.subarray(0, recordStart).includes(0x1a),
  };
}

// Reads an .ans file into cells of `depth` rows. Without `top`, as the
// screen tool reads it: text below the last row is an AnsError whose rows
// say how long the drawing is. With `top` (rows from 0), a window of the
// drawing read whole: its rows top to top + depth - 1, the others left out.
// wrappedBreaks: the rows (from 0) that fill all 80 columns and are followed
// by a line break, which then moves one row more (DOS goes to the next row
// after column 80): the rows below sit lower than in an editor that ends a
// full row at its break. The screen tool writes such breaks before a blank
// row itself; a drawing that fits only the other way was drawn that way:
// fullRowsEndAtBreak reads it so. Notes: what the reading noticed, in words.
export function readAns(input, { depth = 25, top, fullRowsEndAtBreak = false } = {}) {
  const data = input instanceof Uint8Array ? input : new Uint8Array(input);
  if (data.length > kMaxInputBytes) throw new AnsError("larger than 4 MiB");
  const sauce = readSauce(data);
  const notes = [];
  const options = { breakEndsFullRow: fullRowsEndAtBreak };
  let read;
  if (top === undefined) {
    try {
      read = parseCells(data, depth, options);
    } catch (err) {
      if (err instanceof AnsError && err.message.startsWith("text runs past"))
        err.rows = Math.max(depth + 1, parseCells(data, kMaxRows, { ...options, dropBelow: true }).height);
      throw err;
    }
  } else {
    const whole = parseCells(data, kMaxRows, { ...options, dropBelow: true });
    const first = Math.max(0, Math.min(top, Math.max(0, whole.height - depth)));
    const bytes = whole.cells.bytes.slice(first * kRowBytes, (first + depth) * kRowBytes);
    read = { ...whole, cells: { depth, bytes } };
    const left = [];
    if (first > 0) left.push(first === 1 ? "row 1" : `rows 1 to ${first}`);
    if (whole.height > first + depth)
      left.push(whole.height === first + depth + 1 ? `row ${whole.height}` : `rows ${first + depth + 1} to ${whole.height}`);
    notes.push(`rows ${first + 1} to ${first + depth} of the drawing's ${whole.height}` +
      (left.length ? `; ${left.join(" and ")} left out` : ""));
    if (whole.dropped) notes.push(`text below row ${kMaxRows} left out`);
  }
  if (fullRowsEndAtBreak && parseCells(data, kMaxRows, { dropBelow: true }).wrappedBreaks.length)
    notes.push("read with each full row ending at the line break after it, as the editor that drew it shows it");
  if (sauce) {
    if (!sauce.endsText)
      notes.push("the SAUCE record has no end-of-text mark (0x1A) before it, so it is read as text of the screen");
    if (sauce.iceColours) {
      let blinking = 0;
      for (let k = 1; k < read.cells.bytes.length; k += 2) if (read.cells.bytes[k] & 0x80) blinking++;
      notes.push("the SAUCE record asks for iCE colours (the blink bit as a bright background); the program " +
        (blinking ? `blinks instead: ${blinking} ${blinking === 1 ? "cell blinks" : "cells blink"} over a dark background`
          : "blinks instead, and no cell here has the bit: it shows as drawn"));
    }
    if (sauce.dataType === 1 && sauce.width && sauce.width !== kWidth)
      notes.push(`drawn ${sauce.width} columns wide; here rows are 80 columns and longer lines go on in the next row`);
    if (sauce.font && !/^IBM (VGA|EGA)/.test(sauce.font))
      notes.push(`drawn for the font "${sauce.font}"; shown in the program's VGA font`);
  }
  return { cells: read.cells, sauce, notes, wrappedBreaks: read.wrappedBreaks };
}

const isDefault = (b, at) => b[at] === kBlankChar && b[at + 1] === kBlankAttr;

// The .ans text of the cells as the screen tool writes it: each row up to
// its last cell that is not a cleared screen's, colour changes only where
// they differ, CR LF after rows that stop short of 80.
function ansText(cells) {
  const b = cells.bytes;
  const out = [];
  const put = (s) => { for (let k = 0; k < s.length; k++) out.push(s.charCodeAt(k)); };
  let cur = kBlankAttr;
  let lastRow = -1;
  for (let row = 0; row < cells.depth; row++)
    for (let col = 0; col < kWidth; col++)
      if (!isDefault(b, row * kRowBytes + col * 2)) lastRow = row;
  put("\x1b[0m");
  for (let row = 0; row <= lastRow; row++) {
    const base0 = row * kRowBytes;
    let end = kWidth;
    while (end > 0 && isDefault(b, base0 + (end - 1) * 2)) end--;
    for (let col = 0; col < end; col++) {
      const a = b[base0 + col * 2 + 1];
      if (a !== cur) {
        const sgr = [];
        // Bold and blink can only be switched off by a reset.
        let base = cur;
        if ((cur & 0x08 && !(a & 0x08)) || (cur & 0x80 && !(a & 0x80))) {
          sgr.push(0);
          base = kBlankAttr;
        }
        if (a & 0x08 && !(base & 0x08)) sgr.push(1);
        if (a & 0x80 && !(base & 0x80)) sgr.push(5);
        if ((a & 7) !== (base & 7)) sgr.push(30 + kPcToAnsi[a & 7]);
        if ((a & 0x70) !== (base & 0x70)) sgr.push(40 + kPcToAnsi[(a >> 4) & 7]);
        put(`\x1b[${sgr.join(";")}m`);
        cur = a;
      }
      out.push(b[base0 + col * 2]);
    }
    if (end < kWidth) {
      if (cur !== kBlankAttr) put("\x1b[0m");
      cur = kBlankAttr;
      put("\r\n");
    }
  }
  if (cur !== kBlankAttr) put("\x1b[0m");
  return out;
}

function today() {
  const d = new Date();
  return `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, "0")}${String(d.getDate()).padStart(2, "0")}`;
}

// A SAUCE record (with its comment block first, when there are comments)
// for a text of `size` bytes of 80 x depth cells in the VGA font, nine-dot
// cells, blinking (not iCE) colours.
function sauceRecord(sauce, size, depth) {
  const field = (text, len) => {
    const f = new Uint8Array(len).fill(0x20);
    f.set(cp437FromText(text || "").subarray(0, len));
    return f;
  };
  const comments = (sauce.comments || []).slice(0, 255);
  const out = [];
  if (comments.length) {
    out.push(...field("COMNT", 5));
    for (const line of comments) out.push(...field(line, 64));
  }
  const r = new Uint8Array(128);
  r.set(field("SAUCE00", 7), 0);
  r.set(field(sauce.title, 35), 7);
  r.set(field(sauce.author, 20), 42);
  r.set(field(sauce.group, 20), 62);
  r.set(field(/^\d{8}$/.test(sauce.date || "") ? sauce.date : today(), 8), 82);
  r[90] = size & 255, r[91] = (size >> 8) & 255, r[92] = (size >> 16) & 255, r[93] = (size >>> 24) & 255;
  r[94] = 1; // character
  r[95] = 1; // ANSi
  r[96] = kWidth, r[97] = 0;
  r[98] = depth & 255, r[99] = depth >> 8;
  r[104] = comments.length;
  r[105] = 0x04 | 0x08; // nine-dot letter spacing, drawn for the monitor's tall pixels
  const font = depth === 50 ? "IBM VGA50" : "IBM VGA";
  for (let k = 0; k < font.length; k++) r[106 + k] = font.charCodeAt(k);
  out.push(...r);
  return out;
}

// The .ans file of the cells: the screen tool's text, then, when `sauce` is
// given ({title, author, group, date: "CCYYMMDD" (today when left out),
// comments: [lines]}), 0x1A and a SAUCE record. A cell holding 10, 13, 26 or
// 27 cannot be kept in an .ans file (unkeptCells names them).
export function writeAns(cells, { sauce = null } = {}) {
  const text = ansText(cells);
  if (!sauce) return Uint8Array.from(text);
  return Uint8Array.from([...text, 0x1a, ...sauceRecord(sauce, text.length, cells.depth)]);
}

// The cells (as {row, col}, from 0) whose character an .ans file cannot
// hold: a line break, a carriage return, the end-of-text mark or an escape.
export function unkeptCells(cells) {
  const found = [];
  for (let k = 0; k < cells.bytes.length; k += 2) {
    const ch = cells.bytes[k];
    if (ch === 10 || ch === 13 || ch === 26 || ch === 27)
      found.push({ row: Math.floor(k / kRowBytes), col: (k % kRowBytes) / 2 });
  }
  return found;
}
