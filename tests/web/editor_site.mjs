// The screen editor's test page as a folder to serve: the page and its
// stand-ins (editor_page/), and beside them in make/ the editor's files as
// the site has them (web/make/ and the built font file). For the browser
// test (editor_suite.mjs) and the latency bench (bench/editor_latency.mjs).
import { mkdirSync, symlinkSync, existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");

// The font file the site's build writes (scripts/build-web.sh).
export const editorFontFile = path.resolve(process.env.LOADER_WEB_SITE || path.join(root, "build/web-site"), "make/vga-font.bin");

// Makes the folder `dir` (which must not exist) of links to the page's files.
export function makeEditorSite(dir) {
  if (!existsSync(editorFontFile)) throw new Error(`${editorFontFile} is missing: run scripts/build-web.sh`);
  mkdirSync(path.join(dir, "make"), { recursive: true });
  for (const f of ["index.html", "standin.js"]) symlinkSync(path.join(here, "editor_page", f), path.join(dir, f));
  for (const f of ["editor.js", "ans.js", "screen-ops.js", "editor.css"]) symlinkSync(path.join(root, "web/make", f), path.join(dir, "make", f));
  symlinkSync(editorFontFile, path.join(dir, "make/vga-font.bin"));
  return dir;
}
