// A sequence of u16 values with access and insertion by rank in logarithmic time (an
// implicit treap), so that placing 65535 entries one by one stays far from quadratic.
#pragma once

#include <cstdint>
#include <vector>

namespace ostra {

class RankedList {
 public:
  std::size_t size() const { return size_of(root_); }
  std::uint16_t at(std::size_t rank) const;
  void insert(std::size_t rank, std::uint16_t value);
  std::vector<std::uint16_t> values() const;

 private:
  struct Node {
    std::uint16_t value;
    std::uint32_t priority;
    std::int32_t left = -1, right = -1;
    std::uint32_t size = 1;
  };
  std::size_t size_of(std::int32_t n) const { return n < 0 ? 0 : nodes_[n].size; }
  void update(std::int32_t n);
  void split(std::int32_t tree, std::size_t rank, std::int32_t& left, std::int32_t& right);
  std::int32_t merge(std::int32_t left, std::int32_t right);

  std::vector<Node> nodes_;
  std::int32_t root_ = -1;
  std::uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace ostra
