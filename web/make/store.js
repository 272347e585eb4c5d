// The work in progress, kept in the browser's IndexedDB so that a reload (or
// a browser closed and opened again) finds the board as it was left: its
// folder's files, its folder name, and the photo the face was cut from with
// where it was cut. Nothing leaves the browser.
"use strict";

const kDatabase = "loader-make";
const kStore = "work";
const kKey = "board";

function open() {
  return new Promise((ok, fail) => {
    const request = indexedDB.open(kDatabase, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(kStore);
    request.onsuccess = () => ok(request.result);
    request.onerror = () => fail(request.error ?? new Error("IndexedDB cannot be opened"));
    request.onblocked = () => fail(new Error("IndexedDB is held by another tab"));
  });
}

function inStore(mode, act) {
  return open().then((db) => new Promise((ok, fail) => {
    const tx = db.transaction(kStore, mode);
    const result = act(tx.objectStore(kStore));
    tx.oncomplete = () => {
      db.close();
      ok(result.result);
    };
    tx.onerror = tx.onabort = () => {
      db.close();
      fail(tx.error ?? new Error("IndexedDB refused the work"));
    };
  }));
}

// The work as it was saved ({dir, files: Map, photo, savedAt}), or null.
export async function loadWork() {
  const saved = await inStore("readonly", (store) => store.get(kKey));
  if (!saved || !Array.isArray(saved.files)) return null;
  return { ...saved, files: new Map(saved.files) };
}

// Keeps the work; resolves once it is stored.
export function saveWork(work) {
  const record = { dir: work.dir, files: [...work.files], photo: work.photo ?? null, savedAt: Date.now() };
  return inStore("readwrite", (store) => store.put(record, kKey));
}

export function forgetWork() {
  return inStore("readwrite", (store) => store.delete(kKey));
}
