// The screen editor's input latency: from a key or a stroke's move (the input
// event's time stamp) to the end of drawing the frame that shows it, as the
// editor measures it when window.loaderEditorLatency is set
// (web/make/editor.js), on its test page (tests/web/editor_page/) in headless
// chromium and firefox-esr: keys typed into the start screen (80x25, with the
// form over it), half blocks stroked with the mouse across the end screen
// (80x50), and in chromium a finger's stroke on a phone-sized touch screen
// (390x844) with the processor slowed four times, as a phone's. Median, 95th
// percentile and the largest, in milliseconds, and of them the editor's own
// work in the frame (composing the cells and drawing the changed ones). Run after scripts/build-web.sh
// and npm ci in tests/web:
//   node bench/editor_latency.mjs [--inputs N]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { serve, launch } from "../tests/web/site.mjs";
import { makeEditorSite } from "../tests/web/editor_site.mjs";

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const inputs = Number(option("--inputs", 200));
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

function figures(list) {
  const ms = list.map((x) => x.ms).sort((a, b) => a - b);
  if (!ms.length) return "no inputs measured";
  const at = (q) => ms[Math.min(ms.length - 1, Math.floor(q * ms.length))];
  const draw = list.map((x) => x.drawMs).sort((a, b) => a - b);
  return `median ${at(0.5).toFixed(1)} ms, 95th percentile ${at(0.95).toFixed(1)} ms, largest ${ms.at(-1).toFixed(1)} ms ` +
    `(${ms.length} inputs; the editor's drawing of the frame: median ${draw[Math.floor(draw.length / 2)].toFixed(1)} ms)`;
}

async function editorPage(browser, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(() => { window.loaderEditorLatency = []; });
  await page.goto(site.url + "index.html");
  await page.waitForFunction(() => window.editorsReady, { timeout: 10000 });
  return page;
}
const box = (page, which) => page.$eval(`#${which} .ed-screen`, (c) => {
  c.scrollIntoView({ block: "nearest" });
  const b = c.getBoundingClientRect();
  return { x: b.left, y: b.top, w: b.width, h: b.height };
});
const taken = (page, kind) => page.evaluate((k) => window.loaderEditorLatency.filter((x) => x.kind === k), kind);

const work = mkdtempSync(path.join(tmpdir(), "editor-latency-"));
const site = await serve(makeEditorSite(path.join(work, "site")));
try {
  for (const name of ["chromium", "firefox"]) {
    const browser = await launch(name);
    try {
      const page = await editorPage(browser.browser, { width: 1000, height: 2200 });
      // Keys: a letter every 40 ms, each its own frame, along the rows.
      let b = await box(page, "start");
      await page.mouse.click(b.x + 5, b.y + 5);
      for (let k = 0; k < inputs; k++) {
        await page.keyboard.press(String.fromCharCode(65 + (k % 26)));
        if (k % 70 === 69) await page.keyboard.press("Enter");
        await sleep(40);
      }
      console.log(`${name}, a key to its frame: ${figures(await taken(page, "key"))}`);
      // Strokes: half blocks with the mouse, a move every 20 ms.
      await page.click("#end [data-tool=blocks]");
      b = await box(page, "end");
      await page.mouse.move(b.x + 2, b.y + 2);
      await page.mouse.down();
      for (let k = 0; k < inputs; k++) {
        const t = k / inputs;
        await page.mouse.move(b.x + b.w * (0.05 + 0.9 * t), b.y + b.h * (0.5 + 0.4 * Math.sin(t * 12)));
        await sleep(20);
      }
      await page.mouse.up();
      console.log(`${name}, a stroke's move to its frame: ${figures(await taken(page, "stroke"))}`);
      await page.close();

      if (name === "chromium") {
        const phone = await editorPage(browser.browser, { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
        const cdp = await phone.createCDPSession();
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
        await phone.tap("#start [data-tool=blocks]");
        b = await box(phone, "start");
        await phone.touchscreen.touchStart(b.x + 3, b.y + 3);
        for (let k = 0; k < inputs; k++) {
          const t = k / inputs;
          await phone.touchscreen.touchMove(b.x + b.w * (0.05 + 0.9 * t), b.y + b.h * (0.5 + 0.4 * Math.sin(t * 12)));
          await sleep(20);
        }
        await phone.touchscreen.touchEnd();
        console.log(`${name}, 390x844 touch, processor slowed 4x, a finger's move to its frame: ${figures(await taken(phone, "stroke"))}`);
        await phone.close();
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  await site.close();
  rmSync(work, { recursive: true, force: true });
}
