// The intro in a web page (this tree built with emscripten, the preset web).
// The address may carry a key script (#keys=...).
#include "main/program.h"
#include "platform/web/page.h"

int main() {
  loader::reset_program();
  return pc::run_in_page(loader::program, loader::board_data());
}
