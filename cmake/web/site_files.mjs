// The page's files made from the others: the web app manifest (named with
// the page's title), the icons cut from the board's portrait, and
// embedded.js, the program and its files for a page opened as a file.
//   node site_files.mjs SITE_DIR BOARD_DATA_DIR
// SITE_DIR holds the built index.html, intro.wasm, loader and apocalyp.669;
// BOARD_DATA_DIR the board kit's picture.raw and pal.bin.
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { deflateSync } from "node:zlib";

const [site, data] = process.argv.slice(2);
if (!site || !data) {
  console.error("usage: node site_files.mjs SITE_DIR BOARD_DATA_DIR");
  process.exit(2);
}
const inSite = (name) => path.join(site, name);

// ---- the manifest -----------------------------------------------------------

function pageTitle(html) {
  const m = /<title>([^<]*)<\/title>/.exec(html);
  if (!m) throw new Error("index.html has no <title>");
  const named = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
  return m[1].replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, e) => {
    if (e[0] !== "#") return named[e.toLowerCase()] ?? whole;
    return String.fromCodePoint(e[1] === "x" || e[1] === "X" ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
  });
}
const title = pageTitle(readFileSync(inSite("index.html"), "utf8"));
const manifest = {
  name: title,
  short_name: title.length > 24 ? title.slice(0, 24).trimEnd() : title,
  start_url: "./index.html",
  scope: "./",
  display: "fullscreen",
  orientation: "landscape",
  background_color: "#000000",
  theme_color: "#000000",
  icons: [
    { src: "icon-192.png", sizes: "192x192", type: "image/png" },
    { src: "icon-512.png", sizes: "512x512", type: "image/png" },
  ],
};
writeFileSync(inSite("manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");

// ---- the icons ----------------------------------------------------------------

// The face and the hair around it, in picture pixels: 180 columns by 150
// rows, square on a 4:3 monitor (a row is 1.2 times as tall as a column is
// wide). An icon smaller than that takes each pixel as the mean of 8 x 8
// samples of what it covers; a larger one takes the picture's own pixels,
// enlarged as the monitor shows them, in the picture's palette.
const crop = { left: 80, top: 45, width: 180, height: 150 };
const kSamples = 8;
const dac8 = (v) => ((v & 63) << 2) | ((v & 63) >> 4); // the DAC's six bits as the display shows them

function averagedPixels(picture, pal, size) {
  const rgb = Buffer.alloc(size * size * 3);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const sum = [0, 0, 0];
      for (let sy = 0; sy < kSamples; sy++)
        for (let sx = 0; sx < kSamples; sx++) {
          const px = crop.left + Math.floor(((x * kSamples + sx) * crop.width) / (size * kSamples));
          const py = crop.top + Math.floor(((y * kSamples + sy) * crop.height) / (size * kSamples));
          const index = picture[py * 320 + px];
          for (let c = 0; c < 3; c++) sum[c] += dac8(pal[index * 3 + c]);
        }
      for (let c = 0; c < 3; c++) rgb[(y * size + x) * 3 + c] = Math.round(sum[c] / (kSamples * kSamples));
    }
  return rgb;
}

function enlargedIndices(picture, size) {
  const indices = Buffer.alloc(size * size);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++)
      indices[y * size + x] = picture[(crop.top + Math.floor((y * crop.height) / size)) * 320 +
        crop.left + Math.floor((x * crop.width) / size)];
  return indices;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}
// An 8-bit PNG of size x size pixels, rows unfiltered: RGB, or indices
// into a palette of 256 RGB entries.
function png(pixels, size, palette = null) {
  const channels = palette ? 1 : 3;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bits a sample
  header[9] = palette ? 3 : 2; // indexed or RGB
  const rows = Buffer.alloc(size * (size * channels + 1));
  for (let y = 0; y < size; y++)
    pixels.copy(rows, y * (size * channels + 1) + 1, y * size * channels, (y + 1) * size * channels);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", header), ...(palette ? [chunk("PLTE", palette)] : []),
    chunk("IDAT", deflateSync(rows, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

const picture = readFileSync(path.join(data, "picture.raw"));
const pal = readFileSync(path.join(data, "pal.bin"));
if (picture.length !== 64000 || pal.length !== 768)
  throw new Error(`${data}: picture.raw must hold 64000 bytes and pal.bin 768`);
const palette = Buffer.from(pal.map(dac8));
for (const [name, size] of [["favicon.png", 32], ["icon-192.png", 192], ["icon-512.png", 512]])
  writeFileSync(inSite(name), size < crop.width ? png(averagedPixels(picture, pal, size), size)
    : png(enlargedIndices(picture, size), size, palette));

// ---- embedded.js ------------------------------------------------------------------

const embedded = ["intro.wasm", "loader", "apocalyp.669"]
  .map((name) => `  ${JSON.stringify(name)}: "${readFileSync(inSite(name)).toString("base64")}",`);
writeFileSync(inSite("embedded.js"),
  "// The program and its files for the page opened as a file (made by the build).\n" +
  `window.loaderEmbedded = {\n${embedded.join("\n")}\n};\n`);
