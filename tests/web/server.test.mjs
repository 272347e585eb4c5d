// The page's server (scripts/serve-web.mjs) ends every connection when it is
// closed: a browser keeps connections open after its page is gone, some of
// them opened ahead and never used, and a close that waited for those would
// hold the browser test up until the browser dropped them (a minute or more).
// Node's own modules only: runs under ctest and npm test alike.
import { test } from "node:test";
import assert from "node:assert/strict";
import net from "node:net";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { serve } from "../../scripts/serve-web.mjs";

// A raw connection to the server, with what it has received and whether the
// server ended it.
function connect(url) {
  const { hostname, port } = new URL(url);
  const socket = net.connect(Number(port), hostname);
  const seen = { data: "", ended: new Promise((ok) => socket.on("close", ok)) };
  socket.on("data", (d) => { seen.data += d; });
  socket.on("error", () => {}); // a reset is an end too
  return new Promise((ok, fail) => {
    socket.once("connect", () => ok({ socket, seen }));
    socket.once("error", fail);
  });
}

async function until(what, ready) {
  for (let i = 0; i < 200 && !ready(); i++) await new Promise((ok) => setTimeout(ok, 10));
  assert.ok(ready(), what);
}

test("close() ends the connections a browser leaves open: unused, kept alive, and halfway through a request", async () => {
  const dir = await mkdtemp(path.join(tmpdir(), "loader-serve-test-"));
  const clients = [];
  let timer;
  try {
    await writeFile(path.join(dir, "index.html"), "<p>page</p>\n");
    const site = await serve(dir);
    const unused = await connect(site.url);
    const keptAlive = await connect(site.url);
    clients.push(unused.socket, keptAlive.socket);
    keptAlive.socket.write("GET /index.html HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n");
    await until("the kept-alive connection got its answer", () => keptAlive.seen.data.includes("<p>page</p>"));
    const halfway = await connect(site.url);
    clients.push(halfway.socket);
    halfway.socket.write("GET /index.html HTTP/1.1\r\nHost: x\r\n");

    // A close that waits on them would wait until the clients leave: here, for ever.
    const closed = await Promise.race([
      Promise.all([site.close(), unused.seen.ended, keptAlive.seen.ended, halfway.seen.ended]).then(() => true),
      new Promise((ok) => { timer = setTimeout(ok, 10000, false); }),
    ]);
    assert.ok(closed, "close() ended every connection");
    assert.equal(unused.seen.data, "", "the unused connection got nothing");
    assert.match(keptAlive.seen.data, /^HTTP\/1\.1 200 /);
    await assert.rejects(connect(site.url), "no new connection is taken");
    await site.close(); // a second close is harmless
  } finally {
    clearTimeout(timer);
    for (const c of clients) c.destroy();
    await rm(dir, { recursive: true, force: true });
  }
});
