// What the screen editor (editor.js) does to cells: half blocks, lines,
// rectangles, flood fill and blocks of cells. Plain functions over the cell
// bytes (character then attribute, 160 bytes a row, as the program's text
// buffer holds them), no drawing and no page.

export const kCols = 80;
const kRowBytes = kCols * 2;
export const kBlank = 0x20, kBlankAttr = 0x07;
export const kFull = 0xdb, kUpper = 0xdf, kLower = 0xdc;

// The two colours a cell shows in its upper and lower half, as half-block
// drawing sees it: a full block its foreground, an upper or lower half block
// its foreground there and its background in the other half, anything else
// its background (a letter drawn over goes).
export function halves(ch, attr) {
  const fg = attr & 15, bg = (attr >> 4) & 7;
  if (ch === kFull) return [fg, fg];
  if (ch === kUpper) return [fg, bg];
  if (ch === kLower) return [bg, fg];
  return [bg, bg];
}

// The cell that shows `top` over `bottom`. A background has only the eight
// dark colours (the attribute's top bit blinks), so of two bright colours
// the lower one is shown in its dark twin. Black over black is the cleared
// screen's blank, which crunches to nothing at a row's end.
export function halfCell(top, bottom) {
  if (top === bottom) return top === 0 ? [kBlank, kBlankAttr] : [kFull, top];
  if (bottom < 8) return [kUpper, (bottom << 4) | top];
  if (top < 8) return [kLower, (top << 4) | bottom];
  return [kUpper, ((bottom & 7) << 4) | top];
}

export function inside(depth, col, row) {
  return col >= 0 && col < kCols && row >= 0 && row < depth;
}

export function setCell(bytes, depth, col, row, ch, attr) {
  if (!inside(depth, col, row)) return false;
  const at = row * kRowBytes + col * 2;
  if (bytes[at] === ch && bytes[at + 1] === attr) return false;
  bytes[at] = ch;
  bytes[at + 1] = attr;
  return true;
}

// One half of a cell (y counts half rows: 2 a row) in a colour.
export function setHalf(bytes, depth, x, y, colour) {
  const row = y >> 1;
  if (!inside(depth, x, row)) return false;
  const at = row * kRowBytes + x * 2;
  const [top, bottom] = halves(bytes[at], bytes[at + 1]);
  const [ch, attr] = y & 1 ? halfCell(top, colour) : halfCell(colour, bottom);
  return setCell(bytes, depth, x, row, ch, attr);
}

export function halfColour(bytes, x, y) {
  const at = (y >> 1) * kRowBytes + x * 2;
  return halves(bytes[at], bytes[at + 1])[y & 1];
}

// The points of a straight line from one point to another, both ends in.
export function linePoints(x0, y0, x1, y1) {
  const points = [];
  const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  let err = dx + dy;
  for (;;) {
    points.push([x0, y0]);
    if (x0 === x1 && y0 === y1) return points;
    const e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// The points of a rectangle between two corners: its edge, or all of it.
export function rectPoints(x0, y0, x1, y1, filled) {
  const points = [];
  const [left, right] = x0 < x1 ? [x0, x1] : [x1, x0];
  const [top, bottom] = y0 < y1 ? [y0, y1] : [y1, y0];
  for (let y = top; y <= bottom; y++)
    for (let x = left; x <= right; x++)
      if (filled || y === top || y === bottom || x === left || x === right) points.push([x, y]);
  return points;
}

// A brush puts a point: half blocks in a colour (points in half rows), or a
// character in an attribute (points in cells).
export function paint(bytes, depth, brush, points) {
  let changed = false;
  for (const [x, y] of points)
    changed = (brush.half ? setHalf(bytes, depth, x, y, brush.colour) : setCell(bytes, depth, x, y, brush.ch, brush.attr)) || changed;
  return changed;
}

// Fills the area around a point that looks as the point does, four ways
// connected: with half blocks, the half rows of one colour; with a character,
// the cells of the same character and attribute.
export function fill(bytes, depth, brush, x, y) {
  const width = kCols, height = brush.half ? depth * 2 : depth;
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const key = brush.half ? (px, py) => halfColour(bytes, px, py)
    : (px, py) => bytes[py * kRowBytes + px * 2] << 8 | bytes[py * kRowBytes + px * 2 + 1];
  const from = key(x, y);
  const seen = new Uint8Array(width * height);
  const points = [];
  const stack = [[x, y]];
  while (stack.length) {
    const [px, py] = stack.pop();
    if (px < 0 || py < 0 || px >= width || py >= height || seen[py * width + px] || key(px, py) !== from) continue;
    seen[py * width + px] = 1;
    points.push([px, py]);
    stack.push([px + 1, py], [px - 1, py], [px, py + 1], [px, py - 1]);
  }
  return paint(bytes, depth, brush, points);
}

// A block of cells: {cols, rows, bytes} cut from a rectangle of the screen.
export function copyBlock(bytes, rect) {
  const block = { cols: rect.cols, rows: rect.rows, bytes: new Uint8Array(rect.cols * rect.rows * 2) };
  for (let r = 0; r < rect.rows; r++)
    block.bytes.set(bytes.subarray((rect.row + r) * kRowBytes + rect.col * 2, (rect.row + r) * kRowBytes + (rect.col + rect.cols) * 2),
      r * rect.cols * 2);
  return block;
}

// The block put with its top left at (col, row); what falls off the screen
// is left out.
export function pasteBlock(bytes, depth, block, col, row) {
  let changed = false;
  for (let r = 0; r < block.rows; r++)
    for (let c = 0; c < block.cols; c++) {
      const at = (r * block.cols + c) * 2;
      changed = setCell(bytes, depth, col + c, row + r, block.bytes[at], block.bytes[at + 1]) || changed;
    }
  return changed;
}

export function clearRect(bytes, depth, rect) {
  let changed = false;
  for (let r = 0; r < rect.rows; r++)
    for (let c = 0; c < rect.cols; c++) changed = setCell(bytes, depth, rect.col + c, rect.row + r, kBlank, kBlankAttr) || changed;
  return changed;
}

// The rectangle of cells between two corners, on the screen.
export function rectBetween(depth, a, b) {
  const col = Math.max(0, Math.min(a.col, b.col)), row = Math.max(0, Math.min(a.row, b.row));
  const col1 = Math.min(kCols - 1, Math.max(a.col, b.col)), row1 = Math.min(depth - 1, Math.max(a.row, b.row));
  return { col, row, cols: col1 - col + 1, rows: row1 - row + 1 };
}

// Whether a cell shows nothing: a blank (space, 0 or 255) on black, whatever
// its foreground, as the board kit counts a blank row.
export function showsNothing(bytes, col, row) {
  const ch = bytes[row * kRowBytes + col * 2];
  return (ch === 0x20 || ch === 0 || ch === 0xff) && (bytes[row * kRowBytes + col * 2 + 1] & 0x70) === 0;
}
