// The browser test's launch (site.mjs) leaves no browser and no profile
// behind: not after close(), not when the launch fails, and not when the test
// process ends without closing it (a failed run, an uncaught error, Ctrl+C).
// Each case runs in a process of its own with a temporary folder of its own.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const site = path.join(path.dirname(fileURLToPath(import.meta.url)), "site.mjs");
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Runs `body` (a module's text, after `browser` is launched) in a node process
// whose temporary folder is `tmp`; resolves to its exit and the launched
// browser's process id and profile, which it prints as its first line.
function runLauncher(browserName, body, tmp, env = {}, signal = null) {
  const script = `import { launch } from ${JSON.stringify(site)};
    const browser = await launch(${JSON.stringify(browserName)});
    console.log(JSON.stringify({ pid: browser.browser.process().pid, profile: browser.profile }));
    ${body}`;
  const child = spawn(process.execPath, ["--input-type=module", "-e", script],
    { env: { ...process.env, TMPDIR: tmp, ...env }, stdio: ["ignore", "pipe", "pipe"] });
  let out = "", err = "";
  child.stdout.on("data", (d) => {
    out += d;
    if (signal && out.includes("\n")) child.kill(signal);
  });
  child.stderr.on("data", (d) => { err += d; });
  return new Promise((ok) => child.on("close", (code, sig) => {
    let launched = null;
    try {
      launched = JSON.parse(out.split("\n")[0]);
    } catch {
      // The launch failed: nothing was printed.
    }
    ok({ code, signal: sig, launched, out, err });
  }));
}

// Whether any process of the group `pid` leads is still there.
function groupAlive(pid) {
  try {
    process.kill(-pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function nothingLeft(tmp, launched, what) {
  if (launched) {
    for (let i = 0; i < 100 && groupAlive(launched.pid); i++) await sleep(50);
    assert.equal(groupAlive(launched.pid), false, `${what}: the browser's processes are gone`);
  }
  assert.deepEqual(await readdir(tmp), [], `${what}: nothing is left in the temporary folder`);
}

for (const browserName of ["chromium", "firefox"]) {
  describe(`${browserName} launched for the browser test`, () => {
    const cases = [
      { what: "closed", body: "await browser.close();", code: 0 },
      { what: "the process exits with the browser open", body: "process.exit(1);", code: 1 },
      { what: "an uncaught error with the browser open", body: "throw new Error('a failed test');", code: 1 },
      { what: "Ctrl+C with the browser open", body: "await new Promise(() => setInterval(() => {}, 1000));", signal: "SIGINT", code: 130 },
    ];
    for (const c of cases) {
      test(c.what, async () => {
        const tmp = await mkdtemp(path.join(tmpdir(), "loader-site-test-"));
        try {
          const r = await runLauncher(browserName, c.body, tmp, {}, c.signal);
          assert.ok(r.launched, `the browser started: ${r.err}`);
          assert.equal(r.code, c.code, r.err);
          await nothingLeft(tmp, r.launched, c.what);
        } finally {
          await rm(tmp, { recursive: true, force: true });
        }
      });
    }

    test("a launch that fails", async () => {
      const tmp = await mkdtemp(path.join(tmpdir(), "loader-site-test-"));
      try {
        const r = await runLauncher(browserName, "", tmp, { CHROMIUM: "/bin/false", FIREFOX: "/bin/false" });
        assert.equal(r.launched, null, r.out);
        assert.notEqual(r.code, 0, "the launch reports its failure");
        await nothingLeft(tmp, null, "a failed launch");
      } finally {
        await rm(tmp, { recursive: true, force: true });
      }
    });
  });
}
