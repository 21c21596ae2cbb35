// Sorting the database by one key per level (satellites, carriers within their
// satellite, services), as the "Sorting Information" dialog does. The result is a new
// database: satellites and carriers in their sorted order, services regrouped behind
// their carriers, and the channel order from the service sort.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/progress.h"
#include "database/database.h"

namespace ostra {

enum class SatelliteSortKey { Name, EastWest, Angle };
enum class CarrierSortKey { Name, Frequency, SymbolRate };
enum class ServiceSortKey { Name, Scramble, Type };

// direction 1: A to Z, East first, ascending, FTA first, TV first; 2: the reverse.
template <class Key>
struct LevelSort {
  bool enabled = false;
  Key key{};
  int direction = 1;
};

struct SortOptions {
  LevelSort<SatelliteSortKey> satellites;
  LevelSort<CarrierSortKey> carriers;
  LevelSort<ServiceSortKey> services;
};

// Names compare byte by byte with a-z upper-cased: <0, 0 or >0.
int compare_names(const RecordName& a, const RecordName& b);

// Inserts the indexes 0 .. count-1, one by one in that order, into a list by halving
// search: an equal key stops the search and goes directly behind the entry probed; at
// the end the remaining entry is compared once more (equal or after: behind it). compare
// (new, listed) gives <0, 0 or >0.
std::vector<std::uint16_t> halving_placement(
    std::size_t count, const std::function<int(std::size_t, std::size_t)>& compare);
// The same for the indexes listed in `items` (in that order).
std::vector<std::uint16_t> halving_placement(
    const std::vector<std::uint16_t>& items,
    const std::function<int(std::size_t, std::size_t)>& compare);

// The chosen side first, then the others, each in storage order.
std::vector<std::uint16_t> side_first(std::size_t count,
                                      const std::function<bool(std::size_t)>& first_side);

struct SortedDatabase {
  Database database;
  std::vector<std::uint16_t> satellite_order;  // old satellite indexes in the new order
  std::vector<std::uint16_t> carrier_order;    // old carrier indexes in the new order
};

// Sorts a database. Levels that are not enabled keep their storage order; the channel
// order keeps naming the same services unless the service sort replaces it. Reports
// 10, 30, 50 and 90 percent on progress (range 100) before each stage.
SortedDatabase sort_database(const Database& database, const SortOptions& options,
                             Progress* progress = nullptr);

}  // namespace ostra
