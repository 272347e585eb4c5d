// The voice panel's browser test in Debian's firefox-esr (see voice_suite.mjs).
import { voiceTests } from "./voice_suite.mjs";

voiceTests("firefox");
