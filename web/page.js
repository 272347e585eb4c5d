// The page around the program: fetches its files, passes keys in, draws its
// pictures into the canvas and plays its sound with Web Audio. The program
// (intro.js, intro.wasm) calls the functions of `page` below.
"use strict";

(function () {
  const frame = document.getElementById("frame");
  const canvas = document.getElementById("screen");
  const context2d = canvas.getContext("2d", { alpha: false });
  const statusLine = document.getElementById("status");
  const soundHint = document.getElementById("sound-hint");

  // The files the program reads through its DOS file calls.
  const files = ["loader", "apocalyp.669"];
  const fetched = files.map((name) =>
    fetch(name).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(name + ": HTTP " + r.status))))
  );
  fetched.forEach((p) => p.catch(() => {}));

  // Keys the page itself would act on (scrolling, focus moves, find, help)
  // go to the program only.
  const keptFromBrowser = new Set(["Tab", "Space", "Backspace", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
    "PageUp", "PageDown", "Home", "End", "Enter", "Escape", "F1", "F3", "F6", "F7", "F10"]);
  const keys = [];

  // ---- sound: one AudioContext per stream, created once the page has had a
  // gesture, at the stream's rate where the browser allows it; otherwise at
  // its own rate, each sample repeated to a rate its buffers take.
  let gestured = false;
  let stream = null; // {rate, channels}
  let audio = null; // {context, gain, analyser, nextTime, repeat}

  function newContext(rate) {
    try {
      return new AudioContext({ sampleRate: rate, latencyHint: "interactive" });
    } catch {
      return new AudioContext({ latencyHint: "interactive" });
    }
  }

  // How many times each sample is repeated so that the context takes blocks
  // at a multiple of the stream's rate.
  function repeatFor(context, rate) {
    for (let k = 1; k <= 64; k *= 2) {
      try {
        context.createBuffer(1, 1, rate * k);
        return k;
      } catch {
        // the next multiple
      }
    }
    return 0;
  }

  function startAudio() {
    if (!stream || !gestured || audio) return;
    try {
      const context = newContext(stream.rate);
      const gain = context.createGain();
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      gain.connect(context.destination);
      gain.connect(analyser);
      audio = { context, gain, analyser, nextTime: 0, repeat: repeatFor(context, stream.rate) };
      page.audio = audio;
    } catch (err) {
      console.warn("No sound: " + err.message);
    }
  }

  function stopAudio() {
    if (!audio) return;
    audio.context.close();
    audio = null;
    page.audio = null;
  }

  function firstGesture() {
    if (gestured) return;
    gestured = true;
    soundHint.hidden = true;
    startAudio();
  }

  function onKey(e, down) {
    firstGesture();
    // Alt+Enter toggles full screen, as in the window.
    if (e.code === "Enter" && e.altKey) {
      e.preventDefault();
      if (down && !e.repeat) {
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else frame.requestFullscreen().catch(() => {});
      }
      return;
    }
    if (keptFromBrowser.has(e.code) || e.code.startsWith("Key") || e.code.startsWith("Digit")) {
      if (!(e.ctrlKey || e.metaKey) || e.code === "Tab") e.preventDefault();
    }
    keys.push({
      code: e.code, key: e.key, down, repeat: e.repeat, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey,
      caps: e.getModifierState("CapsLock"), num: e.getModifierState("NumLock"),
    });
  }
  window.addEventListener("keydown", (e) => onKey(e, true));
  window.addEventListener("keyup", (e) => onKey(e, false));
  window.addEventListener("pointerdown", () => { firstGesture(); canvas.focus(); });

  let image = null;

  function status(line) {
    statusLine.removeAttribute("data-loading");
    statusLine.textContent = line;
  }

  const page = {
    audio: null,
    events: [], // trace events: {t, event}
    frames: 0, // pictures drawn
    retraces: 0, // the retrace count of the picture in the canvas
    clockRetraces: 0, // retraces begun in program time

    retraceBegun(retraces) { page.clockRetraces = retraces; },
    firstFrameMs: null,
    exitCode: null,

    present(rgba, w, h, retraces) {
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      if (!image || image.width !== w || image.height !== h) image = context2d.createImageData(w, h);
      image.data.set(rgba);
      context2d.putImageData(image, 0, 0);
      page.retraces = retraces;
      if (page.frames++ === 0) {
        page.firstFrameMs = performance.now();
        if (statusLine.hasAttribute("data-loading")) status("");
      }
    },

    takeKey() { return keys.shift() || null; },

    audioOpen(rate, channels) {
      stopAudio();
      stream = { rate, channels };
      startAudio();
    },
    audioPush(samples, count, channels) {
      if (!audio || audio.context.state !== "running" || !audio.repeat) return;
      const ctx = audio.context, k = audio.repeat;
      const buffer = ctx.createBuffer(channels, count * k, stream.rate * k);
      for (let c = 0; c < channels; c++) {
        const out = buffer.getChannelData(c);
        for (let i = 0; i < count; i++) {
          const v = samples[i * channels + c] / 32768;
          for (let r = 0; r < k; r++) out[i * k + r] = v;
        }
      }
      // After a gap (the start, a stall) the sound begins a little ahead; a
      // block far ahead of the clock is dropped rather than queued.
      if (audio.nextTime < ctx.currentTime) audio.nextTime = ctx.currentTime + 0.05;
      if (audio.nextTime > ctx.currentTime + 0.5) return;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.gain);
      source.start(audio.nextTime);
      audio.nextTime += count / stream.rate;
    },
    audioClose() {
      stopAudio();
      stream = null;
    },

    keyScript() {
      const m = /(?:^#|&)keys=([^&]*)/.exec(location.hash);
      return m ? decodeURIComponent(m[1]) : "";
    },

    async writeFiles(dir, FS) {
      try {
        const buffers = await Promise.all(fetched);
        FS.mkdirTree(dir);
        files.forEach((name, i) => FS.writeFile(dir + "/" + name, new Uint8Array(buffers[i])));
        return "";
      } catch (err) {
        console.error("The intro's files could not be loaded: " + err.message);
        return "The intro's files could not be loaded (" + err.message + "); it runs without them.";
      }
    },

    consoleLine(line) { console.log(line); },
    traceEvent(event, t) { page.events.push({ t, event }); },
    status,
    finished(code) {
      page.exitCode = code;
      stopAudio();
      status("The intro has ended. Reload the page to run it again.");
    },
  };

  window.Module = {
    page,
    canvas,
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
    onAbort: (what) => status("The intro stopped: " + what),
  };
  window.loaderPage = page;
})();
