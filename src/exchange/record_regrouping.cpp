/*
 * Makes records that share a key adjacent, with keys in the order they first appear and each key's
 * records kept in their own order.
 */
#include "exchange/record_regrouping.h"

#include <unordered_map>

namespace ostra::exchange {

std::vector<std::uint32_t> group_run_by_key(const std::vector<std::uint32_t>& run,
                                            const std::function<std::string(std::uint32_t)>& key_of) {
  std::unordered_map<std::string, std::size_t> group_of;
  std::vector<std::vector<std::uint32_t>> groups;
  bool grouped = true;
  std::size_t last_group = SIZE_MAX;
  for (std::uint32_t record : run) {
    auto [it, inserted] = group_of.try_emplace(key_of(record), groups.size());
    if (inserted) groups.emplace_back();
    else if (it->second != last_group) grouped = false;  // a transponder comes back
    last_group = it->second;
    groups[it->second].push_back(record);
  }
  // Keys A, A, B, A give groups [0, 1, 3] and [2], so the result is 0, 1, 3, 2; keys A, A, B, B
  // return the run unchanged.
  if (grouped) return run;
  std::vector<std::uint32_t> out;
  out.reserve(run.size());
  for (const auto& g : groups) out.insert(out.end(), g.begin(), g.end());
  return out;
}

}  // namespace ostra::exchange
