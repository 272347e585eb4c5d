// The program body: start screen and form, the choice of output device and
// mixing rate, the picture scene, the temporary module file, the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/program_image.h"

namespace loader {

// The whole run; ends by returning (exit code 0) or through pc::halt.
void program();

// Puts every unit's state back as the process starts with it (the form, the
// music kit, the sound stream, the show's scenes and picture copy), so a
// process may run the program again and get the same run; each backend's
// start calls it before a run. The board's data is left as it was loaded. It
// forgets the sound device too, so it comes before the backend sets one.
void reset_program();

// The program's initialised data that differs from board to board, as the
// program file's board data block fills it before the program runs: the
// palette, the pages, the font and face sheets, the two crunched screens and
// the board's name.
std::vector<pc::DataSlot> board_data();
// The board's name as the block gave it ("NIGHTFALL BBS"); a window's title
// is the name and " loader".
std::string board_name();

// The device id a device field text selects, or nullptr for none.
const char* device_id_for(std::string_view device_text);
// Sets music::DevID, music::ShellHz and music::DesiredHz from the form's two texts.
void choose_output(std::string_view device_text, std::string_view processor_text);

}  // namespace loader
