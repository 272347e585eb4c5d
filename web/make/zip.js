// .zip files, read and written in the browser: the entries stored or
// deflated (the browser's own CompressionStream and DecompressionStream do
// the deflating), with CRC-32s, as any unzip takes them. Zip64, encrypted
// entries and other methods are refused with a line that says so.
"use strict";

const kLocal = 0x04034b50, kCentral = 0x02014b50, kEnd = 0x06054b50;

let crcTable = null;
export function crc32(bytes) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

async function through(bytes, stream) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
  return new Uint8Array(await out.arrayBuffer());
}
const deflate = (bytes) => through(bytes, new CompressionStream("deflate-raw"));
const inflate = (bytes) => through(bytes, new DecompressionStream("deflate-raw"));

// The entries of a .zip: a Map of path to bytes (folders left out), in the
// archive's order. Throws an Error whose message says what is wrong.
export async function readZip(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  // The end record lies in the last 22 bytes and a comment of at most 64 KiB.
  let end = -1;
  for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 65535); at--)
    if (view.getUint32(at, true) === kEnd) {
      end = at;
      break;
    }
  if (end < 0) throw new Error("not a .zip file (no end of its central directory)");
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  if (count === 0xffff || at === 0xffffffff) throw new Error("a Zip64 archive, which this page does not read");
  const decoder = new TextDecoder();
  const files = new Map();
  for (let k = 0; k < count; k++) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== kCentral) throw new Error("the .zip's directory is damaged");
    const flags = view.getUint16(at + 8, true), method = view.getUint16(at + 10, true);
    const crc = view.getUint32(at + 16, true), packed = view.getUint32(at + 20, true), size = view.getUint32(at + 24, true);
    const nameLen = view.getUint16(at + 28, true), extraLen = view.getUint16(at + 30, true), commentLen = view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    const name = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLen));
    at += 46 + nameLen + extraLen + commentLen;
    if (name.endsWith("/")) continue;
    if (flags & 1) throw new Error(`${name} in the .zip is encrypted`);
    if (local + 30 > bytes.length || view.getUint32(local, true) !== kLocal) throw new Error(`${name} in the .zip is damaged`);
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    if (start + packed > bytes.length) throw new Error(`${name} in the .zip is cut short`);
    const raw = bytes.subarray(start, start + packed);
    let data;
    if (method === 0) data = raw.slice();
    else if (method === 8) data = await inflate(raw).catch(() => { throw new Error(`${name} in the .zip is damaged`); });
    else throw new Error(`${name} in the .zip is packed a way this page does not read (method ${method})`);
    if (data.length !== size || crc32(data) !== crc) throw new Error(`${name} in the .zip is damaged (its check does not match)`);
    files.set(name, data);
  }
  return files;
}

// Names of files that are compressed already, stored as they are.
const kStored = /\.(png|gz|br|zip|jpe?g|wasm\.br)$/i;

// A .zip of the files (a Map or array of [path, bytes]), each deflated unless
// it is compressed already; its entries dated `date` (now by default).
export async function writeZip(files, date = new Date()) {
  const encoder = new TextEncoder();
  const dosTime = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
  const dosDate = (Math.max(0, date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
  const parts = [], central = [];
  let offset = 0;
  for (const [path, data] of files) {
    const name = encoder.encode(path);
    const crc = crc32(data);
    let method = 0, packed = data;
    if (!kStored.test(path) && data.length > 64) {
      const squeezed = await deflate(data);
      if (squeezed.length < data.length) method = 8, packed = squeezed;
    }
    const header = (signature, extra) => {
      const h = new Uint8Array(extra + name.length);
      const v = new DataView(h.buffer);
      v.setUint32(0, signature, true);
      return { h, v };
    };
    const { h: local, v: lv } = header(kLocal, 30);
    lv.setUint16(4, 20, true);
    lv.setUint16(6, 0x0800, true); // names in UTF-8
    lv.setUint16(8, method, true);
    lv.setUint16(10, dosTime, true);
    lv.setUint16(12, dosDate, true);
    lv.setUint32(14, crc, true);
    lv.setUint32(18, packed.length, true);
    lv.setUint32(22, data.length, true);
    lv.setUint16(26, name.length, true);
    local.set(name, 30);
    const { h: entry, v: cv } = header(kCentral, 46);
    cv.setUint16(4, 0x0314, true); // made on Unix, version 2.0
    cv.setUint16(6, 20, true);
    cv.setUint16(8, 0x0800, true);
    cv.setUint16(10, method, true);
    cv.setUint16(12, dosTime, true);
    cv.setUint16(14, dosDate, true);
    cv.setUint32(16, crc, true);
    cv.setUint32(20, packed.length, true);
    cv.setUint32(24, data.length, true);
    cv.setUint16(28, name.length, true);
    cv.setUint32(38, (path.endsWith(".sh") ? 0o100755 : 0o100644) << 16, true); // the Unix mode
    cv.setUint32(42, offset, true);
    entry.set(name, 46);
    parts.push(local, packed);
    central.push(entry);
    offset += local.length + packed.length;
  }
  const size = central.reduce((n, c) => n + c.length, 0);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, kEnd, true);
  ev.setUint16(8, central.length, true);
  ev.setUint16(10, central.length, true);
  ev.setUint32(12, size, true);
  ev.setUint32(16, offset, true);
  const out = new Uint8Array(offset + size + 22);
  let at = 0;
  for (const p of [...parts, ...central, end]) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
