// The intro in a window. It reads no arguments.
#include "main/program.h"
#include "platform/sdl/window.h"

int main() { return pc::run_in_window(loader::program); }
