// The program body, in the order the run goes through its scenes.
#include "main/program.h"

#include <string>

#include "ansi/ansi.h"
#include "inout/inout.h"
#include "main/runs.h"
#include "music/kit.h"
#include "platform/pc/audio.h"
#include "platform/pc/pc.h"
#include "show/data.h"
#include "show/face.h"
#include "show/fnt2.h"
#include "show/payload.h"
#include "show/scroller.h"
#include "show/showloop.h"

namespace loader {

namespace {
// The board's name, at most 60 bytes of UTF-8.
uint8_t name_bytes[60];
size_t name_length = 0;
}  // namespace

std::vector<pc::DataSlot> board_data() {
  // The pages are 44 strings of ten as the program holds them: a length
  // byte and ten characters each, entry 0 unused.
  static_assert(sizeof show::texte[0] == 11);
  return {
      {"pal", show::pal},
      {"texte", {reinterpret_cast<uint8_t*>(&show::texte[1]), sizeof show::texte[0] * show::nbline}},
      {"font", fnt2::font},
      {"frame", fnt2::frame},
      {"start", ansi::start_screen},
      {"end", ansi::end_screen},
      {"name", name_bytes, &name_length},
  };
}

std::string board_name() { return std::string(reinterpret_cast<const char*>(name_bytes), name_length); }

namespace {
struct DeviceChoice {
  const char* text;
  const char* id;
  bool slow_output;  // this device plays at 4000 Hz whatever the processor
};
// The texts are the form's own, compared exactly, blanks included.
constexpr DeviceChoice kDevices[] = {
    {"  Sound Blaster", "dma-sb-mono", false},
    {"Sound Blaster Pro", "dma-sb-stereo", false},
    {"      Adlib", "adlib", true},
    {"     Speaker", "Speaker", false},
    {"  Covox (LPT1)", "DAC-mono", true},
};

struct ProcessorChoice {
  const char* text;
  uint16_t rate_hz;
};
constexpr ProcessorChoice kProcessors[] = {{" 286 ", 4000}, {"386sx", 16000}, {"386dx", 34000}, {"486dx", 44000}};
}  // namespace

const char* device_id_for(std::string_view device_text) {
  for (const DeviceChoice& d : kDevices)
    if (device_text == d.text) return d.id;
  return nullptr;
}

void choose_output(std::string_view device_text, std::string_view processor_text) {
  if (const char* id = device_id_for(device_text)) music::DevID = id;
  for (const ProcessorChoice& p : kProcessors)
    if (processor_text == p.text) music::ShellHz = p.rate_hz;
  for (const DeviceChoice& d : kDevices)
    if (d.slow_output && device_text == d.text) music::ShellHz = 4000;
  music::DesiredHz = music::ShellHz;
}

void reset_program() {
  inout::reset_unit();
  music::reset_kit();
  pc::reset_audio();
  show::reset_scenes();
  show::reset_payload();
}

void program() {
  inout::askquest();
  music::Debug = false;
  music::InitHeapVariables();
  music::InitUmbHeap();
  choose_output(inout::uc[1].champ.view(), inout::uc[2].champ.view());
  music::DevPtr = music::LocateDevice(music::DevID.view());
  music::InitSoundDevices();
  music::InitModUnit();
  pc::trace("output " + std::string(music::DevID.view()) + " " + std::to_string(music::DesiredHz) + " Hz");
  show::initload();
  show::xtrakmod();
  DoOneMOD2("shit.MOD", "", show::parle);
  show::delmod();
  DoOneMOD("apocalyp.669", "", show::doloader);  // the show ends with the end screen
}

}  // namespace loader
