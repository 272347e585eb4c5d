// The screen editor's browser test in Debian's firefox-esr (see editor_suite.mjs).
import { editorTests } from "./editor_suite.mjs";

editorTests("firefox");
