/*
 * Passes the position on to Progress only when the whole percentage changes; a range of 0 reads as
 * 100%.
 */
#include "base/progress.h"

namespace ostra {

void ProgressSteps::step(std::uint64_t n) {
  position_ += n;
  std::uint64_t percent = range_ == 0 ? 100 : position_ * 100 / range_;
  if (percent != last_percent_) {
    last_percent_ = percent;
    progress_.set_position(position_);
  }
}

}  // namespace ostra
