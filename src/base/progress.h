// Progress reporting for long file operations; the editor shows a progress box,
// the command-line tool a bar on stderr, tests nothing.
#pragma once

#include <cstdint>
#include <string>

namespace ostra {

class Progress {
 public:
  virtual ~Progress() = default;
  // Shows the box with its caption; the bar runs from 0 to range.
  virtual void begin(const std::string& caption, std::uint64_t range) = 0;
  virtual void set_position(std::uint64_t position) = 0;
  virtual void finish() = 0;
  // True when the user asked to stop; operations that can stop check it.
  virtual bool cancelled() const { return false; }
};

class NullProgress : public Progress {
 public:
  void begin(const std::string&, std::uint64_t) override {}
  void set_position(std::uint64_t) override {}
  void finish() override {}
};

// Advances a Progress one step at a time without flooding it: the position is
// passed on only when the percentage changes.
class ProgressSteps {
 public:
  ProgressSteps(Progress& progress, std::uint64_t range) : progress_(progress), range_(range) {}
  void step(std::uint64_t n = 1);
  std::uint64_t position() const { return position_; }

 private:
  Progress& progress_;
  std::uint64_t range_;
  std::uint64_t position_ = 0;
  std::uint64_t last_percent_ = ~std::uint64_t{0};
};

}  // namespace ostra
