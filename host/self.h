// Where this process's own file lies: the program file whose tail holds the
// payload, and the run folder beside it.
#pragma once

#include <string>

namespace host {

// The absolute path of the running executable; "/proc/self/exe" when the
// system does not say.
std::string own_program_file();

// The folder holding the running executable; "." when the system does not say.
std::string own_folder();

}  // namespace host
