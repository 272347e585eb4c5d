/*
 * Turns the text into a 669 module in stages: lines become statements, each statement runs once,
 * in order, against one Builder, and the Builder's module is returned. Row tokens first become a
 * Step, which knows no instrument, and then an event holding a note number of one sample. Finished
 * tracks are kept by name as 64 rows of events; echo, vibrato and transpose derive new tracks from
 * them, and patterns copy them into channels. Names resolve against what earlier statements
 * stored, so samples, figures, tracks and patterns must be defined before use.
 */
#include "assets/sound/song.h"

#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "assets/sound/synth.h"

namespace sound {
namespace {

struct Statement {
  // The line the statement starts on, counted from 1; errors in its continuation lines are
  // reported there too.
  int line = 0;
  std::vector<std::string> words;
};

std::vector<Statement> split_statements(const std::string& text) {
  std::vector<Statement> out;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // A comment starts with "#" at the start of a word ("F#2" is a note).
    std::string line = raw;
    // The comment is cut off before the words are split, so a line holding just a comment counts
    // as blank.
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.resize(i);
        break;
      }
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Blank lines do not end a statement: an indented line after one still joins the statement
    // above.
    if (w.empty()) continue;
    bool continues = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    // An indented line with no statement before it starts one.
    if (continues && !out.empty()) {
      out.back().words.insert(out.back().words.end(), w.begin(), w.end());
    } else {
      out.push_back({number, w});
    }
  }
  return out;
}

[[noreturn]] void fail(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

int to_int(int line, const std::string& s) {
  try {
    size_t used = 0;
    int v = std::stoi(s, &used);
    // The whole word must be used, so "4x" is refused; it shares the failure below with words that
    // stoi rejects or that overflow an int.
    if (used == s.size()) return v;
  } catch (const std::exception&) {}
  fail(line, "not a number: " + s);
}

// "C-4", "F#2", "Bb3" to a MIDI pitch (C-4 = 60); nullopt when s is no note.
std::optional<int> note_pitch(const std::string& s) {
  static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (s.size() != 3 || !steps.count(s[0]) || s[2] < '0' || s[2] > '9') return std::nullopt;
  // Octave 4 gives 12 * 5 = 60 for C; "Bb3" is 11 + 48 - 1 = 58.
  int pitch = steps.at(s[0]) + 12 * (s[2] - '0' + 1);
  if (s[1] == '#') return pitch + 1;
  if (s[1] == 'b') return pitch - 1;
  if (s[1] == '-') return pitch;
  return std::nullopt;
}

// A row of a track before it meets its instruments.
struct Step {
  enum Kind { kEmpty, kNote, kOffset, kHit, kVolume } kind = kEmpty;
  int value = 0;       // pitch, offset or volume
  std::string sample;  // instrument override, empty for the track's own
  int volume = -1;
  int command = -1;  // 669 effect 0..5, or -1
  int param = 0;     // 0..15; kKeepTempo for "!f" alone
};

// "!f" without a number: set the tempo the pattern plays at there, which
// changes nothing but ends the channel's lasting effects.
constexpr int kKeepTempo = -1;

// The effect letters of the 669 format: a slide up, b slide down, c slide
// to the note, d frequency adjust, e vibrato, f tempo.
Step parse_plain_token(int line, const std::string& token);

// Splits at the first "!" and lets parse_plain_token read what stands before it. An empty left
// part is an empty step, so "!f5" means the same as ".!f5".
Step parse_token(int line, const std::string& token) {
  const size_t bang = token.find('!');
  if (bang == std::string::npos) return parse_plain_token(line, token);
  const std::string fx = token.substr(bang + 1);
  Step st = parse_plain_token(line, token.substr(0, bang));
  if (fx.empty() || fx[0] < 'a' || fx[0] > 'f') fail(line, "unknown effect (a to f): " + token);
  st.command = fx[0] - 'a';
  if (fx.size() == 1) {
    if (st.command != 5) fail(line, "effect without a value: " + token);
    st.param = kKeepTempo;
  } else {
    st.param = to_int(line, fx.substr(1));
    // Tempo 0 is refused here because a pattern's tempo starts at 1; the other effects accept 0.
    if (st.param < 0 || st.param > 15 || (st.command == 5 && st.param == 0))
      fail(line, "effect value out of range: " + token);
  }
  return st;
}

Step parse_plain_token(int line, const std::string& token) {
  Step st;
  if (token == "." || token.empty()) return st;
  if (token == "^") return {Step::kVolume, 0, "", 0};
  // Volume changes are recognised before notes and numbers, so a longer token starting with "v"
  // must go on with a number.
  if (token.size() > 1 && token[0] == 'v') {
    int v = to_int(line, token.substr(1));
    if (v < 0 || v > 15) fail(line, "volume out of range: " + token);
    return {Step::kVolume, v, "", v};
  }
  std::string head = token;
  // The volume is cut off before the sample name, so the suffixes have to come in the order
  // "C-4/bass:8"; "C-4:8/bass" fails because "8/bass" is no number.
  size_t colon = head.find(':');
  if (colon != std::string::npos) {
    st.volume = to_int(line, head.substr(colon + 1));
    if (st.volume < 0 || st.volume > 15) fail(line, "volume out of range: " + token);
    head = head.substr(0, colon);
  }
  size_t slash = head.find('/');
  if (slash != std::string::npos) {
    st.sample = head.substr(slash + 1);
    head = head.substr(0, slash);
  }
  if (head == "x") {
    st.kind = Step::kHit;
  } else if (auto pitch = note_pitch(head)) {
    st.kind = Step::kNote;
    st.value = *pitch;
  } else {
    st.kind = Step::kOffset;
    st.value = to_int(line, head);
  }
  return st;
}

// State shared by all statements of one description. Numbers in sample_index are positions in both
// instruments and module.samples, and numbers in pattern_index are positions in module.patterns,
// so these lists may only grow at the end.
struct Builder {
  C669Module module;
  std::map<std::string, int> sample_index;
  std::vector<Instrument> instruments;
  std::map<std::string, std::vector<Step>> figures;
  std::map<std::string, std::vector<C669Event>> tracks;  // 64 rows each
  std::map<std::string, int> pattern_index;
  std::vector<std::string> message_lines;
  // Defaults that hold from the statement setting them onward: patterns read tempo and samples
  // read gain when they are defined, so a later change leaves earlier ones alone.
  int tempo = 4;
  double gain = 1.0;

  int sample_of(int line, const std::string& name) const {
    auto it = sample_index.find(name);
    if (it == sample_index.end()) fail(line, "unknown sample: " + name);
    return it->second;
  }

  // A step as the event of one row; `track_sample` unless the step names one.
  C669Event event_of(int line, const Step& st, int track_sample, int root) const {
    C669Event e;
    // The effect is copied before the kind is looked at, so empty and volume steps keep theirs.
    e.command = st.command;
    e.param = st.param;
    if (st.kind == Step::kEmpty) return e;
    if (st.kind == Step::kVolume) {
      e.volume = st.volume;
      return e;
    }
    int s = st.sample.empty() ? track_sample : sample_of(line, st.sample);
    const Instrument& in = instruments[size_t(s)];
    int note = 0;
    if (st.kind == Step::kHit) {
      note = in.hit_note;
    } else {
      int pitch = st.kind == Step::kNote ? st.value : root + st.value;
      // A root of -1 marks a track written out token by token; real roots cannot be negative, the
      // lowest being "Cb0" at 11.
      if (st.kind == Step::kOffset && root < 0) fail(line, "an offset needs a root (use play)");
      // Shifts the pitch by the instrument's tuning: with midi_at_note24 at 48, C-4 (60) becomes
      // note 60 - 24 = 36.
      note = pitch - (in.midi_at_note24 - 24);
    }
    if (note < 0 || note > 63) fail(line, "note beyond the 669 range for " + in.sample.name);
    e.note = note;
    e.sample = s;
    // A note or hit without its own volume plays at full volume, 15.
    e.volume = st.volume < 0 ? 15 : st.volume;
    return e;
  }

  // Vibrato on every note held `hold` rows or more (no other note or volume
  // before then), from `delay` rows after its start: slides of `depth` up
  // one row, down two, up two..., whole cycles of four rows around the note,
  // ended by a tempo effect (or by a row's own slide). The player reads the
  // format's own vibrato value as 1, too shallow to hear.
  static std::vector<C669Event> with_vibrato(std::vector<C669Event> rows, int hold, int delay, int depth) {
    const auto busy = [&](size_t r) { return rows[r].note >= 0 || rows[r].volume >= 0; };
    for (size_t start = 0; start < rows.size(); ++start) {
      if (rows[start].note < 0) continue;
      size_t next = start + 1;
      while (next < rows.size() && !busy(next)) ++next;
      // With nothing after it, a note counts as held to the end of the track.
      if (next - start < size_t(hold)) continue;
      const size_t first = start + size_t(delay);
      size_t stop = first;
      while (stop < next && rows[stop].command < 0) ++stop;
      // Only whole cycles fit, so the pitch returns to the note. A note at row 0, the next at row
      // 16 and a delay of 2 leave 14 rows: three cycles in rows 2 to 13, and the ending effect in
      // row 14.
      const size_t cycles = (stop - first) / 4;
      static constexpr int kUpDown[4] = {0, 1, 1, 0};  // a, b, b, a
      for (size_t k = 0; k < 4 * cycles; ++k) rows[first + k].command = kUpDown[k % 4], rows[first + k].param = depth;
      const size_t end = first + 4 * cycles;
      // At the end of the track no ending effect is needed, since the next pattern stops the
      // slides.
      if (cycles > 0 && end < rows.size() && rows[end].command < 0) rows[end].command = 5, rows[end].param = kKeepTempo;
    }
    return rows;
  }

  // Slides and vibrato last in the player until a tempo effect or the next
  // pattern: the channel's next note without an effect of its own gets "!f".
  static void end_lasting_effects(C669Pattern& p, int ch) {
    // Set by a lasting effect and cleared by the tempo effect that ends it, so one slide costs one
    // "!f": after a slide in row 0, a plain note in row 4 gets it and a plain note in row 8 stays
    // as it is.
    bool lasting = false;
    for (int r = 0; r < k669Rows; ++r) {
      C669Event& e = cell(p, r, ch);
      if (e.command == 5) {
        lasting = false;
      } else if (e.command >= 0 && e.command != 3) {
        lasting = true;
      } else if (e.note >= 0 && lasting) {
        e.command = 5, e.param = kKeepTempo;
        lasting = false;
      }
    }
  }

  // Repeats a short track to 64 rows: 16 rows are copied four times, 12 are refused. The derived
  // tracks keep that length, so code reading a stored track can index rows 0 to 63 without
  // checking.
  std::vector<C669Event> fill_rows(int line, std::vector<C669Event> rows) const {
    if (rows.empty() || rows.size() > 64 || 64 % rows.size() != 0)
      fail(line, "a track needs 64 rows or a length that divides 64, not " + std::to_string(rows.size()));
    std::vector<C669Event> out;
    while (out.size() < 64) out.insert(out.end(), rows.begin(), rows.end());
    return out;
  }

  // The third word picks the form. The words echo, vibrato and transpose are tested before sample
  // names, so a sample called by one of them cannot be used for a track.
  void add_track(const Statement& s) {
    const auto& w = s.words;
    if (w.size() < 3) fail(s.line, "track needs a name and a sample");
    if (tracks.count(w[1])) fail(s.line, "track defined twice: " + w[1]);
    std::vector<C669Event> rows;
    if (w[2] == "echo") {
      // -1 stands for no detune; the size test below uses it to refuse both a seventh word that is
      // not "detune=" and a negative value.
      int detune = -1;
      if (w.size() == 7 && w[6].rfind("detune=", 0) == 0) detune = to_int(s.line, w[6].substr(7));
      if (w.size() != 6 && !(w.size() == 7 && detune >= 0))
        fail(s.line, "echo needs a source, a delay and a volume (and detune=N)");
      auto src = tracks.find(w[3]);
      if (src == tracks.end()) fail(s.line, "unknown track: " + w[3]);
      int delay = to_int(s.line, w[4]), vol = to_int(s.line, w[5]);
      if (delay < 0 || delay > 63 || vol < 0 || vol > 15 || detune > 15)
        fail(s.line, "echo delay, volume or detune out of range");
      rows.assign(64, C669Event{});
      // Rows pushed past the end are dropped, not wrapped round, and the first `delay` rows stay
      // empty.
      for (int r = 0; r + delay < 64; ++r) {
        C669Event e = src->second[size_t(r)];
        // Adding 7 before dividing by 15 rounds to the nearest step: volume 12 at echo volume 6
        // gives (72 + 7) / 15 = 5.
        if (e.volume >= 0) e.volume = (e.volume * vol + 7) / 15;
        // The echo's notes a little sharp of the source's: frequency adjust.
        if (detune >= 0 && e.note >= 0 && e.command < 0) e.command = 3, e.param = detune;
        rows[size_t(r + delay)] = e;
      }
      tracks[w[1]] = rows;
      return;
    }
    if (w[2] == "vibrato") {
      if (w.size() != 7) fail(s.line, "vibrato needs a source, a length, a delay and a depth");
      auto src = tracks.find(w[3]);
      if (src == tracks.end()) fail(s.line, "unknown track: " + w[3]);
      const int hold = to_int(s.line, w[4]), delay = to_int(s.line, w[5]), value = to_int(s.line, w[6]);
      // A delay shorter than the hold keeps the first slide inside the note, which with_vibrato
      // relies on.
      if (hold < 1 || delay < 0 || delay >= hold || value < 1 || value > 15)
        fail(s.line, "vibrato length, delay or depth out of range");
      tracks[w[1]] = with_vibrato(src->second, hold, delay, value);
      return;
    }
    if (w[2] == "transpose") {
      if (w.size() != 5) fail(s.line, "transpose needs a source and semitones");
      auto src = tracks.find(w[3]);
      if (src == tracks.end()) fail(s.line, "unknown track: " + w[3]);
      int by = to_int(s.line, w[4]);
      rows = src->second;
      for (C669Event& e : rows) {
        if (e.note < 0) continue;
        // Works on 669 note numbers, where one step is a semitone for every instrument, so drum
        // hits move as well.
        e.note += by;
        if (e.note < 0 || e.note > 63) fail(s.line, "transposed note beyond the 669 range");
      }
      tracks[w[1]] = rows;
      return;
    }
    int sample = sample_of(s.line, w[2]);
    if (w.size() > 3 && w[3] == "play") {
      // The figure and the volume scale carry on from item to item, left to right, until another
      // item replaces them.
      const std::vector<Step>* figure = nullptr;
      int scale = 15;
      for (size_t i = 4; i < w.size(); ++i) {
        if (w[i] == "|") continue;
        if (w[i].rfind("vol=", 0) == 0) {
          scale = to_int(s.line, w[i].substr(4));
          if (scale < 0 || scale > 15) fail(s.line, "vol= takes 0..15");
          continue;
        }
        // Figures are looked up before notes, so a figure named like a note hides that note.
        auto f = figures.find(w[i]);
        if (f != figures.end()) {
          figure = &f->second;
          continue;
        }
        Step root = parse_token(s.line, w[i]);
        if (root.kind != Step::kNote) fail(s.line, "expected a figure or a root note: " + w[i]);
        if (!figure) fail(s.line, "a root before any figure");
        // A sample given with the root replaces the track's for the whole figure, except on steps
        // that name their own.
        int root_sample = root.sample.empty() ? sample : sample_of(s.line, root.sample);
        for (const Step& st : *figure) {
          C669Event e = event_of(s.line, st, root_sample, root.value);
          // Applied after event_of has filled in the default, so under vol=8 a plain note gets (15
          // * 8 + 7) / 15 = 8; rows without a volume are left alone.
          if (e.volume >= 0) e.volume = (e.volume * scale + 7) / 15;
          rows.push_back(e);
        }
      }
    } else {
      for (size_t i = 3; i < w.size(); ++i) {
        if (w[i] == "|") continue;
        rows.push_back(event_of(s.line, parse_token(s.line, w[i]), sample, -1));
      }
    }
    tracks[w[1]] = fill_rows(s.line, rows);
  }

  void add_pattern(const Statement& s) {
    const auto& w = s.words;
    if (w.size() < 2) fail(s.line, "pattern needs a name");
    if (pattern_index.count(w[1])) fail(s.line, "pattern defined twice: " + w[1]);
    int ptempo = tempo, pbreak = 63;
    std::vector<std::string> names;
    for (size_t i = 2; i < w.size(); ++i) {
      if (w[i].rfind("tempo=", 0) == 0) {
        ptempo = to_int(s.line, w[i].substr(6));
      } else if (w[i].rfind("break=", 0) == 0) {
        pbreak = to_int(s.line, w[i].substr(6));
      } else {
        names.push_back(w[i]);
      }
    }
    if (names.size() != k669Channels) fail(s.line, "pattern needs 8 tracks");
    C669Pattern p{};
    for (int ch = 0; ch < k669Channels; ++ch) {
      if (names[size_t(ch)] == "-") continue;
      auto t = tracks.find(names[size_t(ch)]);
      if (t == tracks.end()) fail(s.line, "unknown track: " + names[size_t(ch)]);
      // Copies the rows, so the effects added below stay in this pattern and the track can be used
      // again elsewhere.
      for (int r = 0; r < k669Rows; ++r) cell(p, r, ch) = t->second[size_t(r)];
      end_lasting_effects(p, ch);
    }
    // The player keeps the pattern's tempo in channel 1's first cell and its
    // break in channel 2's last row: a tempo effect there would take its place.
    // "!f" alone becomes the tempo playing at its row.
    int now = ptempo;
    for (int r = 0; r < k669Rows; ++r)
      for (int ch = 0; ch < k669Channels; ++ch) {
        C669Event& e = cell(p, r, ch);
        if (e.command != 5) continue;
        if ((ch == 0 && r == 0) || (ch == 1 && r == pbreak))
          fail(s.line, "a tempo effect in channel " + std::to_string(ch + 1) + ", row " + std::to_string(r) +
                           " takes the place of the pattern's tempo or break");
        if (e.param == kKeepTempo) e.param = now;
        now = e.param;
      }
    // The index is taken before the push; patterns, tempo and breaks grow together, one entry per
    // pattern.
    pattern_index[w[1]] = int(module.patterns.size());
    module.patterns.push_back(p);
    module.tempo.push_back(uint8_t(ptempo));
    module.breaks.push_back(uint8_t(pbreak));
    if (ptempo < 1 || ptempo > 15 || pbreak < 0 || pbreak > 63) fail(s.line, "tempo must be 1..15 and break 0..63");
  }

  // Runs one statement. For several keys the word count is part of the match, so "tempo" with two
  // values ends in the "cannot read" error.
  void run(const Statement& s) {
    const auto& w = s.words;
    const std::string& key = w[0];
    if (key == "message") {
      std::string text;
      // The words are joined by single blanks, so runs of blanks in the text collapse.
      for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
      if (text.size() > 36 || message_lines.size() == 3) fail(s.line, "message lines hold 36 characters, 3 lines");
      message_lines.push_back(text);
    } else if (key == "tempo" && w.size() == 2) {
      tempo = to_int(s.line, w[1]);
    } else if (key == "gain" && w.size() == 2) {
      gain = std::stod(w[1]);
    } else if (key == "sample" && (w.size() == 3 || w.size() == 4)) {
      if (sample_index.count(w[1])) fail(s.line, "sample defined twice: " + w[1]);
      double g = w.size() == 4 ? std::stod(w[3]) : 1.0;
      Instrument in;
      // An unknown recipe is reported without a line number, so the error is caught and thrown
      // again with one.
      try {
        in = make_instrument(w[2], gain * g);
      } catch (const std::invalid_argument& e) {
        fail(s.line, e.what());
      }
      sample_index[w[1]] = int(instruments.size());
      instruments.push_back(in);
      module.samples.push_back(in.sample);
    } else if (key == "figure" && w.size() >= 3) {
      std::vector<Step> steps;
      for (size_t i = 2; i < w.size(); ++i)
        if (w[i] != "|") steps.push_back(parse_token(s.line, w[i]));
      // A figure may be defined again: tracks already built hold expanded rows and keep the old
      // phrase, later ones get the new.
      figures[w[1]] = steps;
    } else if (key == "track") {
      add_track(s);
    } else if (key == "pattern") {
      add_pattern(s);
    } else if (key == "order") {
      for (size_t i = 1; i < w.size(); ++i) {
        auto p = pattern_index.find(w[i]);
        if (p == pattern_index.end()) fail(s.line, "unknown pattern: " + w[i]);
        // Appends, so the playing order may be spread over several statements.
        module.orders.push_back(uint8_t(p->second));
      }
    } else if (key == "loop" && w.size() == 2) {
      module.loop_order = uint8_t(to_int(s.line, w[1]));
    } else {
      fail(s.line, "cannot read: " + key);
    }
  }
};

}  // namespace

C669Module parse_song(const std::string& text) {
  Builder b;
  for (const Statement& s : split_statements(text)) b.run(s);
  // Every line is filled to 36 characters before joining, so the second starts at 36 and the third
  // at 72.
  for (std::string& line : b.message_lines) line.resize(36, ' ');
  for (const std::string& line : b.message_lines) b.module.message += line;
  if (b.module.patterns.empty() || b.module.orders.empty())
    throw std::runtime_error("the description has no patterns or no order");
  return b.module;
}

}  // namespace sound
