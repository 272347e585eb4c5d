// espeak-ng for the page: a line of text spoken into 16-bit samples at the
// library's rate (22050 Hz), with the data folder at /espeak-ng-data that the
// build packs beside the module. The text is taken as espeak-ng's command
// takes a file (-f): its own encoding found, [[phonemes]] read, a pause at
// its end.
#include <stdlib.h>
#include <string.h>

#include <emscripten.h>
#include <espeak-ng/espeak_ng.h>

static short* samples;
static size_t count, room;
static int out_of_memory;

static int take(short* wav, int n, espeak_EVENT* events) {
  (void)events;
  if (wav == NULL || n <= 0) return 0;
  if (count + (size_t)n > room) {
    size_t want = room ? room * 2 : 1 << 16;
    while (want < count + (size_t)n) want *= 2;
    short* grown = realloc(samples, want * sizeof *samples);
    if (grown == NULL) {
      out_of_memory = 1;
      return 1;  // stops the synthesis
    }
    samples = grown;
    room = want;
  }
  memcpy(samples + count, wav, (size_t)n * sizeof *samples);
  count += (size_t)n;
  return 0;
}

// The library's sample rate, or a negative espeak-ng status.
EMSCRIPTEN_KEEPALIVE int voice_start(void) {
  espeak_ng_InitializePath("/espeak-ng-data");
  espeak_ng_STATUS status = espeak_ng_Initialize(NULL);
  if (status == ENS_OK) status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, NULL);
  if (status != ENS_OK) return -(int)(status & 0x7fffffff);
  espeak_SetSynthCallback(take);
  return espeak_ng_GetSampleRate();
}

// Speaks TEXT (UTF-8) with the voice VOICE ("en-us+f3") at WPM words a minute
// with WORD_GAP (10 ms units at the normal rate) between words: the number of
// samples made (voice_samples() has them), or a negative espeak-ng status.
EMSCRIPTEN_KEEPALIVE int voice_speak(const char* text, const char* voice, int wpm, int word_gap) {
  count = 0;
  out_of_memory = 0;
  espeak_ng_STATUS status = espeak_ng_SetVoiceByName(voice);
  if (status == ENS_OK) status = espeak_ng_SetParameter(espeakRATE, wpm, 0);
  if (status == ENS_OK) status = espeak_ng_SetParameter(espeakWORDGAP, word_gap, 0);
  if (status == ENS_OK)
    status = espeak_ng_Synthesize(text, strlen(text) + 1, 0, POS_CHARACTER, 0,
                                  espeakCHARS_AUTO | espeakPHONEMES | espeakENDPAUSE, NULL, NULL);
  if (status == ENS_OK) status = espeak_ng_Synchronize();
  if (status != ENS_OK) return -(int)(status & 0x7fffffff);
  if (out_of_memory) return -1;
  return (int)count;
}

EMSCRIPTEN_KEEPALIVE const short* voice_samples(void) { return samples; }

// What espeak-ng says of a status that voice_start or voice_speak gave (negated).
EMSCRIPTEN_KEEPALIVE const char* voice_message(int status) {
  static char text[512];
  espeak_ng_GetStatusCodeMessage((espeak_ng_STATUS)status, text, sizeof text);
  return text;
}
