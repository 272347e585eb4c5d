// The make page's browser test in Debian's firefox-esr (see make_suite.mjs).
import { makeTests } from "./make_suite.mjs";

makeTests("firefox");
