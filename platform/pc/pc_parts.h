// What the PC's pieces share inside the stand-in, and no program unit sees:
// the bound machine's backend, and numbers as the trace lines write them.
#pragma once

#include <cstdio>
#include <string>

#include "platform/pc/pc.h"

namespace pc {

// The backend of the bound machine: what every wait lets time pass on.
inline Backend& backend() { return *machine().backend; }

// v as "0x" and digits upper-case hex digits.
inline std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

}  // namespace pc
