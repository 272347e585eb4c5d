// Compiles the data espeak-ng needs to speak English (US and UK) into a
// data folder: the phoneme tables and their sounds, the intonations and the
// English dictionary. Built for this machine from Debian's espeak-ng source
// and run by espeak-ng-data.sh, which lays out the sources:
//   espeak-ng-data WORK
// WORK/phsource holds a master phoneme file naming only the base and English
// tables (and the intonations), WORK/dictsource the dictionary's sources
// (en_rules, en_list), WORK/espeak-ng-data the voice files (lang/gmw/en, ...);
// the compiled files go there too.
#include <stdio.h>
#include <string.h>

#include <espeak-ng/espeak_ng.h>

static int failed(const char* what, espeak_ng_STATUS status, espeak_ng_ERROR_CONTEXT context) {
  if (status == ENS_OK) return 0;
  fprintf(stderr, "espeak-ng-data: %s: ", what);
  espeak_ng_PrintStatusCodeMessage(status, stderr, context);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: espeak-ng-data WORK\n");
    return 2;
  }
  char phsource[4096], dictsource[4096], data[4096];
  snprintf(phsource, sizeof phsource, "%s/phsource", argv[1]);
  snprintf(dictsource, sizeof dictsource, "%s/dictsource/", argv[1]);
  snprintf(data, sizeof data, "%s/espeak-ng-data", argv[1]);
  espeak_ng_ERROR_CONTEXT context = NULL;
  // What the compilers say of each table and rule goes nowhere; errors come
  // back as status. The phoneme compilers close the log they are given.
  FILE* log = fopen("/dev/null", "w");
  espeak_ng_InitializePath(data);
  if (failed("the phoneme tables", espeak_ng_CompilePhonemeDataPath(22050, phsource, data, log, &context), context))
    return 1;
  // From DATA/../phsource, the folder beside it.
  log = fopen("/dev/null", "w");
  if (failed("the intonations", espeak_ng_CompileIntonation(log, &context), context)) return 1;
  if (failed("the data just compiled", espeak_ng_Initialize(&context), context)) return 1;
  if (failed("the output", espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, NULL), NULL)) return 1;
  // The dictionary is compiled for the voice's language; its own file is not there yet, as it says.
  if (failed("the voice en", espeak_ng_SetVoiceByName("en"), NULL)) return 1;
  log = fopen("/dev/null", "w");
  if (failed("the English dictionary", espeak_ng_CompileDictionary(dictsource, "en", log, 0, &context), context))
    return 1;
  fclose(log);
  return 0;
}
