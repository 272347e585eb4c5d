// The page's files made from the others: the web app manifest (named with
// the page's title) and embedded.js, the program and its files for a page
// opened as a file.
//   node site_files.mjs SITE_DIR
// SITE_DIR holds the built index.html, intro.wasm, loader and apocalyp.669.
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

const [site] = process.argv.slice(2);
if (!site) {
  console.error("usage: node site_files.mjs SITE_DIR");
  process.exit(2);
}
const inSite = (name) => path.join(site, name);

// ---- the manifest -----------------------------------------------------------

function pageTitle(html) {
  const m = /<title>([^<]*)<\/title>/.exec(html);
  if (!m) throw new Error("index.html has no <title>");
  const named = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
  return m[1].replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, e) => {
    if (e[0] !== "#") return named[e.toLowerCase()] ?? whole;
    return String.fromCodePoint(e[1] === "x" || e[1] === "X" ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
  });
}
const title = pageTitle(readFileSync(inSite("index.html"), "utf8"));
const manifest = {
  name: title,
  short_name: title.length > 24 ? title.slice(0, 24).trimEnd() : title,
  start_url: "./index.html",
  scope: "./",
  display: "fullscreen",
  orientation: "landscape",
  background_color: "#000000",
  theme_color: "#000000",
  icons: [
    { src: "icon-192.png", sizes: "192x192", type: "image/png" },
    { src: "icon-512.png", sizes: "512x512", type: "image/png" },
  ],
};
writeFileSync(inSite("manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");

// ---- embedded.js ------------------------------------------------------------------

const embedded = ["intro.wasm", "loader", "apocalyp.669"]
  .map((name) => `  ${JSON.stringify(name)}: "${readFileSync(inSite(name)).toString("base64")}",`);
writeFileSync(inSite("embedded.js"),
  "// The program and its files for the page opened as a file (made by the build).\n" +
  `window.loaderEmbedded = {\n${embedded.join("\n")}\n};\n`);
