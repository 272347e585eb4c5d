// The make page's browser test in Debian's chromium (see make_suite.mjs).
import { makeTests } from "./make_suite.mjs";

makeTests("chromium");
