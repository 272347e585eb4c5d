// The kit's worker: a second copy of the board kit's module (kit.js), for
// the calls that take a while (the whole check, the program file, the
// site), so the page goes on answering meanwhile. Its first message brings
// the module's code; each later one is a call, answered in turn.
"use strict";

import { startCore } from "./kit.js";

let core = null;
self.addEventListener("message", async (e) => {
  const { id, op, args } = e.data;
  try {
    if (op === "start") {
      core = startCore(args[0]);
      await core;
      self.postMessage({ id, result: true });
      return;
    }
    const result = await (await core)[op](...args);
    self.postMessage({ id, result });
  } catch (err) {
    self.postMessage({ id, error: err?.message ?? String(err) });
  }
});
