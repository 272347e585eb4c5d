// The page's size and speed: the transfer size of build/web/ compressed as a
// web server sends it (gzip), the time from navigation to the first picture
// in headless chromium (cold cache, median of runs), and the share of a core
// the page's main thread uses in the show (the browser's own task time over a
// span of wall time). Run after scripts/build-web.sh:
//   node bench/web_bench.mjs [--runs N]
import { readdirSync, readFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, launch } from "../tests/web/site.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const siteDir = path.join(root, "build/web");
const runsArg = process.argv.indexOf("--runs");
const runs = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 5;
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

let raw = 0, packed = 0;
for (const name of readdirSync(siteDir)) {
  const bytes = readFileSync(path.join(siteDir, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  packed += gz;
  console.log(`  ${name.padEnd(14)} ${String(bytes.length).padStart(8)} bytes, ${String(gz).padStart(7)} gzip`);
}
console.log(`transfer size: ${(packed / 1024).toFixed(0)} KiB gzip (${(raw / 1024).toFixed(0)} KiB raw)`);

const site = await serve(siteDir);
const chromium = await launch();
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
