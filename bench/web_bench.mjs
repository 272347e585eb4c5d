// The page's size and speed: the transfer size of build/web/ (gzip as a web
// server compresses on the fly, and what scripts/serve-web.mjs sends: the
// brotli or gzip copy the build wrote), in all and before the start screen
// (the page, its script and style, the program and its program file), the
// time from navigation to the first picture in headless chromium (cold
// cache, median of runs), the time to the start screen on chromium's Slow 3G
// with the times intro.wasm and loader took to arrive, and the share of a
// core the page's main thread uses in the show (the browser's own task time
// over a span of wall time), beside a bare page's: a canvas of the page's
// size that 70 times a second moves a letter's worth of pixels one step on,
// and nothing else. Then how long the board kit takes to write a
// board's page from the site (loader-board page, the whole process's wall
// time, median of runs). Run after scripts/build-web.sh and npm ci in tests/web:
//   node bench/web_bench.mjs [--runs N] [--slow-runs N] [--kit-runs N] [--site DIR]
import { readdirSync, readFileSync, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { spawnSync } from "node:child_process";
import { tmpdir } from "node:os";
import { gzipSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, launch, PredefinedNetworkConditions } from "../tests/web/site.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const siteDir = path.resolve(option("--site", path.join(root, "build/web")));
const runs = Number(option("--runs", 5));
const slowRuns = Number(option("--slow-runs", 3));
const kitRuns = Number(option("--kit-runs", 10));
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Every file a browser fetches (not the compressed copies, not embedded.js,
// not the make page's folder, make/, which the intro's page never loads).
// The start screen waits for these.
const forStart = new Set(["index.html", "page.js", "page.css", "intro.js", "intro.wasm", "loader"]);
let raw = 0, packed = 0, sent = 0, sentForStart = 0;
for (const name of readdirSync(siteDir).filter((n) => !/\.(br|gz)$/.test(n) && n !== "embedded.js" &&
  statSync(path.join(siteDir, n)).isFile()).sort()) {
  const file = path.join(siteDir, name);
  const bytes = readFileSync(file);
  const gz = gzipSync(bytes, { level: 9 }).length;
  const copy = [".br", ".gz"].map((s) => file + s).find((f) => existsSync(f));
  const out = copy ? readFileSync(copy).length : bytes.length;
  raw += bytes.length;
  packed += gz;
  sent += out;
  if (forStart.has(name)) sentForStart += out;
  console.log(`  ${name.padEnd(20)} ${String(bytes.length).padStart(8)} bytes, ${String(gz).padStart(7)} gzip, ` +
    `${String(out).padStart(7)} sent${copy ? ` (${path.extname(copy).slice(1)})` : ""}`);
}
console.log(`transfer size: ${(packed / 1024).toFixed(0)} KiB gzip, ${(sent / 1024).toFixed(0)} KiB as served ` +
  `(${(raw / 1024).toFixed(0)} KiB raw); ${(sentForStart / 1024).toFixed(0)} KiB as served before the start screen ` +
  `(${[...forStart].join(", ")})`);

const site = await serve(siteDir);
const chromium = await launch("chromium");
try {
  const firsts = [];
  for (let i = 0; i < runs; i++) {
    const context = await chromium.browser.createBrowserContext(); // a cold cache each time
    const page = await context.newPage();
    await page.goto(site.url + "index.html", { waitUntil: "load" });
    await page.waitForFunction(() => window.loaderPage.firstFrameMs !== null, { polling: 20, timeout: 20000 });
    firsts.push(await page.evaluate(() => window.loaderPage.firstFrameMs));
    await context.close();
  }
  console.log(`time to first frame: ${median(firsts).toFixed(0)} ms median of ${runs} (${firsts.map((t) => t.toFixed(0)).join(", ")})`);

  const slow = [];
  for (let i = 0; i < slowRuns; i++) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.emulateNetworkConditions(PredefinedNetworkConditions["Slow 3G"]);
    await page.goto(site.url + "index.html", { waitUntil: "domcontentloaded", timeout: 120000 });
    await page.waitForFunction(() => window.loaderPage?.firstFrameMs != null, { polling: 50, timeout: 120000 });
    slow.push(await page.evaluate(() => ({
      first: window.loaderPage.firstFrameMs,
      wasm: performance.getEntriesByName(new URL("intro.wasm", location).href)[0]?.responseEnd ?? NaN,
      loader: performance.getEntriesByName(new URL("loader", location).href)[0]?.responseEnd ?? NaN,
    })));
    await context.close();
  }
  if (slowRuns > 0) console.log(`Slow 3G: start screen at ${median(slow.map((x) => x.first)).toFixed(0)} ms median of ${slowRuns}, ` +
    `intro.wasm in at ${median(slow.map((x) => x.wasm)).toFixed(0)} ms, loader at ${median(slow.map((x) => x.loader)).toFixed(0)} ms ` +
    `(${slow.map((x) => `${x.first.toFixed(0)}/${x.wasm.toFixed(0)}/${x.loader.toFixed(0)}`).join(", ")})`);

  const page = await chromium.browser.newPage();
  await page.goto(site.url + "index.html#keys=F10@0.5,ESC@60+3", { waitUntil: "load" });
  await page.mouse.click(100, 100);
  await page.waitForFunction(() => window.loaderPage.events.some((e) => e.event === "irqmask 0x7A"),
    { polling: 100, timeout: 30000 });
  await sleep(2000);
  const before = await page.metrics();
  const spanMs = 10000;
  await sleep(spanMs);
  const afterM = await page.metrics();
  const share = (afterM.TaskDuration - before.TaskDuration) / (spanMs / 1000);
  console.log(`share of a core in the show: ${(share * 100).toFixed(2)} % (main thread task time over ${spanMs / 1000} s)`);

  // The floor: a bare canvas of the page's own canvas size, 70 times a second
  // a 30x19 letter's pixels put at their next place, the place they left
  // cleared; measured as the page was, in the same browser right after it.
  const size = await page.evaluate(() => {
    const c = document.querySelector("canvas");
    return c ? { w: c.width, h: c.height } : { w: 640, h: 400 };
  });
  await page.close();
  const bare = await chromium.browser.newPage();
  await bare.setContent(`<canvas id="c" width="${size.w}" height="${size.h}"></canvas><script>
    const g = document.getElementById("c").getContext("2d");
    g.fillStyle = "#281440"; g.fillRect(0, 0, ${size.w}, ${size.h});
    const letter = g.createImageData(30, 19); letter.data.fill(230);
    let k = 0, x = 0, y = 0;
    setInterval(() => {
      g.fillRect(x, y, 30, 19);
      k += 1; x = (k * 8) % (${size.w} - 30); y = Math.floor(${size.h} * 0.7) + (Math.floor(k / 37) % 4) * 19;
      g.putImageData(letter, x, y);
    }, 1000 / 70);
  </script>`);
  await sleep(2000);
  const bareBefore = await bare.metrics();
  await sleep(spanMs);
  const bareAfter = await bare.metrics();
  const floor = (bareAfter.TaskDuration - bareBefore.TaskDuration) / (spanMs / 1000);
  console.log(`a bare ${size.w}x${size.h} canvas page at 70 Hz: ${(floor * 100).toFixed(2)} % of a core; ` +
    `the page's show ${(share / floor).toFixed(2)}x of it`);
} finally {
  await chromium.close();
  await site.close();
}

// loader-board page: the sample's page, and a new board's, from the site.
const kit = path.resolve(option("--kit", path.join(root, "build/tools/board/loader-board")));
const boardSite = path.resolve(option("--board-site", path.join(root, "build/web-site")));
if (kitRuns > 0 && existsSync(kit) && existsSync(boardSite)) {
  const work = mkdtempSync(path.join(tmpdir(), "loader-web-bench-"));
  try {
    const runKit = (args) => {
      const r = spawnSync(kit, args, { stdio: ["ignore", "ignore", "pipe"] });
      if (r.status !== 0) throw new Error(`${kit} ${args.join(" ")}: exit ${r.status}: ${r.stderr}`);
    };
    runKit(["new", path.join(work, "board"), "--name", "BENCH BBS"]);
    for (const [what, board] of [["the sample", path.join(root, "boards/nightfall")], ["a new board", path.join(work, "board")]]) {
      const times = [];
      for (let i = 0; i <= kitRuns; i++) {
        const out = path.join(work, `page-${i}`); // a fresh folder each time: every file written
        const start = process.hrtime.bigint();
        runKit(["page", board, out, "--site", boardSite]);
        if (i > 0) times.push(Number(process.hrtime.bigint() - start) / 1e9); // the first warms the caches
        rmSync(out, { recursive: true, force: true });
      }
      console.log(`loader-board page, ${what}: ${median(times).toFixed(3)} s median of ${kitRuns} ` +
        `(${Math.min(...times).toFixed(3)} to ${Math.max(...times).toFixed(3)})`);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
