// The voice page's sound (web/make/voice_shape.js) against the kit's: its
// shaping against sox running the chain of assets/sound/make_speech.sh itself
// (read from the script, so the two cannot drift apart), its pacing by the
// script's rules, and WAV files read and measured as tools/board/voice.cpp
// reads them. Node and sox (Debian's sox) only, no browser.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  readWav, wav8, wav16, measureWav, shape, speakPaced, paceFor, tempoFor, wordsPerMinute, kRate,
} from "../../web/make/voice_shape.js";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// Something like speech at `rate`: `seconds` of syllables (a voiced tone
// with a gliding pitch and its harmonics, then a hiss), quiet for a third of a
// second at each end.
function speechLike(seconds, rate = 22050) {
  const n = Math.round((seconds + 0.66) * rate), x = new Float32Array(n);
  let phase = 0, seed = 1;
  for (let i = Math.round(0.33 * rate); i < n - Math.round(0.33 * rate); i++) {
    const t = i / rate - 0.33, syllable = (t * 4) % 1;
    const f0 = 170 + 40 * Math.sin(2 * Math.PI * 0.7 * t);
    phase += (2 * Math.PI * f0) / rate;
    if (syllable < 0.6) {
      let v = 0;
      for (let h = 1; h <= 12; h++) v += Math.sin(h * phase) / h;
      x[i] = 0.3 * v * Math.sin((Math.PI * syllable) / 0.6);
    } else if (syllable < 0.8) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      x[i] = 0.08 * ((seed / 0x7fffffff) * 2 - 1);
    }
  }
  return x;
}

// make_speech.sh's shape(): its sox command, as the script has it.
function soxChain() {
  const script = readFileSync(path.join(root, "assets/sound/make_speech.sh"), "utf8");
  const body = /\nshape\(\) \{\n([\s\S]*?)\n\}/.exec(script);
  assert.ok(body, "make_speech.sh has its shape() function");
  return body[1].replace(/\\\n/g, " ").trim().split(/\s+/);
}

function soxShape(work, input, rate, tempo) {
  const words = soxChain(), args = [];
  assert.deepEqual(words.slice(0, 4), ["sox", "-D", '"$1"', '"$2"'], "shape() runs sox on its two files");
  // ${3:+WORDS "$3"}: WORDS and the tempo when there is one.
  let given = true;
  for (const w of words.slice(4)) {
    if (w.startsWith("${3:+")) {
      given = Boolean(tempo);
      if (given) args.push(w.slice(5));
    } else if (w === '"$3"}') {
      if (given) args.push(String(tempo));
      given = true;
    } else if (given) args.push(w === "$rate" ? String(kRate) : w);
  }
  const inFile = path.join(work, "in.wav"), outFile = path.join(work, "out.wav");
  writeFileSync(inFile, wav16(input, rate));
  execFileSync("sox", ["-D", inFile, outFile, ...args]);
  return readWav(readFileSync(outFile)).samples;
}

// The loudness of each 10 ms of a sound.
function envelope(x) {
  const w = Math.round(kRate / 100), e = [];
  for (let i = 0; i + w <= x.length; i += w) {
    let s = 0;
    for (let j = 0; j < w; j++) s += x[i + j] ** 2;
    e.push(Math.sqrt(s / w));
  }
  return e;
}

function correlation(a, b) {
  const n = Math.min(a.length, b.length);
  const mean = (v) => v.slice(0, n).reduce((s, x) => s + x, 0) / n;
  const ma = mean(a), mb = mean(b);
  let ab = 0, aa = 0, bb = 0;
  for (let i = 0; i < n; i++) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) ** 2;
    bb += (b[i] - mb) ** 2;
  }
  return ab / Math.sqrt(aa * bb);
}

const q8 = (s) => Math.max(-128, Math.min(127, Math.floor(s * 128 + 0.5)));

test("the page shapes speech as make_speech.sh's sox chain does: the same 8-bit sample within a few steps without a tempo change, the same length and loudness with one", () => {
  const work = mkdtempSync(path.join(tmpdir(), "voice-shape-"));
  try {
    const input = speechLike(5);
    for (const tempo of [undefined, 1.04, 0.96]) {
      const ours = shape(input, 22050, tempo), sox = soxShape(work, input, 22050, tempo);
      const what = tempo ? `at tempo ${tempo}` : "at its own tempo";
      assert.ok(Math.abs(ours.length - sox.length) <= (tempo ? 0.015 : 0.002) * kRate,
        `${what}: ${ours.length} samples, sox ${sox.length}`);
      if (!tempo) {
        // Only sox's resampler and ours differ: in their transition bands,
        // which the chain's lift at 4.8 kHz reaches, by a few steps; so the
        // last trim's first sample over its threshold may be one apart.
        let best = null;
        for (let lag = -2; lag <= 2; lag++) {
          let differ = 0, most = 0;
          for (let i = 2; i < Math.min(ours.length, sox.length) - 2; i++) {
            const d = Math.abs(q8(ours[i + lag]) - q8(sox[i]));
            if (d) differ++;
            most = Math.max(most, d);
          }
          if (!best || most < best.most) best = { lag, differ, most };
        }
        assert.ok(best.most <= 8 && best.differ < 0.5 * sox.length,
          `${what}: ${best.differ} 8-bit samples differ, by at most ${best.most} (${best.lag} samples apart)`);
      } else {
        const c = correlation(envelope(ours), envelope(sox));
        assert.ok(c > 0.85, `${what}: the loudness follows sox's (correlation ${c.toFixed(3)})`);
      }
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test("words paced as make_speech.sh paces them: near 6.0 s when they can be, the limits of pace and tempo kept, too long refused", async () => {
  // A voice whose words last `natural` seconds at the natural pace.
  const speaker = (natural) => async (pace) => ({ samples: natural ? speechLike(natural / pace) : new Float32Array(22050), rate: 22050 });
  const cases = [
    { natural: 7.5, pace: 1.25, end: [5.9, 6.05] },
    { natural: 6.5, pace: [1.1, 1.14], end: [5.9, 6.05] },
    { natural: 4.5, pace: [0.75, 0.8], end: [5.9, 6.05] },
    { natural: 1, pace: 0.7, end: [1.5, 2.0] },
    { natural: 9, problem: /^the words last 6\.\d\d s even at the fastest pace, more than 5\.75 s; shorten them$/ },
    { natural: 0, problem: /^there is nothing to speak in the words$/ },
  ];
  for (const c of cases) {
    const made = await speakPaced(speaker(c.natural));
    if (c.problem) {
      assert.match(made.problem, c.problem, `${c.natural} s`);
      assert.equal(made.sample, undefined);
      continue;
    }
    assert.equal(made.problem, undefined, `${c.natural} s: ${made.problem}`);
    const [lo, hi] = Array.isArray(c.pace) ? c.pace : [c.pace, c.pace];
    assert.ok(made.pace >= lo && made.pace <= hi, `${c.natural} s: pace ${made.pace}`);
    assert.ok(made.tempo >= 0.95 && made.tempo <= 1.05);
    assert.ok(made.end >= c.end[0] && made.end <= c.end[1], `${c.natural} s: the words end at ${made.end}`);
    // A quarter second of silence, then the words to their end.
    const lead = Math.round(0.25 * kRate);
    assert.ok(made.sample.subarray(0, lead).every((v) => v === 0), "the lead-in is silent");
    assert.notEqual(made.sample[lead], 0, "the words begin after it");
    assert.ok(Math.abs(made.sample.length / kRate - made.end) < 1e-3);
  }
  // The script's own arithmetic, as awk answers it: %.3f, %.4f, and %d of a words-a-minute (175 * 0.7 + 0.5 falls just short of 123).
  assert.deepEqual([paceFor(2), paceFor(5.75), paceFor(6.2), paceFor(20)], [0.7, 1, 1.078, 1.25]);
  assert.deepEqual([tempoFor(5), tempoFor(5.9), tempoFor(7)], [0.95, 1.0261, 1.05]);
  assert.deepEqual([wordsPerMinute(0.7), wordsPerMinute(1), wordsPerMinute(1.078), wordsPerMinute(1.25)], [122, 175, 189, 219]);
});

// A WAV of the given format holding `frames` (each an array of channel values, full scale 1).
function wavOf({ format = 1, bits = 16, rate = 8000, frames, extensible = false, extra = [] }) {
  const channels = frames[0]?.length ?? 1, bytes = bits / 8;
  const data = new Uint8Array(frames.length * channels * bytes), dv = new DataView(data.buffer);
  frames.flat().forEach((s, i) => {
    const at = i * bytes;
    if (format === 3) dv.setFloat32(at, s, true);
    else if (bits === 8) data[at] = Math.round(s * 128) + 128;
    else if (bits === 16) dv.setInt16(at, Math.round(s * 32767), true);
    else if (bits === 24) { const v = Math.round(s * 8388607); data[at] = v & 255; data[at + 1] = (v >> 8) & 255; data[at + 2] = (v >> 16) & 255; }
    else dv.setInt32(at, Math.round(s * 2147483647), true);
  });
  const fmt = new Uint8Array(extensible ? 40 : 16), fv = new DataView(fmt.buffer);
  fv.setUint16(0, extensible ? 0xfffe : format, true); fv.setUint16(2, channels, true); fv.setUint32(4, rate, true);
  fv.setUint32(8, rate * channels * bytes, true); fv.setUint16(12, channels * bytes, true); fv.setUint16(14, bits, true);
  if (extensible) { fv.setUint16(16, 22, true); fv.setUint16(24, format, true); }
  const chunk = (id, body) => {
    const c = new Uint8Array(8 + body.length + (body.length & 1)), cv = new DataView(c.buffer);
    for (let i = 0; i < 4; i++) c[i] = id.charCodeAt(i);
    cv.setUint32(4, body.length, true);
    c.set(body, 8);
    return c;
  };
  const parts = [...extra.map(([id, body]) => chunk(id, body)), chunk("fmt ", fmt), chunk("data", data)];
  const size = 4 + parts.reduce((s, p) => s + p.length, 0), out = new Uint8Array(8 + size), ov = new DataView(out.buffer);
  out.set(new TextEncoder().encode("RIFF"), 0); ov.setUint32(4, size, true); out.set(new TextEncoder().encode("WAVE"), 8);
  let at = 12;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

test("WAV files read as the kit reads them: each format's samples, channels mixed, and its refusals in its words", () => {
  const frames = [[0.5], [-0.5], [0.25]];
  const cases = [
    { what: "8-bit, unsigned", wav: wavOf({ bits: 8, frames }), samples: [0.5, -0.5, 0.25] },
    { what: "16-bit", wav: wavOf({ bits: 16, frames }), samples: [0.5, -0.5, 0.25], near: 1e-4 },
    { what: "24-bit, negative samples", wav: wavOf({ bits: 24, frames }), samples: [0.5, -0.5, 0.25], near: 1e-6 },
    { what: "32-bit", wav: wavOf({ bits: 32, frames }), samples: [0.5, -0.5, 0.25], near: 1e-6 },
    { what: "32-bit float, a NaN taken as silence", wav: wavOf({ format: 3, bits: 32, frames: [[0.5], [NaN], [-1]] }), samples: [0.5, 0, -1] },
    { what: "extensible, stereo mixed to one", wav: wavOf({ extensible: true, frames: [[0.5, 0], [0.25, 0.25]] }), samples: [0.25, 0.25], near: 1e-4 },
    { what: "an odd-sized chunk before fmt, padded", wav: wavOf({ frames, extra: [["LIST", new Uint8Array(3)]] }), samples: [0.5, -0.5, 0.25], near: 1e-4 },
    { what: "no RIFF", wav: new TextEncoder().encode("just text, not sound"), error: "not a WAV file (no RIFF WAVE header)" },
    { what: "no data chunk", wav: wavOf({ frames }).subarray(0, 36), error: "no sound in the WAV file (no fmt or data chunk)" },
    { what: "ADPCM", wav: wavOf({ format: 2, bits: 4 * 2, frames }),
      error: "WAV of format 2 with 8-bit samples; save it as PCM (8, 16, 24 or 32 bits) or 32-bit float" },
    { what: "a rate too low", wav: wavOf({ rate: 500, frames }), error: "WAV with 1 channels at 500 Hz; 1 to 8 channels at 1000 to 384000 Hz are read" },
  ];
  for (const c of cases) {
    const w = readWav(c.wav);
    if (c.error) {
      assert.equal(w.error, c.error, c.what);
      continue;
    }
    assert.equal(w.error, undefined, `${c.what}: ${w.error}`);
    assert.equal(w.samples.length, c.samples.length, c.what);
    c.samples.forEach((s, i) => assert.ok(Math.abs(w.samples[i] - s) <= (c.near ?? 0), `${c.what}: sample ${i} is ${w.samples[i]}, not ${s}`));
  }
  // The module's sample as a WAV reads back to itself.
  const sample = Int8Array.from([0, 1, -1, 127, -128, 64]);
  assert.deepEqual(Array.from(readWav(wav8(sample)).samples, (s) => Math.round(s * 128)), Array.from(sample));
});

test("a voice's length against the mouth's span, as the kit measures it: the lead-in up to a quarter second, silence not counted, too long in its words", () => {
  const rate = 8000;
  // `lead` s of silence, `sound` s of sound, `tail` s of silence.
  const voice = (lead, sound, tail) => wavOf({ rate, frames: Array.from({ length: Math.round((lead + sound + tail) * rate) },
    (_, i) => [i >= lead * rate && i < (lead + sound) * rate ? 0.5 : 0]) });
  const cases = [
    { what: "no lead-in", wav: voice(0, 3, 1), ok: true, seconds: 3 },
    { what: "a long lead-in counts a quarter second", wav: voice(2, 3, 0), ok: true, seconds: 3.25 },
    { what: "a short lead-in counts as it is", wav: voice(0.1, 3, 0), ok: true, seconds: 3.1 },
    { what: "just within the span", wav: voice(1, 6, 0), ok: true, seconds: 6.25 },
    { what: "too long", wav: voice(1, 6.5, 0), ok: false, seconds: 6.75,
      problem: "the words last 6.75 s (from the lead-in to the last sound); 6.26 s fit, so 0.49 s too long" },
    { what: "silent", wav: voice(1, 0, 1), ok: false, seconds: 0, problem: "the recording is silent" },
  ];
  for (const c of cases) {
    const m = measureWav(c.wav);
    assert.equal(m.ok, c.ok, c.what);
    assert.ok(Math.abs(m.spanSeconds - c.seconds) < 1e-3, `${c.what}: ${m.spanSeconds} s`);
    assert.deepEqual(m.problems, c.problem ? [c.problem] : [], c.what);
  }
});
