// What the screen editor does to cells (web/make/screen-ops.js), on the
// cases a drawing meets at its edges: half blocks in colours a background
// cannot take, fills that must stop at another colour or character, blocks
// put partly off the screen. Needs node alone:
//   node --test tests/web/editor_ops.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const ops = await import(path.join(root, "web/make/screen-ops.js"));

function blank(depth) {
  const b = new Uint8Array(depth * 160);
  for (let k = 0; k < b.length; k += 2) b[k] = 0x20, b[k + 1] = 0x07;
  return b;
}
const cell = (b, col, row) => [b[row * 160 + col * 2], b[row * 160 + col * 2 + 1]];

test("two halves become the cell that shows them, the lower of two bright ones in its dark twin", () => {
  for (const [top, bottom, want, why] of [
    [0, 0, [0x20, 0x07], "black on black is the cleared screen's blank"],
    [9, 9, [0xdb, 0x09], "one colour is a full block"],
    [14, 1, [0xdf, 0x1e], "an upper half over a dark background"],
    [1, 14, [0xdc, 0x1e], "a lower half over a dark background"],
    [4, 2, [0xdf, 0x24], "two dark colours: the upper half"],
    [12, 10, [0xdf, 0x2c], "two bright colours: the lower one dark"],
  ]) {
    assert.deepEqual(ops.halfCell(top, bottom), want, why);
    if (!(top >= 8 && bottom >= 8)) assert.deepEqual(ops.halves(...want), [top, bottom], `${why}: read back`);
  }
  // A half painted over a letter: the letter goes, its background stays.
  const b = blank(25);
  ops.setCell(b, 25, 3, 3, 0x41, 0x4e);
  ops.setHalf(b, 25, 3, 7, 14);
  assert.deepEqual(cell(b, 3, 3), [0xdc, 0x4e]);
  // Outside the screen: nothing, and no fault.
  assert.equal(ops.setHalf(b, 25, 80, 0, 14), false);
  assert.equal(ops.setHalf(b, 25, 0, 50, 14), false);
});

test("a fill takes the area of one colour or one cell, four ways, and stops at the screen's edges", () => {
  for (const depth of [25, 50]) {
    const b = blank(depth);
    // A wall of half blocks across the screen that steps down a half row
    // at column 41: its two parts touch only at their corners, which a fill
    // does not pass.
    ops.paint(b, depth, { half: true, colour: 4 }, [...ops.linePoints(0, 10, 39, 10), ...ops.linePoints(40, 11, 79, 11)]);
    ops.fill(b, depth, { half: true, colour: 2 }, 5, 2);
    assert.deepEqual(ops.halves(...cell(b, 5, 0)), [2, 2], `80x${depth}: the top filled`);
    assert.deepEqual(ops.halves(...cell(b, 39, 5)), [4, 0], `80x${depth}: under the wall's corner, not filled`);
    assert.deepEqual(ops.halves(...cell(b, 40, 5)), [2, 4], `80x${depth}: over the wall's step, filled`);
    assert.deepEqual(ops.halves(...cell(b, 5, 6)), [0, 0], `80x${depth}: under the wall, not filled`);
    assert.deepEqual(ops.halves(...cell(b, 79, depth - 1)), [0, 0], `80x${depth}: the last cell, not filled`);
  }
  // With a character: the cells of the same character and colours only.
  const b = blank(25);
  ops.paint(b, 25, { ch: 0xb0, attr: 0x17 }, ops.rectPoints(0, 0, 9, 4, false));
  ops.setCell(b, 25, 5, 2, 0x41, 0x07);
  ops.fill(b, 25, { ch: 0xdb, attr: 0x0c }, 2, 2);
  assert.deepEqual([cell(b, 2, 2), cell(b, 5, 2), cell(b, 0, 2), cell(b, 12, 2)], [[0xdb, 0x0c], [0x41, 0x07], [0xb0, 0x17], [0x20, 0x07]]);
});

test("lines and rectangles take both ends in whichever way they are dragged", () => {
  assert.deepEqual(ops.linePoints(3, 1, 0, 0), [[3, 1], [2, 1], [1, 0], [0, 0]]);
  assert.deepEqual(ops.linePoints(2, 2, 2, 2), [[2, 2]]);
  assert.deepEqual(ops.rectPoints(2, 2, 0, 0, false).length, 8);
  assert.deepEqual(ops.rectPoints(2, 2, 0, 0, true).length, 9);
});

test("a block put partly off the screen keeps what falls on it", () => {
  const b = blank(50);
  ops.paint(b, 50, { ch: 0x31, attr: 0x1f }, ops.rectPoints(0, 0, 3, 2, true));
  const block = ops.copyBlock(b, ops.rectBetween(50, { col: 3, row: 2 }, { col: 0, row: 0 }));
  assert.deepEqual([block.cols, block.rows], [4, 3]);
  ops.pasteBlock(b, 50, block, 78, 48);
  assert.deepEqual([cell(b, 78, 48), cell(b, 79, 49)], [[0x31, 0x1f], [0x31, 0x1f]]);
  assert.deepEqual(ops.rectBetween(50, { col: -4, row: 60 }, { col: 90, row: 49 }), { col: 0, row: 49, cols: 80, rows: 1 });
  ops.clearRect(b, 50, { col: 0, row: 0, cols: 2, rows: 1 });
  assert.deepEqual([cell(b, 0, 0), cell(b, 2, 0)], [[0x20, 0x07], [0x31, 0x1f]]);
});

test("a blank row is one that shows nothing, as the board kit counts it", () => {
  const b = blank(25);
  for (const [ch, attr, nothing] of [[0x20, 0x07, true], [0x00, 0x0f, true], [0xff, 0x8e, true], [0x20, 0x10, false], [0x2e, 0x00, false]]) {
    ops.setCell(b, 25, 0, 0, ch, attr);
    assert.equal(ops.showsNothing(b, 0, 0), nothing, `${ch} in ${attr}`);
  }
});
