// The page's browser test in Debian's chromium (see page_suite.mjs).
import { pageTests } from "./page_suite.mjs";

pageTests("chromium");
