// Readers of the program file's tail.
//
// A program file too short to hold the tail is read as an unreadable one:
// no pixel is drawn (the picture copy stays zeroed) and the temporary module
// file stays empty, instead of seeking to before the start of the file.
#include "show/payload.h"

#include "platform/pc/pc.h"
#include "show/vga.h"

namespace show {

scrr* pp = nullptr;

namespace {
constexpr int kBufBytes = 2048;

// Opens the program file positioned `from_end` bytes before its end; -1 when
// it cannot be opened or is too short to hold the tail.
int open_tail(int64_t from_end) {
  const int f = pc::dos_open_read(pc::program_path());
  if (f < 0) return -1;
  const int64_t size = pc::dos_file_size(f);
  if (size < kTailBytes || !pc::dos_seek(f, size - from_end)) {
    pc::dos_close(f);
    return -1;
  }
  return f;
}
}  // namespace

void reset_payload() { pp = nullptr; }

void initload() {
  VideoMode(pc::kModeVga);
  setpalz();
  affpic();
  fadein();
}

void affpic() {
  pp = reinterpret_cast<scrr*>(pc::get_mem(sizeof(scrr)));
  const int f = open_tail(kTailBytes);
  if (f < 0) return;
  uint8_t buf[kBufBytes + 1];  // counted from 1
  int32_t ii = 0;
  uint16_t cur = 0;
  int numread = 0;
  do {
    numread = pc::dos_read(f, buf + 1, kBufBytes);
    for (int i = 1; i <= numread; ++i) {
      if (ii < kPictureBytes) {
        putpix(cur, buf[i]);
        ++cur;
        (*pp)[ii] = buf[i];
        ++ii;
      }
    }
  } while (numread != 0);
  pc::dos_close(f);
}

void xtrakmod() {
  const int f = open_tail(kSpeechModuleBytes);
  const int out = pc::dos_create(kTempModuleName);
  uint8_t buf[kBufBytes + 1];
  int numread = 0, numwritten = 0;
  do {
    numread = f < 0 ? 0 : pc::dos_read(f, buf + 1, kBufBytes);
    numwritten = out < 0 ? 0 : pc::dos_write(out, buf + 1, numread);
  } while (numread != 0 && numwritten == numread);
  if (out >= 0) pc::dos_close(out);
  if (f >= 0) pc::dos_close(f);
}

void delmod() {
  const int f = pc::dos_open_read(kTempModuleName);
  if (f < 0) return;
  pc::dos_close(f);
  pc::dos_delete(kTempModuleName);
}

}  // namespace show
