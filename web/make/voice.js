// The voice panel of the page that makes a board: the words typed and spoken
// by espeak-ng (compiled for the page, loaded from beside this file when the
// sysop first types), paced and shaped as the kit speaks a speech.txt; or a
// recording from the microphone; or a WAV file dropped or chosen. Each voice
// is handed on as a WAV (options.onVoice(wavBytes, "typed"|"recorded"|
// "dropped")), played as the module will play it (8-bit at 10463 Hz), and its
// length shown against the mouth's span as options.measure(wavBytes) (the
// kit's checks) tells it.
//   const panel = mountVoice(element, {onVoice, measure}); ... panel.destroy();
// espeak-ng's files (espeak-ng.js, .wasm, .data) lie beside this file, or in
// the folder options.base names.
import {
  readWav, wav8, wav16, measureWav, speakPaced, wordsPerMinute, resample,
  kRate, kSpanSeconds, kLeadSeconds, kWordsSeconds,
} from "./voice_shape.js";

const kBase = new URL(".", import.meta.url);
const kMaxRecordSeconds = 10; // a recording stops by itself after this
const kBarSeconds = 8; // the bar's whole width, at least
// espeak-ng's voices: its English of the USA (the kit's) and of Britain, both with the kit's female variant.
const kAccents = [
  { id: "en-us+f3", label: "US English" },
  { id: "en+f3", label: "UK English" },
];

// espeak-ng's module with its data in its file system: speak(text, voice,
// pace) → {samples, rate}. Throws an Error whose message says what failed.
async function loadEspeak(base) {
  const url = (name) => new URL(name, base).href;
  const fetched = async (name) => {
    let response;
    try {
      response = await fetch(url(name));
    } catch (err) {
      throw new Error(`${name} could not be loaded (${err.message}): reload the page`);
    }
    if (!response.ok) throw new Error(`${name} could not be loaded (the server answered ${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  };
  let factory;
  try {
    factory = (await import(url("espeak-ng.js"))).default;
  } catch (err) {
    throw new Error(`espeak-ng.js could not be loaded (${err.message})`);
  }
  const [module, data] = await Promise.all([
    factory({ locateFile: (f) => url(f), print: () => {}, printErr: () => {} }).catch((err) => {
      throw new Error(`espeak-ng.wasm could not be started (${err.message ?? err})`);
    }),
    fetched("espeak-ng.data"),
  ]);
  unpackData(module.FS, data);
  const rate = module._voice_start();
  if (rate < 0) throw new Error(`espeak-ng could not start: ${module.UTF8ToString(module._voice_message(-rate))}`);
  const cString = (s) => {
    const n = module.lengthBytesUTF8(s) + 1, p = module._malloc(n);
    module.stringToUTF8(s, p, n);
    return p;
  };
  return {
    speak(text, voice, pace) {
      const t = cString(text), v = cString(voice);
      try {
        const n = module._voice_speak(t, v, wordsPerMinute(pace), 3);
        if (n < 0) throw new Error(`espeak-ng could not speak: ${module.UTF8ToString(module._voice_message(-n))}`);
        const at = module._voice_samples() >> 1, samples = new Float32Array(n);
        for (let i = 0; i < n; i++) samples[i] = module.HEAP16[at + i] / 32768;
        return { samples, rate };
      } finally {
        module._free(t);
        module._free(v);
      }
    },
  };
}

// The data file: a line "espeak-ng-data NAME:BYTES ..." then the files'
// bytes in that order (cmake/web/espeak-ng-data.sh packs it).
function unpackData(FS, data) {
  const eol = data.indexOf(10);
  const head = new TextDecoder().decode(data.subarray(0, eol)).split(" ");
  if (eol < 0 || head[0] !== "espeak-ng-data") throw new Error("espeak-ng.data is not the voice's data file: copy the page's folder again, whole");
  let at = eol + 1;
  for (const entry of head.slice(1)) {
    const colon = entry.lastIndexOf(":"), name = entry.slice(0, colon), bytes = Number(entry.slice(colon + 1));
    if (!(bytes >= 0) || at + bytes > data.length) throw new Error("espeak-ng.data is cut short: reload the page");
    const path = `/espeak-ng-data/${name}`;
    FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    FS.writeFile(path, data.subarray(at, at + bytes));
    at += bytes;
  }
}

// The kit's sample of a WAV voice (tools/board/voice.cpp): one channel at
// the module's rate, silence off both ends down to a quarter second, 8 bits.
// For hearing it as the module will; the kit itself makes the board's.
function kitSample(wav) {
  const w = readWav(wav);
  if (w.error) return null;
  const s = resample(w.samples, w.rate, kRate), quiet = 2 / 128;
  let first = 0, last = s.length;
  while (first < last && Math.abs(s[first]) < quiet) first++;
  while (last > first && Math.abs(s[last - 1]) < quiet) last--;
  if (first === last) return null;
  const lead = Math.floor(kLeadSeconds * kRate), begin = Math.max(0, first - lead);
  const end = Math.min(s.length, last + lead, begin + 65500);
  return Int8Array.from(s.subarray(begin, end), (v) => Math.max(-128, Math.min(127, Math.round(v * 128))));
}

// The microphone's words, what the browser said when it would not give them.
function microphoneProblem(err) {
  switch (err?.name) {
    case "NotAllowedError":
    case "SecurityError":
      return "The microphone was refused: allow it for this page in the browser (the mark in the address bar), or drop a WAV file.";
    case "NotFoundError":
    case "OverconstrainedError":
      return "No microphone found: connect one and record again, or drop a WAV file.";
    case "NotReadableError":
    case "AbortError":
      return "The microphone could not be started (another program may hold it): close that program, or drop a WAV file.";
    default:
      return `The microphone could not be started (${err?.message || err}): drop a WAV file instead.`;
  }
}

// Captures the input's samples in the audio thread: an AudioWorklet, or
// where there is none a ScriptProcessor. Calls take(Float32Array) with each block.
async function capture(context, source, take) {
  if (context.audioWorklet && typeof AudioWorkletNode === "function") {
    const code = `registerProcessor("voice-capture", class extends AudioWorkletProcessor {
      process(inputs) { const c = inputs[0] && inputs[0][0]; if (c) this.port.postMessage(c.slice(0)); return true; }
    });`;
    const url = URL.createObjectURL(new Blob([code], { type: "text/javascript" }));
    try {
      await context.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    const node = new AudioWorkletNode(context, "voice-capture", { numberOfInputs: 1, numberOfOutputs: 0 });
    node.port.onmessage = (e) => take(e.data);
    source.connect(node);
    return node;
  }
  const node = context.createScriptProcessor(4096, 1, 1);
  node.onaudioprocess = (e) => take(Float32Array.from(e.inputBuffer.getChannelData(0)));
  source.connect(node);
  node.connect(context.destination);
  return node;
}

function el(tag, attrs = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (k === "style") Object.assign(e.style, v);
    else if (k in e && typeof v !== "string") e[k] = v;
    else e.setAttribute(k, v);
  }
  e.append(...children);
  return e;
}

export function mountVoice(element, options = {}) {
  const base = options.base ? new URL(options.base, document.baseURI) : kBase;
  const measure = options.measure ?? measureWav;
  let espeak = null; // the promise of espeak-ng, from the first words typed
  let recording = null, player = null, destroyed = false;

  const words = el("textarea", { "data-voice": "words", rows: "2", maxLength: 400, spellcheck: true,
    style: { width: "100%", boxSizing: "border-box" },
    placeholder: "The words the face speaks, about six seconds of them", "aria-label": "The words the face speaks" });
  const accent = el("select", { "data-voice": "accent", "aria-label": "The voice" },
    ...kAccents.map((a) => el("option", { value: a.id }, a.label)));
  const speak = el("button", { type: "button", "data-voice": "speak" }, "Speak");
  const record = el("button", { type: "button", "data-voice": "record" }, "Record");
  const level = el("meter", { "data-voice": "level", min: 0, max: 1, value: 0, "aria-label": "The microphone's level",
    style: { width: "8em" } });
  const file = el("input", { type: "file", accept: ".wav,audio/wav,audio/x-wav", "data-voice": "file" });
  const play = el("button", { type: "button", "data-voice": "play", disabled: true }, "Play");
  const status = el("p", { "data-voice": "status", role: "status" });
  const problems = el("ul", { "data-voice": "problems", role: "alert", style: { color: "#c00" } });
  const fill = el("div", { "data-voice": "span-fill", style: { position: "absolute", left: "0", top: "0", bottom: "0", width: "0" } });
  const mark = (seconds, title) => el("div", { title, style: { position: "absolute", top: "-3px", bottom: "-3px", width: "2px",
    background: "currentColor", left: `${(100 * seconds) / kBarSeconds}%` } });
  const bar = el("div", { "data-voice": "span", role: "img", "aria-label": "The voice's length against the mouth's span",
    style: { position: "relative", height: "0.8em", border: "1px solid currentColor", margin: "0.4em 0" } },
    fill, mark(kLeadSeconds + kWordsSeconds, "the words end here (6.0 s)"), mark(kSpanSeconds, "the mouth's span ends here (6.26 s)"));
  const spanText = el("p", { "data-voice": "span-text" }, `No voice yet; the mouth moves for ${kSpanSeconds.toFixed(2)} s.`);
  const root = el("div", { class: "voice-panel" },
    el("p", {}, words), el("p", {}, accent, " ", speak),
    el("p", {}, record, " ", level, " ", el("label", {}, "or a WAV file: ", file)),
    bar, spanText, el("p", {}, play), status, problems);
  element.append(root);

  const say = (text) => { status.textContent = text; };
  const refuse = (lines) => {
    problems.replaceChildren(...lines.map((l) => el("li", {}, l)));
  };
  let lastSample = null;

  // The length of a voice against the span, as the kit measures it.
  function showSpan(seconds, ok) {
    const long = seconds > kSpanSeconds;
    const scale = Math.max(kBarSeconds, seconds);
    fill.style.width = `${Math.min(100, (100 * seconds) / scale)}%`;
    fill.style.background = long || !ok ? "#c00" : "#2a2";
    fill.dataset.long = String(long);
    spanText.textContent = seconds === 0 ? "No sound in the voice." : long
      ? `${seconds.toFixed(2)} s: ${(seconds - kSpanSeconds).toFixed(2)} s longer than the mouth's ${kSpanSeconds.toFixed(2)} s.`
      : `${seconds.toFixed(2)} s of the mouth's ${kSpanSeconds.toFixed(2)} s.`;
  }

  async function hearSample(sample) {
    player?.close().catch(() => {});
    player = null;
    if (!sample || sample.length === 0) return;
    try {
      const AC = window.AudioContext || window.webkitAudioContext;
      player = new AC();
      const buffer = player.createBuffer(1, sample.length, kRate), data = buffer.getChannelData(0);
      for (let i = 0; i < sample.length; i++) data[i] = sample[i] / 128;
      const node = player.createBufferSource();
      node.buffer = buffer;
      node.connect(player.destination);
      node.start();
    } catch (err) {
      say(`The voice cannot be played here (${err.message}); it is kept all the same.`);
    }
  }

  // A voice made: measured, handed on, and heard as the module plays it.
  async function take(wav, from, sample) {
    let m;
    try {
      m = await measure(wav);
    } catch (err) {
      m = { ok: false, problems: [`The voice could not be measured (${err.message}).`], spanSeconds: 0 };
    }
    if (destroyed) return;
    refuse(m.problems ?? []);
    showSpan(m.spanSeconds ?? 0, m.ok);
    lastSample = sample ?? kitSample(wav);
    play.disabled = !lastSample;
    options.onVoice?.(wav, from);
    await hearSample(lastSample);
  }

  function espeakNow() {
    espeak ??= loadEspeak(base);
    espeak.catch(() => { espeak = null; }); // tried again on the next words
    return espeak;
  }
  const onInput = () => { if (words.value.trim()) espeakNow().catch(() => {}); };
  words.addEventListener("input", onInput);

  async function speakWords() {
    const text = words.value.trim().replace(/\s+/g, " ");
    if (!text) {
      refuse(["Type the words first."]);
      return;
    }
    speak.disabled = true;
    refuse([]);
    try {
      say(espeak ? "Speaking…" : "Loading the voice (espeak-ng)…");
      const voice = await espeakNow();
      say("Speaking…");
      const made = await speakPaced(async (pace) => voice.speak(text, accent.value, pace));
      if (destroyed) return;
      if (made.problem) {
        refuse([made.problem]);
        showSpan(kLeadSeconds + made.words, false);
        say("");
        return;
      }
      say(`Spoken by espeak-ng (${accent.value}) at pace ${made.pace.toFixed(3)}, the words end at ${made.end.toFixed(2)} s.`);
      await take(wav8(made.sample), "typed", made.sample);
    } catch (err) {
      say("");
      refuse([`The words could not be spoken: ${err.message}`]);
    } finally {
      speak.disabled = false;
    }
  }
  speak.addEventListener("click", speakWords);
  const onKey = (e) => { if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) { e.preventDefault(); speakWords(); } };
  words.addEventListener("keydown", onKey);

  async function startRecording() {
    refuse([]);
    if (!navigator.mediaDevices?.getUserMedia) {
      refuse(["This page gets no microphone from the browser (it needs to be served over https or from localhost): drop a WAV file."]);
      return;
    }
    record.disabled = true;
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
    } catch (err) {
      record.disabled = false;
      refuse([microphoneProblem(err)]);
      return;
    }
    if (destroyed) {
      stream.getTracks().forEach((t) => t.stop());
      return;
    }
    const AC = window.AudioContext || window.webkitAudioContext;
    const context = new AC();
    const blocks = [];
    let frames = 0;
    const source = context.createMediaStreamSource(stream);
    const analyser = context.createAnalyser();
    analyser.fftSize = 1024;
    source.connect(analyser);
    const r = { stream, context, blocks, frame: 0, timer: 0, node: null };
    recording = r;
    try {
      r.node = await capture(context, source, (block) => {
        blocks.push(block);
        frames += block.length;
        if (frames >= kMaxRecordSeconds * context.sampleRate) stopRecording();
      });
      await context.resume();
    } catch (err) {
      endRecording(r);
      record.disabled = false;
      refuse([`The recording could not be started (${err.message}): drop a WAV file instead.`]);
      return;
    }
    const levels = new Float32Array(analyser.fftSize);
    const show = () => {
      if (recording !== r) return;
      analyser.getFloatTimeDomainData(levels);
      let peak = 0;
      for (const v of levels) peak = Math.max(peak, Math.abs(v));
      level.value = Math.min(1, peak);
      say(`Recording: ${(frames / context.sampleRate).toFixed(1)} s (it stops by itself at ${kMaxRecordSeconds} s).`);
      r.frame = requestAnimationFrame(show);
    };
    show();
    // Where frames are not drawn (a hidden tab), the time still shows.
    r.timer = setInterval(() => { if (document.hidden) say(`Recording: ${(frames / context.sampleRate).toFixed(1)} s.`); }, 500);
    record.textContent = "Stop";
    record.disabled = false;
    record.dataset.recording = "true";
  }

  function endRecording(r) {
    cancelAnimationFrame(r.frame);
    clearInterval(r.timer);
    r.stream.getTracks().forEach((t) => t.stop());
    if (r.node) r.node.port ? (r.node.port.onmessage = null) : (r.node.onaudioprocess = null);
    r.context.close().catch(() => {});
    if (recording === r) recording = null;
    level.value = 0;
    record.textContent = "Record";
    delete record.dataset.recording;
  }

  function stopRecording() {
    const r = recording;
    if (!r) return;
    const rate = r.context.sampleRate;
    endRecording(r);
    const n = r.blocks.reduce((a, b) => a + b.length, 0), samples = new Float32Array(n);
    let at = 0;
    for (const b of r.blocks) { samples.set(b, at); at += b.length; }
    if (n === 0) {
      refuse(["The microphone gave no sound: record again, or drop a WAV file."]);
      say("");
      return;
    }
    say(`Recorded ${(n / rate).toFixed(1)} s at ${rate} Hz.`);
    take(wav16(samples, rate), "recorded");
  }
  record.addEventListener("click", () => (recording ? stopRecording() : startRecording()));

  async function takeFile(f) {
    if (!f) return;
    refuse([]);
    let bytes;
    try {
      bytes = new Uint8Array(await f.arrayBuffer());
    } catch (err) {
      refuse([`${f.name} could not be read (${err.message}).`]);
      return;
    }
    const w = readWav(bytes);
    if (w.error) {
      refuse([`${f.name}: ${w.error}`]);
      return;
    }
    say(`${f.name}: ${(w.samples.length / w.rate).toFixed(2)} s at ${w.rate} Hz.`);
    await take(bytes, "dropped");
  }
  const onFile = () => { takeFile(file.files[0]); file.value = ""; };
  file.addEventListener("change", onFile);
  const onDragOver = (e) => {
    if ([...(e.dataTransfer?.types ?? [])].includes("Files")) {
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
    }
  };
  const onDrop = (e) => {
    const f = e.dataTransfer?.files?.[0];
    if (!f) return;
    e.preventDefault();
    takeFile(f);
  };
  root.addEventListener("dragover", onDragOver);
  root.addEventListener("drop", onDrop);
  play.addEventListener("click", () => hearSample(lastSample));

  return {
    destroy() {
      destroyed = true;
      if (recording) endRecording(recording);
      player?.close().catch(() => {});
      root.remove();
    },
  };
}
