// What the make page's tests drop on it, made by the tests themselves: a
// photo of a face (true colour, as a camera gives one), a voice and a
// module, each a file a sysop could give.
import { PNG } from "pngjs";

// A 640x480 photo of a face whose eyes and mouth, once the page has cut it
// to 320x200, lie where the kit looks for them: the eyes about columns 136
// to 203, rows 87 to 98, the mouth about columns 157 to 182, rows 137 to 143
// (from 1). Soft gradients and a little grain, so the kit quantises it.
export function facePhoto() {
  const w = 640, h = 480, png = new PNG({ width: w, height: h });
  const sx = 2, sy = 2.4; // photo pixels per picture pixel
  let seed = 12345;
  const grain = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) % 9) - 4;
  const inEllipse = (x, y, cx, cy, rx, ry) => ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1;
  for (let py = 0; py < h; py++)
    for (let px = 0; px < w; px++) {
      const x = px / sx + 0.5, y = py / sy + 0.5; // in picture pixels, from 1
      let c = [12 + y / 20, 10 + y / 25, 30 + y / 12]; // a dark blue backdrop
      if (inEllipse(x, y, 170, 112, 58, 72)) {
        const shade = 1 - Math.hypot(x - 170, y - 105) / 160;
        c = [200 * shade + 20, 150 * shade + 10, 105 * shade + 5];
      }
      for (const ex of [148.5, 190.5])
        if (inEllipse(x, y, ex, 92.5, 12, 5)) c = inEllipse(x, y, ex, 92.5, 4.5, 4.5) ? [40, 60, 90] : [235, 235, 230];
      if (inEllipse(x, y, 169.5, 140, 12.5, 3.2)) c = [150, 40, 45];
      const i = (py * w + px) * 4;
      png.data[i] = Math.max(0, Math.min(255, Math.round(c[0] + grain())));
      png.data[i + 1] = Math.max(0, Math.min(255, Math.round(c[1] + grain())));
      png.data[i + 2] = Math.max(0, Math.min(255, Math.round(c[2] + grain())));
      png.data[i + 3] = 255;
    }
  return PNG.sync.write(png);
}

// A WAV of spoken-like sound: a voiced buzz in syllables, 2.5 s at 22050 Hz
// (or `rate`), 16-bit mono, with silence at both ends (the kit trims it).
export function voiceWav(seconds = 2.5, rate = 22050) {
  const n = Math.round(rate * (seconds + 0.6));
  const data = Buffer.alloc(n * 2);
  for (let i = 0; i < n; i++) {
    const t = i / rate - 0.3;
    const on = t > 0 && t < seconds ? Math.max(0, Math.sin((Math.PI * t) / 0.25)) : 0;
    const v = on * (0.5 * Math.sin(2 * Math.PI * 140 * t) + 0.25 * Math.sin(2 * Math.PI * 420 * t));
    data.writeInt16LE(Math.round(v * 20000), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// A 31-instrument, four-channel module ("M.K."): one square-wave instrument
// playing a little tune over one pattern, looped.
export function tuneMod(title = "TEST TUNE") {
  const sampleLen = 64; // bytes, a whole number of words
  const header = Buffer.alloc(1084);
  header.write(title.slice(0, 20), 0, "latin1");
  // Instrument 1: its length in words, volume 64, loop over all of it.
  header.write("square", 20, "latin1");
  header.writeUInt16BE(sampleLen / 2, 42);
  header[44] = 0;
  header[45] = 64;
  header.writeUInt16BE(0, 46);
  header.writeUInt16BE(sampleLen / 2, 48);
  for (let k = 1; k < 31; k++) header.writeUInt16BE(1, 20 + 30 * k + 28); // empty instruments loop one word
  header[950] = 1; // song length
  header[951] = 127;
  header[952] = 0; // order 0: pattern 0
  header.write("M.K.", 1080, "latin1");
  const pattern = Buffer.alloc(1024);
  const periods = [428, 381, 339, 320, 285, 254, 226, 214];
  for (let row = 0; row < 64; row += 4) {
    const period = periods[(row / 4) % periods.length];
    const at = row * 16; // channel 1
    pattern[at] = (period >> 8) & 0x0f;
    pattern[at + 1] = period & 0xff;
    pattern[at + 2] = 1 << 4; // instrument 1
  }
  const sample = Buffer.alloc(sampleLen);
  for (let i = 0; i < sampleLen; i++) sample[i] = i < sampleLen / 2 ? 0x40 : 0xc0;
  return Buffer.concat([header, pattern, sample]);
}
