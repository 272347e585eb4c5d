// Helpers of the browser test: a static server for the built page, and
// Debian's chromium or firefox-esr, headless, with a fresh profile.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer, { PredefinedNetworkConditions } from "puppeteer-core";

// The server run-web.sh runs: pre-compressed copies where the browser takes them.
export { serve } from "../../scripts/serve-web.mjs";
// The network conditions of chromium's DevTools (Slow 3G, ...).
export { PredefinedNetworkConditions };

// The browsers the page is tested in: Debian's chromium and firefox-esr, or
// the ones CHROMIUM and FIREFOX name.
const browsers = {
  chromium: { env: "CHROMIUM", paths: ["/usr/bin/chromium", "/usr/bin/chromium-browser"], pkg: "chromium" },
  firefox: { env: "FIREFOX", paths: ["/usr/bin/firefox-esr", "/usr/bin/firefox"], pkg: "firefox-esr" },
};

export function browserPath(name) {
  const b = browsers[name];
  const found = [process.env[b.env], ...b.paths].filter(Boolean).find((p) => existsSync(p));
  if (!found) throw new Error(`no ${name} found: install Debian's ${b.pkg} (scripts/setup.sh with LOADER_WEB_PACKAGES=1)`);
  return found;
}

// The browser, headless, on a fresh profile: chromium over its DevTools
// protocol (the sandbox off only when running as root, where chromium
// refuses it), Firefox over WebDriver BiDi. The profile goes with the
// browser: at close(), when the launch fails, and when this process ends
// without close() (a failed run, Ctrl+C), when puppeteer kills the browser.
// firefoxPrefs and chromiumArgs are added to the browser's own.
export async function launch(name = "chromium", firefoxPrefs = {}, chromiumArgs = []) {
  const profile = await mkdtemp(path.join(tmpdir(), `loader-web-${name}-`));
  let browser;
  try {
    // The browser's own temporary files (chromium's lock socket, ...) go in
    // the profile too: a killed browser leaves them.
    await mkdir(path.join(profile, "tmp"));
    const env = { ...process.env, TMPDIR: path.join(profile, "tmp") };
    if (name === "firefox") {
      browser = await puppeteer.launch({ browser: "firefox", executablePath: browserPath(name), headless: true, userDataDir: profile,
        extraPrefsFirefox: firefoxPrefs, env });
    } else {
      const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage", `--user-data-dir=${profile}`, ...chromiumArgs];
      if (process.getuid?.() === 0) args.push("--no-sandbox");
      browser = await puppeteer.launch({ executablePath: browserPath(name), headless: true, args, pipe: true, env });
    }
  } catch (err) {
    await rm(profile, { recursive: true, force: true, maxRetries: 5 });
    throw err;
  }
  // After puppeteer's own hook, which kills the browser.
  const removeProfile = () => {
    try {
      rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    } catch (err) {
      console.error(`cannot remove the browser's profile ${profile}: ${err.message}`);
    }
  };
  process.on("exit", removeProfile);
  return {
    name,
    browser,
    profile,
    // The browser ends even when it does not answer (its process group
    // killed after 10 s), and its profile goes in any case.
    close: async () => {
      let timer;
      try {
        await Promise.race([browser.close(),
          new Promise((_, fail) => { timer = setTimeout(fail, 10000, new Error(`${name} did not close`)); })]);
      } catch {
        const pid = browser.process()?.pid;
        try {
          if (pid) process.kill(-pid, "SIGKILL");
        } catch {
          // Gone already.
        }
      } finally {
        clearTimeout(timer);
        process.off("exit", removeProfile);
        await rm(profile, { recursive: true, force: true, maxRetries: 5 });
      }
    },
  };
}
