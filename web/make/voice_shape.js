// The voice's sound, as the board kit makes it: WAV files read and written,
// a line of synthesised speech shaped and paced as assets/sound/make_speech.sh
// shapes and paces it with sox (the same chain of effects and the same rules,
// written out here), and a voice's length against the mouth's span measured as
// the kit measures it (tools/board/voice.cpp). Plain functions over
// Float32Arrays, full scale at +-1; no page needed (tests/web/voice_shape.test.mjs).

export const kRate = 10463; // Hz, the speech module's rate
export const kSamples = 65500; // the module's one sample
export const kSpanSeconds = kSamples / kRate; // 6.26 s: the words, lead-in included, may last this long
export const kLeadSeconds = 0.25; // silence kept before the first word
export const kWordsSeconds = 5.75; // from the first word's start to the last word's end: they end at 6.0 s
export const kSlowest = 0.7; // the pace's limits, as speaking rates of the natural pace
export const kFastest = 1.25;
export const kWordsPerMinute = 175; // espeak-ng's natural pace
const kSilence = 2 / 128; // below this a sample counts as silence (the kit's)

// ---- WAV files ----

function text4(b, at) {
  return String.fromCharCode(b[at], b[at + 1], b[at + 2], b[at + 3]);
}

// A WAV file's sound, its channels mixed to one: {rate, samples}, or
// {error} in the kit's words. Reads what the kit reads: PCM of 8, 16, 24 or
// 32 bits and 32-bit float, 1 to 8 channels at 1000 to 384000 Hz.
export function readWav(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const v = new DataView(b.buffer, b.byteOffset, b.byteLength);
  if (b.length < 12 || text4(b, 0) !== "RIFF" || text4(b, 8) !== "WAVE")
    return { error: "not a WAV file (no RIFF WAVE header)" };
  let fmt = null, data = null;
  for (let at = 12; at + 8 <= b.length;) {
    const size = v.getUint32(at + 4, true), body = at + 8, len = Math.min(size, b.length - body);
    const id = text4(b, at);
    if (id === "fmt " && len >= 16) {
      fmt = { format: v.getUint16(body, true), channels: v.getUint16(body + 2, true), rate: v.getUint32(body + 4, true),
        bits: v.getUint16(body + 14, true) };
      if (fmt.format === 0xfffe && len >= 26) fmt.format = v.getUint16(body + 24, true);
    } else if (id === "data" && fmt) {
      data = { at: body, len };
      break;
    }
    at = body + size + (size & 1);
  }
  if (!fmt || !data) return { error: "no sound in the WAV file (no fmt or data chunk)" };
  const { format, channels, rate, bits } = fmt;
  const pcm = format === 1 && [8, 16, 24, 32].includes(bits), flt = format === 3 && bits === 32;
  if (!pcm && !flt)
    return { error: `WAV of format ${format} with ${bits}-bit samples; save it as PCM (8, 16, 24 or 32 bits) or 32-bit float` };
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
    return { error: `WAV with ${channels} channels at ${rate} Hz; 1 to 8 channels at 1000 to 384000 Hz are read` };
  const bytesPer = bits / 8, frame = bytesPer * channels, n = Math.floor(data.len / frame);
  const samples = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    let sum = 0;
    for (let c = 0; c < channels; c++) {
      const at = data.at + i * frame + c * bytesPer;
      let s;
      if (flt) {
        s = v.getFloat32(at, true);
        if (!Number.isFinite(s)) s = 0;
      } else if (bits === 8) s = (b[at] - 128) / 128;
      else if (bits === 16) s = v.getInt16(at, true) / 32768;
      else if (bits === 24) s = ((b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) << 8 >> 8) / 8388608;
      else s = v.getInt32(at, true) / 2147483648;
      sum += s;
    }
    samples[i] = sum / channels;
  }
  return { rate, samples };
}

function wavHeader(dataBytes, rate, bits) {
  const b = new Uint8Array(44 + dataBytes), v = new DataView(b.buffer);
  const put = (at, s) => { for (let i = 0; i < 4; i++) b[at + i] = s.charCodeAt(i); };
  put(0, "RIFF"); v.setUint32(4, 36 + dataBytes, true); put(8, "WAVE");
  put(12, "fmt "); v.setUint32(16, 16, true); v.setUint16(20, 1, true); v.setUint16(22, 1, true);
  v.setUint32(24, rate, true); v.setUint32(28, (rate * bits) / 8, true); v.setUint16(32, bits / 8, true);
  v.setUint16(34, bits, true);
  put(36, "data"); v.setUint32(40, dataBytes, true);
  return { b, v };
}

// The module's sample (signed 8-bit) as a mono 8-bit WAV at the module's rate:
// the kit reads it back to the same sample.
export function wav8(sample) {
  const { b } = wavHeader(sample.length, kRate, 8);
  for (let i = 0; i < sample.length; i++) b[44 + i] = (sample[i] + 128) & 0xff;
  return b;
}

// A mono 16-bit WAV (a recording).
export function wav16(samples, rate) {
  const { b, v } = wavHeader(samples.length * 2, rate, 16);
  for (let i = 0; i < samples.length; i++)
    v.setInt16(44 + 2 * i, Math.max(-32768, Math.min(32767, Math.round(samples[i] * 32768))), true);
  return b;
}

// ---- the kit's measure of a voice ----

// The voice's length as the kit takes it from a WAV (the words from the
// first to the last sound above silence, with up to a quarter second of
// lead-in before them) and its problems, in the kit's words: {ok, problems,
// spanSeconds}.
export function measureWav(bytes) {
  const w = readWav(bytes);
  if (w.error) return { ok: false, problems: [w.error], spanSeconds: 0 };
  const s = w.samples;
  let loud = 0, quiet = s.length;
  while (loud < quiet && Math.abs(s[loud]) < kSilence) loud++;
  while (quiet > loud && Math.abs(s[quiet - 1]) < kSilence) quiet--;
  if (loud === quiet) return { ok: false, problems: ["the recording is silent"], spanSeconds: 0 };
  const seconds = (quiet - loud + Math.min(loud, kLeadSeconds * w.rate)) / w.rate;
  if (seconds > kSpanSeconds) {
    const f = (x) => x.toFixed(2);
    return { ok: false, spanSeconds: seconds, problems: [
      `the words last ${f(seconds)} s (from the lead-in to the last sound); ${f(kSpanSeconds)} s fit, so ${f(seconds - kSpanSeconds)} s too long`] };
  }
  return { ok: true, problems: [], spanSeconds: seconds };
}

// ---- sox's effects, as make_speech.sh uses them ----

// sox's silence effect at the start ("silence 1 DURATION THRESHOLD"): from the
// first run of `duration` samples whose level (the RMS of the last 20 ms) is
// above `threshold`, full scale 1; nothing when there is none.
export function trimStart(x, rate, duration, threshold) {
  const win = Math.max(1, Math.floor(rate / 50));
  const squares = new Float64Array(win);
  let sum = 0, run = 0;
  for (let i = 0; i < x.length; i++) {
    const slot = i % win;
    sum += x[i] * x[i] - squares[slot];
    squares[slot] = x[i] * x[i];
    if (Math.sqrt(Math.max(0, sum) / win) > threshold) {
      if (++run >= duration) return x.subarray(i - run + 1);
    } else run = 0;
  }
  return x.subarray(x.length);
}

const reversed = (x) => Float32Array.from(x).reverse();

// "silence 1 D T reverse silence 1 D T reverse": silence off both ends.
export function trimEnds(x, rate, duration, threshold) {
  return reversed(trimStart(reversed(trimStart(x, rate, duration, threshold)), rate, duration, threshold));
}

// A two-pole filter as sox runs one: its output clipped to full scale, its
// state not.
function biquad(x, b0, b1, b2, a0, a1, a2) {
  const y = new Float32Array(x.length);
  let x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (let i = 0; i < x.length; i++) {
    const out = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1; x1 = x[i]; y2 = y1; y1 = out;
    y[i] = Math.max(-1, Math.min(1, out));
  }
  return y;
}

// "highpass F": two poles, Butterworth (Q 0.707).
export function highpass(x, rate, f) {
  const w = (2 * Math.PI * f) / rate, alpha = Math.sin(w) / (2 * Math.SQRT1_2), c = Math.cos(w);
  return biquad(x, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// "treble GAIN F SLOPE": a high shelf.
export function treble(x, rate, gainDb, f, slope) {
  const A = 10 ** (gainDb / 40), w = (2 * Math.PI * f) / rate, c = Math.cos(w);
  const alpha = (Math.sin(w) / 2) * Math.sqrt((A + 1 / A) * (1 / slope - 1) + 2), r = 2 * Math.sqrt(A) * alpha;
  return biquad(x, A * (A + 1 + (A - 1) * c + r), -2 * A * (A - 1 + (A + 1) * c), A * (A + 1 + (A - 1) * c - r),
    A + 1 - (A - 1) * c + r, 2 * (A - 1 - (A + 1) * c), A + 1 - (A - 1) * c - r);
}

function besselI0(x) {
  let sum = 1, term = 1;
  for (let k = 1; k < 50; k++) {
    term *= (x / (2 * k)) ** 2;
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

// "sinc -F": a Kaiser-windowed sinc low-pass, 6 dB down at F, 120 dB in its
// stop band, its transition 5% of the band wide; linear phase, no delay.
export function lowpass(x, rate, f) {
  const att = 120, beta = 0.1102 * (att - 8.7), tbw = 0.05 * (rate / 2);
  const half = Math.ceil((att - 8) / (2.285 * ((2 * Math.PI * tbw) / rate)) / 2);
  const fc = f / rate, taps = new Float64Array(2 * half + 1), i0b = besselI0(beta);
  for (let k = -half; k <= half; k++) {
    const sinc = k === 0 ? 2 * fc : Math.sin(2 * Math.PI * fc * k) / (Math.PI * k);
    taps[k + half] = sinc * (besselI0(beta * Math.sqrt(1 - (k / half) ** 2)) / i0b);
  }
  const y = new Float32Array(x.length);
  for (let i = 0; i < x.length; i++) {
    let acc = 0;
    const lo = Math.max(-half, i - x.length + 1), hi = Math.min(half, i);
    for (let k = lo; k <= hi; k++) acc += taps[k + half] * x[i - k];
    y[i] = acc;
  }
  return y;
}

// "compand ATTACK,DECAY POINTS 0 INITIAL DELAY": the level followed with the
// attack and decay times, each sample's gain from the transfer function (dB
// in, dB out; straight lines between the points, slope 1 below the first, the
// last line on above the last), taken DELAY seconds ahead.
export function compand(x, rate, attack, decay, points, initialDb, delay) {
  const coef = (t) => (t > 1 / rate ? 1 - Math.exp(-1 / (rate * t)) : 1);
  const up = coef(attack), down = coef(decay);
  const env = new Float32Array(x.length);
  let level = 10 ** (initialDb / 20);
  for (let i = 0; i < x.length; i++) {
    const d = Math.abs(x[i]) - level;
    level += d * (d > 0 ? up : down);
    env[i] = level;
  }
  const outDb = (inDb) => {
    if (inDb <= points[0][0]) return inDb + points[0][1] - points[0][0];
    for (let k = 1; k < points.length; k++)
      if (inDb <= points[k][0] || k === points.length - 1) {
        const [x0, y0] = points[k - 1], [x1, y1] = points[k];
        return y0 + ((inDb - x0) * (y1 - y0)) / (x1 - x0);
      }
    return inDb;
  };
  const ahead = Math.round(delay * rate), y = new Float32Array(x.length);
  for (let i = 0; i < x.length; i++) {
    const e = env[Math.min(x.length - 1, i + ahead)];
    if (e <= 1e-12) {
      y[i] = x[i];
      continue;
    }
    const inDb = 20 * Math.log10(e);
    y[i] = x[i] * 10 ** ((outDb(inDb) - inDb) / 20);
  }
  return y;
}

// "rate R": resampled with a windowed sinc low-pass (the kit's resampler,
// tools/board/voice.cpp), nothing above the new rate's half folding back.
export function resample(x, from, to) {
  if (from === to) return Float32Array.from(x);
  const step = from / to, cutoff = Math.min(1, 1 / step) * 0.95, reach = 24 / cutoff;
  const n = x.length === 0 ? 0 : Math.floor((x.length - 1) / step) + 1, y = new Float32Array(n);
  for (let k = 0; k < n; k++) {
    const centre = k * step;
    const lo = Math.max(0, Math.ceil(centre - reach)), hi = Math.min(x.length - 1, Math.floor(centre + reach));
    let acc = 0, wsum = 0;
    for (let i = lo; i <= hi; i++) {
      const t = (i - centre) * cutoff;
      const sinc = t === 0 ? 1 : Math.sin(Math.PI * t) / (Math.PI * t);
      const w = sinc * (0.5 + 0.5 * Math.cos((Math.PI * (i - centre)) / reach));
      acc += x[i] * w;
      wsum += w;
    }
    y[k] = wsum !== 0 ? acc / wsum : 0;
  }
  return y;
}

// "gain -n DB": the peak brought to DB below full scale.
export function normalize(x, db) {
  let peak = 0;
  for (const s of x) peak = Math.max(peak, Math.abs(s));
  if (peak === 0) return Float32Array.from(x);
  const g = 10 ** (db / 20) / peak;
  return x.map((s) => s * g);
}

// "tempo -s FACTOR": the tempo changed by FACTOR (above 1 faster), the pitch
// kept, by WSOLA with sox's segment, search and overlap for speech (35, 16 and
// 14 ms): each segment laid where it overlaps the last one most alike; as
// long as the sound divided by FACTOR.
export function tempo(x, rate, factor) {
  if (factor === 1) return Float32Array.from(x);
  const seg = Math.round(0.035 * rate), overlap = Math.round(seg / 2.5), search = Math.round(seg / 2.14);
  const hop = seg - overlap, out = new Float32Array(Math.ceil(x.length / factor) + seg);
  let written = 0, from = 0;
  out.set(x.subarray(0, Math.min(seg, x.length)));
  written = Math.min(seg, x.length);
  for (let k = 1; ; k++) {
    const ideal = Math.round(k * hop * factor);
    if (ideal + seg >= x.length) break;
    // The offset near the ideal place whose start best matches the tail written.
    const tail = written - overlap;
    let best = ideal, bestScore = -Infinity;
    for (let off = Math.max(0, ideal - search); off <= Math.min(x.length - seg, ideal + search); off++) {
      let score = 0;
      for (let i = 0; i < overlap; i++) score += out[tail + i] * x[off + i];
      if (score > bestScore) { bestScore = score; best = off; }
    }
    for (let i = 0; i < overlap; i++) {
      const w = i / overlap;
      out[tail + i] = out[tail + i] * (1 - w) + x[best + i] * w;
    }
    out.set(x.subarray(best + overlap, best + seg), tail + overlap);
    written = tail + seg;
    from = best + seg;
  }
  // What is left after the last whole segment, as it is, up to the length.
  const rest = x.subarray(from), length = Math.min(written + rest.length, Math.round(x.length / factor));
  const y = new Float32Array(length);
  y.set(out.subarray(0, Math.min(written, length)));
  if (length > written) y.set(rest.subarray(0, length - written), written);
  return y;
}
// "equalizer F Wq GAIN": a peaking band, Q wide.
export function equalizer(x, rate, f, q, gainDb) {
  const A = 10 ** (gainDb / 40), w = (2 * Math.PI * f) / rate, c = Math.cos(w), alpha = Math.sin(w) / (2 * q);
  return biquad(x, 1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
}

// make_speech.sh's chain: silence off both ends; the tempo changed when asked;
// no rumble; nothing above 5.1 kHz, 3 dB less from 2.6 kHz, two bands lifted
// 10 dB at 3.7 and 4.8 kHz; evened out and brought near full scale at the
// module's rate, silence off both ends again. Speech at `rate` in, the words
// at the module's rate out.
export function shape(x, rate, tempoFactor) {
  let y = trimEnds(x, rate, Math.round(0.005 * rate), 0.005);
  if (tempoFactor) y = tempo(y, rate, tempoFactor);
  y = highpass(y, rate, 90);
  y = lowpass(y, rate, 5100);
  y = treble(y, rate, -3, 2600, 0.7);
  y = equalizer(y, rate, 3700, 1, 10);
  y = equalizer(y, rate, 4800, 1.5, 10);
  y = compand(y, rate, 0.005, 0.15, [[-60, -60], [-30, -18], [-12, -8], [0, -3]], -90, 0.02);
  y = resample(y, rate, kRate);
  y = normalize(y, -1);
  return trimEnds(y, kRate, 1, 0.016);
}

// ---- the pacing ----

// The pace (a speaking rate, times the natural one) that should make words
// lasting `natural` seconds at the natural pace last 5.75 s, within its limits.
export function paceFor(natural) {
  return Math.min(kFastest, Math.max(kSlowest, Math.round((natural / kWordsSeconds) * 1000) / 1000));
}

// The tempo change (within 5%) that brings words lasting `seconds` to 5.75 s.
export function tempoFor(seconds) {
  return Math.min(1.05, Math.max(0.95, Math.round((seconds / kWordsSeconds) * 10000) / 10000));
}

// espeak-ng's words a minute at a pace.
export const wordsPerMinute = (pace) => Math.floor(kWordsPerMinute * pace + 0.5);

// Speaks words as make_speech.sh does: at the natural pace, then at the pace
// that brings them near 5.75 s, then a tempo change of a few percent for the
// exact length. speak(pace) → {samples, rate} (awaited). Gives {sample (the
// module's, signed 8-bit, the quarter second of lead-in before the words),
// pace, tempo, words (s), end (s, where the words end)}, or {problem, words}
// when they last too long even at the fastest pace.
export async function speakPaced(speak) {
  const first = await speak(1);
  const natural = shape(first.samples, first.rate).length / kRate;
  if (natural === 0) return { problem: "there is nothing to speak in the words", words: 0 };
  const pace = paceFor(natural);
  const paced = await speak(pace);
  const t = tempoFor(shape(paced.samples, paced.rate).length / kRate);
  const words = shape(paced.samples, paced.rate, t);
  const seconds = words.length / kRate;
  if (seconds > kWordsSeconds + 0.05)
    return { problem: `the words last ${seconds.toFixed(2)} s even at the fastest pace, more than ${kWordsSeconds} s; shorten them`, words: seconds };
  const lead = Math.round(kLeadSeconds * kRate);
  const sample = new Int8Array(lead + words.length);
  for (let i = 0; i < words.length; i++)
    sample[lead + i] = Math.max(-128, Math.min(127, Math.floor(words[i] * 128 + 0.5)));
  return { sample, pace, tempo: t, words: seconds, end: kLeadSeconds + seconds };
}
