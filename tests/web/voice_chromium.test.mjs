// The voice panel's browser test in Debian's chromium (see voice_suite.mjs).
import { voiceTests } from "./voice_suite.mjs";

voiceTests("chromium");
