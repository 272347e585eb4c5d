// The recorder's --shot outputs: PNGs of the display at given times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/retrace.h"
#include "tools/record/record.h"

namespace loader {

// Shots in time order: a shot shows the display the machine held at its time,
// and shots after the end the display the run left.
class Shots final : public pc::DisplayOutput {
 public:
  explicit Shots(std::vector<Shot> shots);
  // Whether every shot's file can be written; false with the reason.
  bool check(std::string* error) const;
  bool any() const { return !shots_.empty(); }
  int64_t next_time() const override { return next_ < shots_.size() ? shots_[next_].t_ns : pc::kNever; }
  void held(const pc::Screen& screen, int64_t after, int64_t through) override;
  void ended(const pc::Frame& f, int64_t t) override;
  bool ok() const { return ok_; }

 private:
  void take(const pc::Screen& screen, const Shot& s, int64_t t);
  std::vector<Shot> shots_;
  size_t next_ = 0;
  bool ok_ = true;
};

}  // namespace loader
