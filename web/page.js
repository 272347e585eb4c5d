// The page around the program: loads the program and its files, passes keys
// in (the keyboard's and, on touch screens, the on-screen strip's), draws the
// program's pictures into the canvas at a size the screen shows sharply,
// plays its sound with Web Audio, and keeps a few lines of status. The
// program (intro.js, intro.wasm) calls the functions of `page` below.
"use strict";

(function () {
  const byId = (id) => document.getElementById(id);
  const stage = byId("stage");
  const frame = byId("frame");
  const canvas = byId("screen");
  const context2d = canvas.getContext("2d", { alpha: false });
  const strip = byId("keys");
  const notesList = byId("notes");
  const statusLine = byId("status");
  const soundHint = byId("sound-hint");
  const fullScreenButton = byId("full-screen");
  const fullScreenHint = byId("full-screen-hint");
  const focusHint = byId("focus-hint");
  const saveRunButton = byId("save-run");
  const hints = byId("hints");
  const runAgainButton = byId("run-again");

  // Opened as a file, the browser may fetch nothing beside the page: the
  // program and its files then come from embedded.js, written by the build.
  const fromFile = location.protocol === "file:";
  const kMaxLine = 240; // characters of a status line; the whole line is its tooltip

  // ---- lines under the picture: notes (kept) and the status (changing) ----

  const notes = [];
  function note(line) {
    console.warn(line);
    notes.push(line);
    const item = document.createElement("p");
    item.className = "note";
    item.textContent = line.length > kMaxLine ? line.slice(0, kMaxLine - 1) + "…" : line;
    item.title = line;
    notesList.append(item);
  }

  let ended = false;
  let keyboardMasked = false; // the program reads the keyboard's port, not its keys (the show)
  let heldEsc = null; // {button, letGo} while the strip holds ESC down for the show
  let programLoad = null; // {name, received, total} while intro.wasm comes
  function kib(bytes) { return Math.round(bytes / 1024); }
  function amount(load) {
    const total = Math.max(load.total, load.received);
    return total ? `${kib(load.received)} of ${kib(total)} KiB` : `${kib(load.received)} KiB`;
  }
  function showStatus() {
    let line = "";
    if (ended) {
      line = "The intro has ended.";
    } else if (heldEsc) {
      line = "ESC is held down until the show sees it, at the end of its step.";
    } else if (programLoad) {
      line = "Loading the program: " + amount(programLoad);
    } else {
      const pending = [...files.values()].filter((f) => f.started && !f.done);
      if (pending.length) {
        const what = pending.map((f) => `${f.name} (${amount(f)})`).join(", ");
        line = (pending.some((f) => f.awaited) ? "The intro waits for its files: " : "Loading in the background: ") + what;
      }
    }
    statusLine.textContent = line.length > kMaxLine ? line.slice(0, kMaxLine - 1) + "…" : line;
    statusLine.title = line;
  }

  // ---- downloads ----------------------------------------------------------

  // The sizes of the files the page loads, as the build wrote them into it
  // ("NAME=BYTES" words): a server that compresses a file tells only the
  // compressed size.
  const builtSizes = new Map((document.querySelector('meta[name="loader-file-sizes"]')?.content ?? "")
    .split(/\s+/).filter(Boolean).map((word) => word.split("=")).map(([name, bytes]) => [name, Number(bytes) || 0]));

  // A response's bytes, counting them into load ({name, received, total}) as
  // they come; rejects with "HTTP STATUS" when the server has no such file.
  async function bytesOf(response, load) {
    const r = await response;
    if (!r.ok) throw new Error(`HTTP ${r.status}`);
    // Content-Length counts the compressed bytes when the server compressed them.
    const length = Number(r.headers.get("Content-Length"));
    load.total = !r.headers.get("Content-Encoding") && length > 0 ? length : builtSizes.get(load.name) || 0;
    if (!r.body) return new Uint8Array(await r.arrayBuffer());
    const reader = r.body.getReader();
    const parts = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      load.received += value.length;
      showStatus();
    }
    const bytes = new Uint8Array(load.received);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return bytes;
  }
  function reason(err) {
    return err instanceof TypeError ? "network error" : err.message;
  }
  // What to do about a file that did not come (index.html has the words, so
  // that a missing page.js is named in the same way).
  const whatToDo = (why) => window.loaderWhatToDo?.(why) ?? "Reload the page.";
  // The server's answer for a file the browser could not load.
  const serverAnswer = (name) => fromFile ? Promise.resolve("missing") :
    fetch(name, { method: "HEAD" }).then((r) => `HTTP ${r.status}`, () => "network error");

  let embedded = null; // a promise of {name: base64}, opened as a file
  function embeddedFiles() {
    embedded ??= new Promise((ok, fail) => {
      const script = document.createElement("script");
      script.src = "embedded.js";
      script.onload = () => (window.loaderEmbedded ? ok(window.loaderEmbedded) : fail(new Error("embedded.js is empty")));
      script.onerror = () => fail(new Error("missing"));
      document.head.append(script);
    });
    return embedded;
  }
  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  async function embeddedBytes(name) {
    const all = await embeddedFiles();
    if (!(name in all)) throw new Error("not in embedded.js");
    return fromBase64(all[name]);
  }
  const kServeLine = "Opened as a file, this page cannot run: serve its folder over HTTP " +
    "(python3 -m http.server 8000 in it) and open http://127.0.0.1:8000/";

  // The files the program reads through its DOS file calls. Each is fetched,
  // and written into the program's file system, on its own: the program
  // file beside the program's code, since the board's start screen is in
  // it, then the main module, needed once the speech is over. Without the
  // program file the intro cannot start; without the module it runs as the
  // program does on a PC without it.
  const withoutFile = {
    loader: "it holds the board (its screens, pages, picture and speech): the intro cannot run.",
    "apocalyp.669": "without this music the show does not start: after the speech the intro ends " +
      "with \"File format error in apocalyp.669\".",
  };
  const files = new Map(Object.keys(withoutFile).map((name) => [name, {
    name, received: 0, total: builtSizes.get(name) || 0, started: false, done: false, awaited: false, bytes: null,
  }]));
  let fileSystem = null; // {dir, FS} once the program runs
  let settled = null; // resolves when every file is in or has failed

  function writeFile(f) {
    if (fileSystem && f.bytes) fileSystem.FS.writeFile(fileSystem.dir + "/" + f.name, f.bytes);
  }
  function fetchFiles() {
    let before = Promise.resolve();
    settled = Promise.all([...files.values()].map((f) => {
      f.started = true;
      const after = before;
      const got = fromFile ? embeddedBytes(f.name) : after.then(() => bytesOf(fetch(f.name), f));
      before = got.catch(() => {});
      f.settled = got.then((bytes) => {
        f.bytes = bytes;
        writeFile(f);
      }, (err) => {
        // Opened as a file without embedded.js, the one line is how to serve it.
        if (fromFile && err?.message === "missing") return;
        const why = reason(err);
        note(`${f.name} could not be loaded (${why}): ${withoutFile[f.name]} ${whatToDo(why)}`);
      }).finally(() => {
        f.done = true;
        showStatus();
      });
      return f.settled;
    }));
    showStatus();
    settled.then(offerOffline);
  }

  // The program's code, asked for by the page's first script (index.html),
  // while the program file comes beside it.
  async function programBytes() {
    if (fromFile) return embeddedBytes("intro.wasm");
    programLoad = { name: "intro.wasm", received: 0, total: builtSizes.get("intro.wasm") || 0 };
    showStatus();
    try {
      return await bytesOf(window.loaderProgram || fetch("intro.wasm"), programLoad);
    } finally {
      programLoad = null;
      showStatus();
    }
  }

  // intro.js missing (it defines the program's functions when it runs): say
  // so with the server's answer.
  window.addEventListener("load", () => {
    if ("_main" in window.Module) return;
    serverAnswer("intro.js").then((why) =>
      note(fromFile ? kServeLine : `intro.js could not be loaded (${why}): the intro cannot run. ${whatToDo(why)}`));
  });

  // ---- the installable page: once everything is in, a service worker keeps
  // a copy of each file, so that the page runs again without the network.

  function offerOffline() {
    if (fromFile || !("serviceWorker" in navigator)) return;
    navigator.serviceWorker.register("sw.js").then(() => navigator.serviceWorker.ready).then(() => {
      page.offlineReady = true;
    }, (err) => console.warn("The page is not kept for offline use: " + err.message));
  }

  // ---- keys -----------------------------------------------------------------

  // Keys the page itself would act on (scrolling, focus moves, find, help)
  // go to the program only.
  const keptFromBrowser = new Set(["Tab", "Space", "Backspace", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
    "PageUp", "PageDown", "Home", "End", "Enter", "Escape", "F1", "F3", "F7", "F10"]);
  const keys = [];

  // Keys go to the program while the picture, or nothing, has the focus; on
  // a button of the page they are the page's (Tab moves, Enter and Space
  // press). F6 moves the focus from the picture to the page's buttons and
  // back, as browsers move between the parts of a window with it.
  function programHasKeys() {
    const at = document.activeElement;
    return !at || at === document.body || at === canvas || strip.contains(at);
  }
  function moveFocus() {
    if (programHasKeys()) [...hints.querySelectorAll("button")].find((b) => !b.hidden)?.focus();
    else canvas.focus();
  }
  // The frame is marked while the picture has a focus the keyboard gave it.
  let keyedLast = false;
  window.addEventListener("keydown", () => { keyedLast = true; }, true);
  window.addEventListener("pointerdown", () => { keyedLast = false; }, true);
  canvas.addEventListener("focus", () => frame.classList.toggle("keyed", keyedLast));
  canvas.addEventListener("blur", () => frame.classList.remove("keyed"));

  function onKey(e, down) {
    gesture();
    // Alt+Enter toggles full screen, as in the window.
    if (e.code === "Enter" && e.altKey) {
      e.preventDefault();
      if (down && !e.repeat) toggleFullScreen();
      return;
    }
    if (e.code === "F6" && !(e.ctrlKey || e.altKey || e.metaKey)) {
      e.preventDefault();
      if (down && !e.repeat) moveFocus();
      return;
    }
    // A release goes to the program all the same: it lets go of a key it
    // holds, and the machine drops the release of one it does not.
    if (!programHasKeys()) {
      if (down) return;
    } else if (keptFromBrowser.has(e.code) || e.code.startsWith("Key") || e.code.startsWith("Digit")) {
      if (!(e.ctrlKey || e.metaKey) || e.code === "Tab") e.preventDefault();
    }
    keys.push({
      code: e.code, key: e.key, down, repeat: e.repeat, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey,
      caps: e.getModifierState("CapsLock"), num: e.getModifierState("NumLock"),
    });
  }
  window.addEventListener("keydown", (e) => onKey(e, true));
  window.addEventListener("keyup", (e) => onKey(e, false));

  // The strip: each button is one key, down while the finger is on it.
  function showStrip() {
    if (!strip.hidden) return;
    strip.hidden = false;
    fullScreenHint.hidden = true;
    focusHint.hidden = true;
    soundHint.textContent = "tap for sound";
    layout();
  }

  // The show reads the keyboard's port only between its steps (a letter's
  // flight, a page's wipe), and sees ESC only while it is down then: ESC let
  // go of while the program has the keyboard's interrupt masked (the show
  // runs) stays down, marked and said so, until the program unmasks it (the
  // show saw ESC and ends), the run ends, or ESC is pressed again.
  function letGoOfEsc() {
    if (!heldEsc) return;
    const { button, letGo } = heldEsc;
    heldEsc = null;
    button.removeAttribute("aria-pressed");
    letGo();
    showStatus();
  }
  for (const button of strip.querySelectorAll("button")) {
    const { code, key } = button.dataset;
    let held = null;
    const letGo = () => {
      button.classList.remove("down");
      keys.push({ code, key, down: false });
    };
    const release = (e) => {
      if (held !== e.pointerId) return;
      held = null;
      if (code !== "Escape" || !keyboardMasked) return letGo();
      heldEsc = { button, letGo };
      button.setAttribute("aria-pressed", "true");
      showStatus();
    };
    button.addEventListener("pointerdown", (e) => {
      e.preventDefault(); // no focus move, no mouse events after it
      if (held !== null) return;
      if (code === "Escape") letGoOfEsc(); // a fresh press
      held = e.pointerId;
      button.setPointerCapture?.(e.pointerId);
      button.classList.add("down");
      gesture();
      keys.push({ code, key, down: true });
    });
    button.addEventListener("pointerup", release);
    button.addEventListener("pointercancel", release);
    button.addEventListener("contextmenu", (e) => e.preventDefault());
  }
  if (matchMedia("(pointer: coarse)").matches || navigator.maxTouchPoints > 0) showStrip();
  window.addEventListener("pointerdown", (e) => {
    if (e.pointerType === "touch") showStrip();
    gesture();
    if (!strip.contains(e.target) && !hints.contains(e.target)) canvas.focus();
  });
  // Browsers count a touch as a gesture for sound only when it ends.
  window.addEventListener("pointerup", gesture);
  window.addEventListener("touchend", gesture);

  // ---- full screen ------------------------------------------------------------

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen().catch(() => {});
  }
  if (!document.fullscreenEnabled) {
    fullScreenButton.hidden = true;
    fullScreenHint.hidden = true;
  }
  // A button clicked or tapped gives the keys back to the program; one
  // pressed from the keyboard keeps the focus.
  const pressedByPointer = (e) => e.detail > 0;
  fullScreenButton.addEventListener("click", (e) => {
    toggleFullScreen();
    if (pressedByPointer(e)) canvas.focus();
  });
  document.addEventListener("fullscreenchange", () => {
    fullScreenButton.textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
    layout();
  });

  // ---- the run saved as a key script -------------------------------------------

  // The program hands its run's key script over (page.runScript) when asked
  // (Module._page_save_run, between two of its steps or after its end). The
  // page cannot see the download folder to number its files, as the window
  // does: the name tells when the run was saved.
  let savedScript = null, savingAt = null;
  const two = (n) => String(n).padStart(2, "0");
  const day = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
  function saveRun() {
    savedScript = null;
    savingAt = new Date();
    Module._page_save_run();
    if (savedScript === null) return;
    const d = savingAt;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([savedScript], { type: "text/plain" }));
    link.download = `loader-run-${day(d)}-${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.keys`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  saveRunButton.addEventListener("click", (e) => {
    saveRun();
    if (pressedByPointer(e)) canvas.focus();
  });

  // ---- after the end: the intro runs again, also where the browser shows no
  // reload button (installed, or in full screen).

  function offerRunAgain() {
    stage.classList.add("ended");
    runAgainButton.hidden = false;
  }
  runAgainButton.addEventListener("click", () => location.reload());

  // ---- the picture's size ---------------------------------------------------------

  // The picture at 4:3, as a VGA monitor shows it, as large as the frame
  // allows, but never with fewer device pixels than the mode has pixels: a
  // narrow screen shows the 720 columns of text whole (the frame scrolls
  // sideways where even that does not fit) rather than dropping columns.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    let width = Math.min(frame.clientWidth, (frame.clientHeight * 4) / 3);
    width = Math.max(width, canvas.width / ratio, (canvas.height * 4) / 3 / ratio);
    width = Math.floor(width * ratio) / ratio;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${(width * 3) / 4}px`;
  }
  new ResizeObserver(layout).observe(frame);
  window.addEventListener("resize", layout);
  layout();

  // ---- sound: one AudioContext per stream, created once the page has had a
  // gesture, at the stream's rate where the browser allows it; otherwise at
  // its own rate, each sample repeated to a rate its buffers take.

  // How long the program waits for the browser to start the sound.
  const kAudioStartLimitMs = 4000;
  let gestured = false;
  let stream = null; // {rate, channels}
  let audio = null; // {context, gain, analyser, nextTime, repeat, created}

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
      audio = { context, gain, analyser, nextTime: 0, repeat: repeatFor(context, stream.rate), created: performance.now() };
      page.audio = audio;
      if (context.state === "suspended") context.resume().catch(() => {});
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

  function gesture() {
    if (!ended) soundHint.hidden = true;
    gestured = true;
    startAudio();
    if (audio?.context.state === "suspended") audio.context.resume().catch(() => {});
  }

  // ---- the program's side ------------------------------------------------------

  let image = null;

  const page = {
    audio: null,
    events: [], // trace events: {t, event}
    frames: 0, // pictures drawn
    retraces: 0, // the retrace count of the picture in the canvas
    clockRetraces: 0, // retraces begun in program time
    firstFrameMs: null,
    exitCode: null,
    notes,
    // Sound frames scheduled; lost while the context did not run; left out
    // where the context's clock fell behind the program's.
    audioFrames: { played: 0, dropped: 0, skipped: 0 },
    offlineReady: false,
    // For the page's tests: with window.loaderKeepFrameHashes set before the
    // page loads, a line "RETRACE HASH" for each picture drawn, as
    // loader-record --frame-hashes writes them.
    frameHashes: window.loaderKeepFrameHashes ? [] : null,

    retraceBegun(retraces) { page.clockRetraces = retraces; },

    // The program's picture, w x h RGBA pixels at byte `at` of its memory,
    // read in place (no copy); only the rectangle x, y, pw, ph of it changed.
    present(memory, at, w, h, x, y, pw, ph, retraces) {
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
        layout();
      }
      // A view of the memory holds as long as the memory has not grown (a
      // new buffer) and the picture has not moved.
      if (!image || image.data.buffer !== memory || image.data.byteOffset !== at || image.width !== w || image.height !== h)
        image = new ImageData(new Uint8ClampedArray(memory, at, w * h * 4), w, h);
      if (pw > 0 && ph > 0) context2d.putImageData(image, 0, 0, x, y, pw, ph);
      page.retraces = retraces;
      if (page.frames++ === 0) {
        page.firstFrameMs = performance.now();
        showStatus();
      }
    },

    takeKey() { return keys.shift() || null; },

    runBegun() { saveRunButton.hidden = false; },
    runScript(text) { savedScript = text; },
    savingTime() { return `${day(savingAt)} ${two(savingAt.getHours())}:${two(savingAt.getMinutes())}`; },

    audioOpen(rate, channels) {
      stopAudio();
      stream = { rate, channels };
      startAudio();
    },
    // While this is true the program holds still (its sound waits with it).
    audioStarting() {
      if (!audio || audio.context.state !== "suspended") return false;
      if (performance.now() - audio.created < kAudioStartLimitMs) return true;
      if (!audio.givenUp) {
        audio.givenUp = true;
        note("The browser did not start the sound (is there a sound device?): the intro runs silent. " +
          "For sound, connect or turn on a sound device, then reload the page.");
      }
      return false;
    },
    audioPush(samples, count, channels) {
      if (!audio || audio.context.state !== "running" || !audio.repeat) {
        page.audioFrames.dropped += count;
        return;
      }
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
      if (audio.nextTime > ctx.currentTime + 0.5) {
        page.audioFrames.skipped += count;
        return;
      }
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.gain);
      source.start(audio.nextTime);
      audio.nextTime += count / stream.rate;
      page.audioFrames.played += count;
    },
    audioClose() {
      stopAudio();
      stream = null;
    },

    // The key script of the address; a '%' that starts no escape is taken as
    // it stands, so that the program names what it cannot read.
    keyScript() {
      const m = /(?:^#|&)keys=([^&]*)/.exec(location.hash);
      if (!m) return "";
      try {
        return decodeURIComponent(m[1]);
      } catch {
        return m[1];
      }
    },

    useFileSystem(dir, FS) {
      FS.mkdirTree(dir);
      fileSystem = { dir, FS };
      for (const f of files.values()) writeFile(f);
    },
    // Resolves once the file the program opens is in or has failed; true
    // when it had to wait.
    async fileSettled(name) {
      const base = name.slice(name.lastIndexOf("/") + 1).toLowerCase();
      const f = [...files.values()].find((x) => x.name.toLowerCase() === base);
      if (!f || f.done) return false;
      f.awaited = true;
      showStatus();
      await f.settled;
      return true;
    },

    consoleLine(line) { console.log(line); },
    traceEvent(event, t) {
      page.events.push({ t, event });
      const mask = /^irqmask 0x([0-9A-F]{2})/i.exec(event);
      if (mask) {
        keyboardMasked = (parseInt(mask[1], 16) & 0x02) !== 0;
        if (!keyboardMasked) letGoOfEsc();
      }
    },
    note,
    // A file of the page itself that did not come (page.css).
    missed(name) {
      serverAnswer(name).then((why) =>
        note(`${name} could not be loaded (${why}): the page shows without its layout; the intro runs. ${whatToDo(why)}`));
    },
    finished(code) {
      page.exitCode = code;
      ended = true;
      letGoOfEsc();
      stopAudio();
      soundHint.hidden = true;
      showStatus();
      offerRunAgain();
    },
  };

  window.Module = {
    page,
    canvas,
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
    // The program's code comes from the page (a missing file is named with
    // the server's answer).
    instantiateWasm(imports, receive) {
      program.then((bytes) => bytes && WebAssembly.instantiate(bytes, imports).then((r) => receive(r.instance)))
        .catch((err) => note(`The intro could not be started (${err.message}): its intro.wasm is damaged, or this browser ` +
          "cannot run it. Reload the page; if this line stays, copy the page's folder to the server again, whole."));
      return {};
    },
    onAbort: (what) => {
      note(`The intro stopped (${what}). Run it again (the button below), or reload the page.`);
      offerRunAgain();
    },
  };
  window.loaderPage = page;
  for (const name of window.loaderMissing ?? []) page.missed(name);
  fetchFiles();
  const program = programBytes().catch((err) => {
    const why = reason(err);
    note(fromFile ? kServeLine : `intro.wasm could not be loaded (${why}): the intro cannot run. ${whatToDo(why)}`);
    return null;
  });
  showStatus();
})();
