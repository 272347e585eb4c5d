// Short strings of the run time: a length byte followed by up to N characters.
// Texts of the program are these; assigning a longer text cuts it to N, and
// the storage past the length keeps whatever it held (some callers read it).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pc {

template <int N>
struct pstr {  // NOLINT(readability-identifier-naming): the run time's own name
  static_assert(N >= 1 && N <= 255);
  uint8_t data[N + 1] = {};  // data[0] is the length, data[1..N] the characters

  pstr() = default;
  pstr(const char* s) { assign(std::string_view(s)); }         // NOLINT: texts convert freely
  pstr(std::string_view s) { assign(s); }                      // NOLINT
  pstr(const std::string& s) { assign(std::string_view(s)); }  // NOLINT
  template <int M>
  pstr(const pstr<M>& o) {
    assign(o.view());
  }  // NOLINT

  pstr& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  pstr& operator=(const char* s) {
    assign(std::string_view(s));
    return *this;
  }
  pstr& operator=(const std::string& s) {
    assign(std::string_view(s));
    return *this;
  }
  template <int M>
  pstr& operator=(const pstr<M>& o) {
    if (static_cast<const void*>(&o) != static_cast<const void*>(this)) assign(o.view());
    return *this;
  }

  // Copies at most N characters; characters past the new length stay as they were.
  void assign(std::string_view s) {
    const size_t n = std::min<size_t>(s.size(), N);
    std::memmove(data + 1, s.data(), n);
    data[0] = static_cast<uint8_t>(n);
  }

  int length() const { return data[0]; }
  void set_length(int n) { data[0] = static_cast<uint8_t>(std::clamp(n, 0, N)); }
  static constexpr int capacity() { return N; }

  // 1-based character places, as the program counts them; place 0 is the length byte.
  uint8_t& operator[](int i) { return data[i]; }
  uint8_t operator[](int i) const { return data[i]; }

  std::string_view view() const { return {reinterpret_cast<const char*>(data + 1), data[0]}; }
  std::string str() const { return std::string(view()); }

  friend bool operator==(const pstr& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const pstr& a, const char* b) { return a.view() == std::string_view(b); }
  template <int M>
  friend bool operator==(const pstr& a, const pstr<M>& b) {
    return a.view() == b.view();
  }
};

using STRING = pstr<255>;

}  // namespace pc
