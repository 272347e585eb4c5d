// Stand-ins for what the make page gives the editor from the board kit (the
// crunched size and the screen checks), for the editor's own test page: the
// kit's crunch (assets/textscreen/screen_codec.cpp) and start-screen rules
// (tools/board/screens.cpp), written again in a few lines.

const isDefault = (b, at) => b[at] === 0x20 && b[at + 1] === 0x07;
const showsNothing = (b, at) => (b[at] === 0x20 || b[at] === 0 || b[at] === 0xff) && (b[at + 1] & 0x70) === 0;

function crunchedBytes(bytes, rows) {
  let n = 0, attr = 0;
  for (let row = 0; row < rows; row++) {
    let end = 80;
    while (end > 0 && isDefault(bytes, row * 160 + (end - 1) * 2)) end--;
    for (let col = 0; col < end;) {
      const at = row * 160 + col * 2, ch = bytes[at], a = bytes[at + 1];
      let run = 1;
      while (col + run < end && bytes[at + run * 2] === ch && bytes[at + run * 2 + 1] === a) run++;
      n += ((attr ^ a) & 0x0f ? 1 : 0) + ((attr ^ a) & 0x70 ? 1 : 0) + ((attr ^ a) & 0x80 ? 1 : 0);
      attr = a;
      n += ch === 0x20 && run >= 3 ? 2 : ch >= 32 && run <= 3 ? run : 3;
      col += run;
    }
    n++;
  }
  return n;
}

export function sizeOf(cells) {
  const start = cells.depth === 25;
  let rows = 0;
  for (let row = 0; row < cells.depth; row++)
    for (let col = 0; col < 80; col++) if (!showsNothing(cells.bytes, row * 160 + col * 2)) rows = row + 1;
  return { bytes: crunchedBytes(cells.bytes, start ? 23 : 50), limit: start ? 800 : 2901, rows, rowsLimit: start ? 22 : 50 };
}

export function problems(cells) {
  if (cells.depth !== 25) return [];
  const found = [];
  const firstDrawn = (row) => {
    for (let col = 0; col < 80; col++) if (!showsNothing(cells.bytes, (row - 1) * 160 + col * 2)) return col + 1;
    return 0;
  };
  for (const row of [16, 19]) {
    const col = firstDrawn(row);
    if (col) found.push({ row, col, text: `row ${row}, column ${col}: the form draws a field on this row; keep the whole row blank on black` });
  }
  for (const row of [23, 24, 25]) {
    const col = firstDrawn(row);
    if (col) found.push({ row, col, text: `row ${row}, column ${col}: the start screen ends at row 22; rows 23 to 25 stay blank` });
  }
  for (const [row, label] of [[15, "Sound Device"], [18, "Computer Speed"]]) {
    const text = String.fromCharCode(...cells.bytes.subarray((row - 1) * 160, row * 160).filter((_, k) => k % 2 === 0));
    if (!text.includes(label)) found.push({ row, col: 0, text: `row ${row}: must carry the label "${label}"` });
  }
  return found;
}
