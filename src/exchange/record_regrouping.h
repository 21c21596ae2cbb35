// Lists exported by TVs and receivers are in channel order, so one transponder comes
// back in many separate runs. The importers take a transponder's services only while
// its records stand together; this puts them together first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostra::exchange {

// Reorders the record indexes of one satellite's run so that records with the same
// transponder key stand together: transponders in the order of their first
// appearance, each transponder's records in their own order. A run that is already
// grouped is returned unchanged.
std::vector<std::uint32_t> group_run_by_key(const std::vector<std::uint32_t>& run,
                                            const std::function<std::string(std::uint32_t)>& key_of);

}  // namespace ostra::exchange
