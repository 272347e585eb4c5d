// Plain stand-ins for the screen editor and the voice panel, with their
// interfaces (mountEditor, mountVoice), for a site built without editor.js
// or voice.js: the page works without them, more plainly.
"use strict";

// The screen as text, one line a row: each character typed takes the
// place of the cell's, its colour kept.
export function mountEditor(element, options) {
  const depth = options.depth;
  let cells = { depth, bytes: new Uint8Array(options.cells.bytes) };
  const area = document.createElement("textarea");
  area.className = "screen-text";
  area.rows = depth;
  area.cols = 80;
  area.spellcheck = false;
  area.wrap = "off";
  area.setAttribute("aria-label", `The screen's characters, ${depth} rows of 80`);
  const size = document.createElement("p");
  size.className = "hint";
  const problems = document.createElement("ul");
  problems.className = "problems";
  element.replaceChildren(area, size, problems);

  const shown = (c) => (c >= 32 && c < 127 ? String.fromCharCode(c) : c === 0 ? " " : "\u00b7");
  function text() {
    const rows = [];
    for (let r = 0; r < depth; r++) {
      let row = "";
      for (let c = 0; c < 80; c++) row += shown(cells.bytes[(r * 80 + c) * 2]);
      rows.push(row);
    }
    return rows.join("\n");
  }
  function report() {
    const s = options.sizeOf?.(cells);
    if (s) size.textContent = `${s.bytes} of ${s.limit} bytes crunched, ${s.rows} of ${s.rowsLimit} rows`;
    problems.replaceChildren(...(options.problems?.(cells) ?? []).map((p) => {
      const li = document.createElement("li");
      li.textContent = (p.row ? `row ${p.row}${p.col ? `, column ${p.col}` : ""}: ` : "") + p.text;
      return li;
    }));
  }
  area.value = text();
  report();
  area.addEventListener("input", () => {
    const rows = area.value.split("\n");
    const next = new Uint8Array(cells.bytes);
    for (let r = 0; r < depth; r++)
      for (let c = 0; c < 80; c++) {
        const ch = rows[r]?.[c];
        const at = (r * 80 + c) * 2;
        if (ch === undefined) next[at] = 32;
        else if (ch !== "\u00b7") next[at] = ch.charCodeAt(0) < 127 && ch.charCodeAt(0) >= 32 ? ch.charCodeAt(0) : 32;
      }
    cells = { depth, bytes: next };
    report();
    options.onChange?.(cells);
  });
  return {
    setCells(c) {
      cells = { depth, bytes: new Uint8Array(c.bytes) };
      area.value = text();
      report();
    },
    cells: () => cells,
    destroy: () => element.replaceChildren(),
  };
}

// A WAV chosen or dropped, measured as the kit shapes it.
export function mountVoice(element, options) {
  const label = document.createElement("label");
  label.className = "button";
  label.textContent = "Choose a WAV";
  const input = document.createElement("input");
  input.type = "file";
  input.accept = ".wav,audio/wav";
  input.hidden = true;
  label.append(input);
  const said = document.createElement("p");
  said.className = "hint";
  element.replaceChildren(label, said);
  input.addEventListener("change", async () => {
    const file = input.files[0];
    if (!file) return;
    const wav = new Uint8Array(await file.arrayBuffer());
    const m = options.measure?.(wav);
    said.textContent = m ? (m.ok ? `${m.spanSeconds.toFixed(2)} s of words` : m.problems.join("; ")) : "";
    options.onVoice?.(wav, "dropped");
    input.value = "";
  });
  return { destroy: () => element.replaceChildren() };
}
