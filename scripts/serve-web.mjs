// A static server for the built page, on this machine only: each file as it
// is, or its pre-compressed copy (FILE.br, FILE.gz beside it) when the
// browser takes that encoding. Used by scripts/run-web.sh and the browser
// test. Node's own modules only.
//   node scripts/serve-web.mjs DIR [PORT]
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};
const encodings = [["br", ".br"], ["gzip", ".gz"]];

// The encodings a request's Accept-Encoding takes (q=0 refuses one).
function accepted(header) {
  const taken = new Set();
  for (const part of (header || "").split(",")) {
    const [name, ...params] = part.trim().split(";");
    const q = params.map((p) => /^\s*q=([0-9.]+)/.exec(p)).find(Boolean);
    if (name && !(q && Number(q[1]) === 0)) taken.add(name.trim().toLowerCase());
  }
  return taken;
}

async function fileStat(file) {
  try {
    const st = await stat(file);
    return st.isFile() ? st : null;
  } catch {
    return null;
  }
}

// Serves the files of dir on host:port (0: a free port); resolves to
// {url, close}. close() also drops open connections, as a server that went
// away would.
export async function serve(dir, { port = 0, host = "127.0.0.1" } = {}) {
  const root = path.resolve(dir);
  const server = createServer(async (req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    } catch {
      res.writeHead(400).end();
      return;
    }
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    let st = await fileStat(file);
    if (!st) {
      res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" }).end("not found\n");
      return;
    }
    // Asked again, a file that has not changed is not sent again.
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream", Vary: "Accept-Encoding",
      "Cache-Control": "no-cache" };
    let body = file;
    const taken = accepted(req.headers["accept-encoding"]);
    for (const [encoding, suffix] of encodings) {
      const copy = taken.has(encoding) && (await fileStat(file + suffix));
      if (copy) {
        headers["Content-Encoding"] = encoding;
        body = file + suffix;
        st = copy;
        break;
      }
    }
    headers.ETag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`;
    if (req.headers["if-none-match"] === headers.ETag) {
      res.writeHead(304, headers).end();
      return;
    }
    try {
      const bytes = await readFile(body);
      headers["Content-Length"] = bytes.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : bytes);
    } catch {
      res.writeHead(500).end();
    }
  });
  await new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, host, ok);
  });
  return {
    url: `http://${host}:${server.address().port}/`,
    close: () => new Promise((ok) => {
      server.close(ok);
      server.closeAllConnections();
    }),
  };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port = "8000"] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: node scripts/serve-web.mjs DIR [PORT]");
    process.exit(2);
  }
  try {
    const site = await serve(dir, { port: Number(port) });
    console.log(`Serving the intro at ${site.url}index.html (Ctrl+C stops)`);
  } catch (err) {
    console.error(`serve-web: cannot serve on port ${port}: ${err.message}`);
    process.exit(1);
  }
}
