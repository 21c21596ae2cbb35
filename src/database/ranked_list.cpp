/*
 * Implements the list as an implicit treap in nodes_, with children linked by index and -1 for
 * none; each node's size counts its subtree, so positions come from subtree sizes, not stored
 * keys. Insertion splits at the rank and merges the new node between the halves, random priorities
 * keep the tree shallow on average, and values reads it back in order.
 */
#include "database/ranked_list.h"

namespace ostra {

// Example: with a left subtree of 3, rank 5 moves right as rank 1. A rank past the end reaches -1
// and returns 0.
std::uint16_t RankedList::at(std::size_t rank) const {
  std::int32_t n = root_;
  while (n >= 0) {
    std::size_t left = size_of(nodes_[n].left);
    if (rank < left) {
      n = nodes_[n].left;
    } else if (rank == left) {
      return nodes_[n].value;
    } else {
      rank -= left + 1;
      n = nodes_[n].right;
    }
  }
  return 0;
}

void RankedList::update(std::int32_t n) {
  nodes_[n].size =
      static_cast<std::uint32_t>(1 + size_of(nodes_[n].left) + size_of(nodes_[n].right));
}

// The left tree gets the first rank elements, the right the rest; sizes are fixed on the way back
// up.
void RankedList::split(std::int32_t tree, std::size_t rank, std::int32_t& left,
                       std::int32_t& right) {
  if (tree < 0) {
    left = right = -1;
    return;
  }
  std::size_t left_size = size_of(nodes_[tree].left);
  if (rank <= left_size) {
    std::int32_t l, r;
    split(nodes_[tree].left, rank, l, r);
    nodes_[tree].left = r;
    update(tree);
    left = l;
    right = tree;
  } else {
    std::int32_t l, r;
    split(nodes_[tree].right, rank - left_size - 1, l, r);
    nodes_[tree].right = l;
    update(tree);
    left = tree;
    right = r;
  }
}

// The higher priority becomes the root; all of left stays before all of right.
std::int32_t RankedList::merge(std::int32_t left, std::int32_t right) {
  if (left < 0) return right;
  if (right < 0) return left;
  if (nodes_[left].priority > nodes_[right].priority) {
    nodes_[left].right = merge(nodes_[left].right, right);
    update(left);
    return left;
  }
  nodes_[right].left = merge(left, nodes_[right].left);
  update(right);
  return right;
}

void RankedList::insert(std::size_t rank, std::uint16_t value) {
  // xorshift: priorities only need to be spread, not secret.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  nodes_.push_back(Node{value, seed_});
  std::int32_t node = static_cast<std::int32_t>(nodes_.size() - 1);
  std::int32_t left, right;
  split(root_, rank, left, right);
  root_ = merge(merge(left, node), right);
}

std::vector<std::uint16_t> RankedList::values() const {
  std::vector<std::uint16_t> out;
  out.reserve(size());
  std::vector<std::int32_t> stack;
  std::int32_t n = root_;
  while (n >= 0 || !stack.empty()) {
    while (n >= 0) {
      stack.push_back(n);
      n = nodes_[n].left;
    }
    n = stack.back();
    stack.pop_back();
    out.push_back(nodes_[n].value);
    n = nodes_[n].right;
  }
  return out;
}

}  // namespace ostra
