// The page's size and speed: the transfer size of build/web/ (gzip as a web
// server compresses on the fly, and what scripts/serve-web.mjs sends: the
// brotli or gzip copy the build wrote), the time from navigation to the first
// picture in headless chromium (cold cache, median of runs), the time to the
// start screen on chromium's Slow 3G with the time intro.wasm took to arrive,
// and the share of a core the page's main thread uses in the show (the
// browser's own task time over a span of wall time). Run after
// scripts/build-web.sh and npm ci in tests/web:
//   node bench/web_bench.mjs [--runs N] [--slow-runs N] [--site DIR]
import { readdirSync, readFileSync, existsSync } from "node:fs";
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
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Every file a browser fetches (not the compressed copies, not embedded.js).
let raw = 0, packed = 0, sent = 0;
for (const name of readdirSync(siteDir).filter((n) => !/\.(br|gz)$/.test(n) && n !== "embedded.js").sort()) {
  const file = path.join(siteDir, name);
  const bytes = readFileSync(file);
  const gz = gzipSync(bytes, { level: 9 }).length;
  const copy = [".br", ".gz"].map((s) => file + s).find((f) => existsSync(f));
  const out = copy ? readFileSync(copy).length : bytes.length;
  raw += bytes.length;
  packed += gz;
  sent += out;
  console.log(`  ${name.padEnd(20)} ${String(bytes.length).padStart(8)} bytes, ${String(gz).padStart(7)} gzip, ` +
    `${String(out).padStart(7)} sent${copy ? ` (${path.extname(copy).slice(1)})` : ""}`);
}
console.log(`transfer size: ${(packed / 1024).toFixed(0)} KiB gzip, ${(sent / 1024).toFixed(0)} KiB as served ` +
  `(${(raw / 1024).toFixed(0)} KiB raw)`);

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
    })));
    await context.close();
  }
  if (slowRuns > 0) console.log(`Slow 3G: start screen at ${median(slow.map((x) => x.first)).toFixed(0)} ms median of ${slowRuns}, ` +
    `intro.wasm in at ${median(slow.map((x) => x.wasm)).toFixed(0)} ms ` +
    `(${slow.map((x) => `${x.first.toFixed(0)}/${x.wasm.toFixed(0)}`).join(", ")})`);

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
  console.log(`share of a core in the show: ${(share * 100).toFixed(1)} % (main thread task time over ${spanMs / 1000} s)`);
} finally {
  await chromium.close();
  await site.close();
}
