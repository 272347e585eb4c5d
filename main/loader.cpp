// The intro in a window, titled by the board's name. It reads no arguments.
#include "main/program.h"
#include "platform/sdl/window.h"
#include "window_title.h"  // made by the board kit from board.toml

int main() { return pc::run_in_window(loader::program, LOADER_WINDOW_TITLE); }
