// The form editor: text entry with insert and overwrite, choice stepping, and
// the form loop that moves between the fields until F10 or ESC.
#include <algorithm>
#include <cstdint>
#include <string>

#include "inout/inout.h"

namespace inout {

std::array<un_cham, ucnbmax + 1> uc{};
int16_t nbuc = 0;
int16_t curch = 0;
bool upcha = false;

void reset_unit() {
  uc = {};
  nbuc = 0;
  curch = 0;
  upcha = false;
}

namespace {

constexpr int kBufferMax = 80;  // the edit buffer of getstspec
constexpr int16_t kBackspace = 8;
constexpr int16_t kEnter = 13;
constexpr int16_t kEsc = 27;
constexpr int16_t kSpace = 32;

uint8_t upcase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// The last non-blank place of the buffer, the first place counting as
// non-blank even when it is a blank.
int last_used(const pc::STRING& buf, int lon) {
  int k = lon;
  while (k > 1 && buf[k] == ' ') --k;
  return k;
}

void blank_row_23() { strout2(1, 23, xBLACK, xBLACK, 80, ""); }

// Text entry on a short string of any capacity: the value is edited where it
// lives, as a var parameter would be. A stored value longer than the string
// holds is cut to its capacity.
template <int N>
int16_t edit_text(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::pstr<N>& st, uint8_t typ) {
  // The buffer is a string[80]; a width outside 1..80 is taken as the nearest.
  const int n = std::clamp<int>(lon, 1, kBufferMax);
  bool ins = true;
  if (typ == kFieldYesNo) {
    ins = false;
    scur(13, 14);
  }
  // The value, cut or padded with blanks to the buffer's width.
  pc::STRING buf;
  buf.set_length(n);
  for (int i = 1; i <= n; ++i) buf[i] = i <= st.length() ? st[i] : ' ';
  int p = 1;

  auto store = [&] { st = buf.view().substr(0, static_cast<size_t>(last_used(buf, n))); };
  auto remove_at = [&](int at) {
    for (int i = at; i < n; ++i) buf[i] = buf[i + 1];
    buf[n] = ' ';
  };

  int16_t code = 0;
  for (;;) {
    strout2(x, y, b, f, static_cast<int16_t>(n), buf);
    pc::goto_xy(x + p - 1, y);
    int16_t c = readcc();
    if (c == tGAUCHE) {
      if (p > 1) --p;
    } else if (c == tDROITE) {
      if (p <= n) ++p;  // the cursor may stand one cell past the field
    } else if (c == tHOME) {
      p = 1;
    } else if (c == tEND) {
      p = last_used(buf, n) + 1;
    } else if (c == tINSERT) {
      ins = !ins;
      scur(ins ? 13 : 0, 14);
    } else if (c == tDELETE) {
      if (p > n) {  // past the field's end: leave at once, nothing stored
        code = tDELETE;
        break;
      }
      remove_at(p);
    } else if (c == kBackspace) {
      if (p > 1) {
        remove_at(p - 1);
        --p;
      }
    } else if (c == tHAUT || c == tSHIFT_TAB) {
      store();
      code = tHAUT;
      break;
    } else if (c == tBAS || c == tTAB || c == kEnter) {
      store();
      code = tBAS;
      break;
    } else if (c == tF10) {
      store();
      code = tF10;
      break;
    } else if (c == kEsc) {
      code = kEsc;
      break;
    } else {
      // Typing. Extended codes that reach here type their low byte (Page Up
      // types I in a text field).
      if (upcha) c = upcase(static_cast<uint8_t>(c & 0xFF));
      const auto low = static_cast<uint8_t>(c & 0xFF);
      bool accepted = false;
      if (typ == kFieldText) accepted = c > 31;
      else if (typ == kFieldNumber) accepted = c >= '0' && c <= '9';
      else if (typ == kFieldYesNo) accepted = upcase(low) == 'Y' || upcase(low) == 'N';
      if (accepted && p <= n) {
        if (!ins) {
          buf[p++] = low;
        } else if (buf[n] == ' ') {  // insert only while the last cell is free
          for (int i = n; i > p; --i) buf[i] = buf[i - 1];
          buf[p++] = low;
        }
      }
    }
  }
  scur(13, 14);
  return code;
}

template <int N>
int16_t edit_choice(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::pstr<N>& st) {
  // The choices of the field being edited; a count outside 1..15 is taken as
  // the nearest, so the table is never left.
  const un_cham& fld = uc[static_cast<size_t>(std::clamp<int>(curch, 1, ucnbmax))];
  const int count = std::clamp<int>(fld.nbmulti, 1, 15);
  int k = 1;
  for (int i = 1; i <= count; ++i) {
    if (fld.multi[i] == st) {
      k = i;
      break;
    }
  }
  st = fld.multi[k];

  int16_t code = 0;
  for (;;) {
    strout2(x, y, b, f, lon, fld.multi[k]);
    pc::goto_xy(x, y);
    const int16_t c = readcc();
    if (c == tGAUCHE) {
      k = k > 1 ? k - 1 : count;
    } else if (c == tDROITE || c == kSpace) {
      k = k < count ? k + 1 : 1;
    } else if (c == tBAS || c == tTAB || c == kEnter) {
      st = fld.multi[k];
      code = tBAS;
      break;
    } else if (c == tHAUT || c == tSHIFT_TAB) {
      st = fld.multi[k];
      code = tHAUT;
      break;
    } else if (c == tF10) {
      st = fld.multi[k];
      code = tF10;
      break;
    } else if (c == kEsc) {
      code = kEsc;
      break;
    }
  }
  blank_row_23();
  return code;
}

}  // namespace

int16_t getstspec(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::STRING& st, uint8_t typ) {
  return edit_text(x, y, b, f, lon, st, typ);
}
int16_t getstspec(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::pstr<20>& st, uint8_t typ) {
  return edit_text(x, y, b, f, lon, st, typ);
}

int16_t getmulti(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::STRING& st) {
  return edit_choice(x, y, b, f, lon, st);
}
int16_t getmulti(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::pstr<20>& st) {
  return edit_choice(x, y, b, f, lon, st);
}

void aff_champs(uint8_t b, uint8_t f) {
  for (int i = 1; i <= std::min<int>(nbuc, ucnbmax); ++i) {
    const un_cham& fld = uc[static_cast<size_t>(i)];
    strout2(fld.x, fld.y, b, f, fld.lon, fld.champ);
  }
}

namespace {

// A number field: edited until its value is in range or a key gives up, with
// the range on row 23 meanwhile. A value out of range is never kept.
int16_t edit_number(un_cham& fld, uint8_t b2, uint8_t f2) {
  const pc::pstr<20> bak2 = fld.champ;
  std::string line = "Valid range : ";
  line += IntToStr(fld.min).view();
  line += " to ";
  line += IntToStr(fld.max).view();
  line += ".";
  stcenter(23, xBLACK, xhCYAN, line);
  int16_t sta;
  for (;;) {
    sta = getstspec(fld.x, fld.y, b2, f2, fld.lon, fld.champ, 1);
    const int32_t v = Strtoint(fld.champ);
    bool done = false;
    if (fld.min <= v && v <= fld.max) {
      done = true;
    } else if (sta == tHAUT || sta == tBAS || sta == tF10) {
      fld.champ = bak2;
      done = true;
    }
    if (sta == kEsc) {
      fld.champ = bak2;
      done = true;
    }
    if (done) break;
  }
  blank_row_23();
  return sta;
}

// Yes/no and choice fields: ESC puts back the first character the field's
// storage held, and the value keeps the length getmulti gave it.
int16_t edit_multi(un_cham& fld, uint8_t b2, uint8_t f2, int16_t width) {
  const uint8_t bak = fld.champ[1];
  const int16_t sta = getmulti(fld.x, fld.y, b2, f2, width, fld.champ);
  if (sta == kEsc) fld.champ[1] = bak;
  return sta;
}

// A form without fields only waits for F10 or ESC.
int16_t wait_end_key() {
  for (;;) {
    const int16_t c = readcc();
    if (c == tF10 || c == kEsc) return c;
  }
}

}  // namespace

bool edi_champs(uint8_t b1, uint8_t f1, uint8_t b2, uint8_t f2) {
  stcenter(25, xMAGENTA, xhWHITE, "Press <F10> to run the loader or <ESCAPE> to Quit");
  curch = 1;
  int16_t sta = 0;
  // No more fields than the table holds.
  const int16_t fields = static_cast<int16_t>(std::min<int>(nbuc, ucnbmax));
  if (fields < 1) return wait_end_key() != kEsc;
  while (sta != kEsc && sta != tF10) {
    aff_champs(b1, f1);
    un_cham& fld = uc[static_cast<size_t>(curch)];
    switch (fld.typ) {
      case kFieldNumber: sta = edit_number(fld, b2, f2); break;
      case kFieldYesNo:
        fld.multi[1] = "Y";
        fld.multi[2] = "N";
        fld.nbmulti = multimax;
        sta = edit_multi(fld, b2, f2, 1);
        break;
      case kFieldChoice: sta = edit_multi(fld, b2, f2, fld.lon); break;
      default:  // text; an unknown kind edits like text but takes no typing
        sta = getstspec(fld.x, fld.y, b2, f2, fld.lon, fld.champ, fld.typ);
        break;
    }
    if (sta == tHAUT) curch = curch > 1 ? static_cast<int16_t>(curch - 1) : fields;
    else if (sta == tBAS) curch = curch < fields ? static_cast<int16_t>(curch + 1) : int16_t{1};
  }
  return sta != kEsc;
}

}  // namespace inout
