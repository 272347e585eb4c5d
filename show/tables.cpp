// The show's data: the board's palette and pages, filled from the program
// file, and the layout tables of the font and face sheets.
#include "show/data.h"
#include "show/fnt2.h"

namespace fnt2 {
unsigned char font[27201];
unsigned char frame[11201];
}  // namespace fnt2

namespace show {

unsigned char pal[768];
pc::pstr<10> texte[nbline + 1];

namespace {
constexpr uint16_t A = 0, K = 6720, U = 13440, F5 = 20160;
}

const uint16_t destx_cells[11] = {0, 0, 31, 61, 92, 123, 154, 185, 216, 247, 278};

// Characters 32..94. Letters and digits have their own cells; 91..94 reuse the
// digits 1..4; every other mark without a cell takes the cell of A.
const uint16_t posifnt[63] = {
    F5 + 278,                                                                                    // space
    F5 + 247,                                                                                    // !
    A,        A,       A,       A,       A,        A,       A,       A,       A,       A,        // " # $ % & ' ( ) * +
    F5 + 216,                                                                                    // ,
    A,                                                                                           // -
    F5 + 185,                                                                                    // .
    A,                                                                                           // /
    F5 + 154,                                                                                    // 0
    U + 185,  U + 216, U + 247, U + 278,                                                         // 1 2 3 4
    F5 + 0,   F5 + 31, F5 + 61, F5 + 92, F5 + 123,                                               // 5 6 7 8 9
    A,        A,       A,       A,       A,        A,       A,                                   // : ; < = > ? @
    A + 0,    A + 31,  A + 61,  A + 92,  A + 123,  A + 154, A + 185, A + 216, A + 247, A + 278,  // A..J
    K + 0,    K + 31,  K + 61,  K + 92,  K + 123,  K + 154, K + 185, K + 216, K + 247, K + 278,  // K..T
    U + 0,    U + 31,  U + 61,  U + 92,  U + 123,  U + 154,                                      // U..Z
    U + 185,  U + 216, U + 247, U + 278,                                                         // [ \ ] ^
};

const uint16_t posieyes[4] = {0, 0, 96, 192};
const uint16_t posimouth[4] = {0, 6720, 6759, 6799};

}  // namespace show
