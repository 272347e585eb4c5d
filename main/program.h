// The program body: start screen and form, the choice of output device and
// mixing rate, the picture scene, the temporary module file, the end.
#pragma once

#include <string_view>

namespace loader {

// The whole run; ends by returning (exit code 0) or through pc::halt.
void program();

// The device id a device field text selects, or nullptr for none.
const char* device_id_for(std::string_view device_text);
// Sets kit::DevID, kit::ShellHz and kit::DesiredHz from the form's two texts.
void choose_output(std::string_view device_text, std::string_view processor_text);

}  // namespace loader
