// The page's browser test in Debian's firefox-esr (see page_suite.mjs).
import { pageTests } from "./page_suite.mjs";

pageTests("firefox");
