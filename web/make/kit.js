// The board kit in the page: tools/board's own code, compiled to
// WebAssembly (kit.wasm, with its loader kit-glue.js), behind the C API of
// tools/board/web/kit_api.cpp. A board is a folder of the module's memory
// file system, written from the page's files (a Map of name to bytes) for
// each call, so the kit reads it as it reads a folder on a disk and words
// every problem as `loader-board check` does.
//
// Two copies of the module run: one in the page, for what must answer at
// once (a screen's size and problems while it is drawn, a voice measured,
// the face's boxes, a PNG), and one in a worker, for what takes a while (the
// whole check, which makes the face's pictures, the program file, the site),
// so the page never stalls. Where no worker can start, the page's copy does
// it all.
"use strict";

// Where boards and sites go in the module's file system.
const kWork = "/work";
const kOut = "/out";
const kSite = "/site";

const glueUrl = new URL("kit-glue.js", import.meta.url).href;
const wasmUrl = new URL("kit.wasm", import.meta.url).href;
const brotliGlueUrl = new URL("brotli-glue.js", import.meta.url).href;
const brotliUrl = new URL("brotli.wasm", import.meta.url).href;

// The module's code, fetched once for both copies.
let wasmBytes = null;
function wasmCode() {
  wasmBytes ??= fetch(wasmUrl).then((r) => {
    if (!r.ok) throw new Error(`kit.wasm could not be loaded (HTTP ${r.status})`);
    return r.arrayBuffer();
  });
  return wasmBytes;
}

// brotli's encoder, a module of its own that only a board's site needs: the
// kit's calls of it (tools/board/web/brotli-library.js) come here.
async function startBrotli() {
  const { default: createBrotli } = await import(brotliGlueUrl);
  const m = await createBrotli({ locateFile: (path) => (path.endsWith(".wasm") ? brotliUrl : path) });
  return {
    maxCompressedSize: (size) => m._BrotliEncoderMaxCompressedSize(size),
    compress(bytes, quality, lgwin, mode) {
      const room = m._BrotliEncoderMaxCompressedSize(bytes.length);
      const input = m._malloc(bytes.length || 1), output = m._malloc(room), size = m._malloc(4);
      try {
        m.HEAPU8.set(bytes, input);
        m.HEAPU32[size >> 2] = room;
        if (!m._BrotliEncoderCompress(quality, lgwin, mode, bytes.length, input, size, output)) return null;
        return m.HEAPU8.slice(output, output + m.HEAPU32[size >> 2]);
      } finally {
        m._free(input);
        m._free(output);
        m._free(size);
      }
    },
  };
}

// One copy of the module, with its calls. `wasm` is the code (an
// ArrayBuffer), given so a worker need not fetch it again.
export async function startCore(wasm) {
  const { default: createKit } = await import(glueUrl);
  const module = await createKit({
    wasmBinary: wasm,
    locateFile: (path) => (path.endsWith(".wasm") ? wasmUrl : path),
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
  });
  const FS = module.FS;
  FS.mkdirTree(kWork);
  FS.chdir(kWork);

  const call = (name, types, args) => JSON.parse(module.ccall(name, "string", types, args));
  const removeTree = (path) => {
    if (!FS.analyzePath(path).exists) return;
    const walk = (p) => {
      const st = FS.lstat(p);
      if (FS.isDir(st.mode)) {
        for (const e of FS.readdir(p)) if (e !== "." && e !== "..") walk(`${p}/${e}`);
        FS.rmdir(p);
      } else {
        FS.unlink(p);
      }
    };
    walk(path);
  };
  const writeTree = (path, files) => {
    removeTree(path);
    FS.mkdirTree(path);
    for (const [name, bytes] of files) {
      const at = `${path}/${name}`;
      FS.mkdirTree(at.slice(0, at.lastIndexOf("/")));
      FS.writeFile(at, bytes);
    }
  };
  const readTree = (path) => {
    const out = new Map();
    const walk = (p, prefix) => {
      for (const e of FS.readdir(p)) {
        if (e === "." || e === "..") continue;
        const st = FS.stat(`${p}/${e}`);
        if (FS.isDir(st.mode)) walk(`${p}/${e}`, `${prefix}${e}/`);
        else out.set(`${prefix}${e}`, FS.readFile(`${p}/${e}`));
      }
    };
    if (FS.analyzePath(path).exists) walk(path, "");
    return out;
  };
  const one = (path, bytes) => {
    FS.writeFile(path, bytes);
    return path;
  };
  // The folder the board is in for this call: its name is the one messages give.
  const board = (dir, files) => {
    writeTree(`${kWork}/${dir}`, files);
    return dir;
  };

  return {
    check(dir, files) { return call("kit_check", ["string"], [board(dir, files)]); },
    checkText(dir, files) { return call("kit_check_text", ["string"], [board(dir, files)]); },
    make(dir, files) {
      const r = call("kit_make", ["string", "string"], [board(dir, files), kOut]);
      if (r.files) r.files = readTree(kOut);
      return r;
    },
    async page(dir, files, site) {
      module.brotli ??= await startBrotli();
      writeTree(kSite, site);
      const r = call("kit_page", ["string", "string", "string"], [board(dir, files), kSite, kOut]);
      if (r.files) r.files = readTree(kOut);
      removeTree(kSite);
      return r;
    },
    face(dir, files) { return call("kit_face", ["string"], [board(dir, files)]); },
    facePreview(dir, files) {
      const r = call("kit_face_preview", ["string", "string"], [board(dir, files), kOut]);
      if (r.good) r.files = readTree(kOut);
      return r;
    },
    settings(dir, files) { return call("kit_settings", ["string"], [board(dir, files)]); },
    module(bytes) { return call("kit_module", ["string"], [one("/module", bytes)]); },
    screen(bytes, depth) { return call("kit_screen", ["string", "number"], [one("/cells", bytes), depth]); },
    ansCells(bytes, depth) {
      const r = call("kit_ans_cells", ["string", "number", "string"], [one("/ans", bytes), depth, "/cells"]);
      if (!r.error) r.cells = { depth, bytes: FS.readFile("/cells") };
      return r;
    },
    cellsAns(cells) {
      const r = call("kit_cells_ans", ["string", "number", "string"], [one("/cells", cells.bytes), cells.depth, "/ans"]);
      if (!r.error) r.bytes = FS.readFile("/ans");
      return r;
    },
    voice(wav) {
      const r = call("kit_voice", ["string", "string"], [one("/voice.wav", wav), "/voice.raw"]);
      if (!r.error) r.sample = new Int8Array(FS.readFile("/voice.raw").buffer);
      return r;
    },
    png(rgb, width, height) {
      const r = call("kit_png", ["string", "number", "number", "string"], [one("/pixels", rgb), width, height, "/png"]);
      if (!r.error) r.bytes = FS.readFile("/png");
      return r;
    },
  };
}

// The worker's side of the long calls, one after the other; `ready`
// resolves once its copy of the module runs.
function startWorker(wasm) {
  const worker = new Worker(new URL("kit-worker.js", import.meta.url), { type: "module" });
  let next = 0;
  const waiting = new Map();
  let failStart = null;
  worker.addEventListener("message", (e) => {
    const { id, result, error } = e.data;
    const w = waiting.get(id);
    waiting.delete(id);
    if (error !== undefined) w.fail(new Error(error));
    else w.ok(result);
  });
  const started = new Promise((_, fail) => { failStart = fail; });
  worker.addEventListener("error", (e) => failStart(new Error(e.message || "the kit's worker did not start")));
  const call = (op, args) => {
    const id = next++;
    return new Promise((ok, fail) => {
      waiting.set(id, { ok, fail });
      worker.postMessage({ id, op, args });
    });
  };
  return { ready: Promise.race([call("start", [wasm]), started]), call };
}

// The kit: loadKit() resolves once both copies run (or the page's alone).
export async function loadKit() {
  const wasm = await wasmCode();
  const core = await startCore(wasm);
  let worker = null;
  try {
    // The worker's copy gets the code with its first message.
    worker = startWorker(wasm);
    await worker.ready;
  } catch (err) {
    console.warn(`The kit runs in the page alone: ${err.message}`);
    worker = null;
  }
  const long = (op, args) => (worker ? worker.call(op, args) : Promise.resolve(core[op](...args)));

  const screenOf = (cells, depth) => core.screen(cells.bytes, depth ?? cells.depth);
  return {
    // The whole board checked: {good, problems, notes, lines, summary, name},
    // each problem {file, line, column, text, said} (said: the kit's line).
    check: (files, dir = "board") => long("check", [dir, files]),
    // At once, in the page: the problems of board.toml, pages.txt and the two
    // screens alone, by the same checks ({problems}).
    checkText: (files, dir = "board") => core.checkText(dir, files),
    // The board made: the check's answer and files (loader: the page's program
    // file, apocalyp.669, picture.raw, pal.bin, frame.bin, made/*.png).
    make: (files, dir = "board") => long("make", [dir, files]),
    // The board's program file for the page (its data block and tail).
    async programFile(files, dir = "board") {
      const r = await long("make", [dir, files]);
      if (!r.files) throw new Error(r.error ?? r.lines?.join("\n") ?? "the board has problems");
      return r.files.get("loader");
    },
    // The board's page on the site's files: the files `loader-board page` writes.
    async site(files, siteFiles, dir = "board") {
      const r = await long("page", [dir, files, siteFiles]);
      if (!r.files) throw new Error(r.error ?? r.lines?.join("\n") ?? "the board has problems");
      return r.files;
    },
    // A screen's crunched size and row count against what the kit takes.
    sizeOf: (cells, depth) => {
      const r = screenOf(cells, depth);
      return { bytes: r.bytes, limit: r.limit, rows: r.rows, rowsLimit: r.rowsLimit };
    },
    crunchedSize: (cells, depth) => screenOf(cells, depth).bytes,
    // A screen's problems as the kit words them, each at its row and column (from 1; 0: the whole row).
    screenProblems: (cells, depth) => screenOf(cells, depth).problems,
    // A WAV as the kit shapes the voice: {ok, problems, sample (8-bit), rate, samples, limitSamples}.
    voice: (wav) => core.voice(wav),
    // The eye and mouth boxes (from 1, [left, top, right, bottom]) board.toml
    // gives or the kit finds on face.png, and where they must lie.
    face: (files, dir = "board") => core.face(dir, files),
    // The face alone, made as the kit makes it: {good, problems, notes, from,
    // files: picture.raw, pal.bin, frame.bin}.
    facePreview: (files, dir = "board") => long("facePreview", [dir, files]),
    // board.toml's values as they stand, each key's line: {parsed, values, lines, eyes, mouth}.
    settings: (files, dir = "board") => core.settings(dir, files),
    // A module as the player takes it: {ok, title, format}.
    module: (bytes) => core.module(bytes),
    ansCells: (bytes, depth) => core.ansCells(bytes, depth),
    cellsAns: (cells) => core.cellsAns(cells),
    png: (rgb, width, height) => core.png(rgb, width, height),
  };
}
