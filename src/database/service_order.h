// The receiver's channel order (the ordered service list, OSL) and the service lists
// the editor shows from it: all services, the services of a satellite or of a
// carrier, each optionally limited to TV or radio. Lists map rows to OSL positions;
// moving rows reorders the OSL, adding and deleting services renumbers it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "database/working_store.h"

namespace ostra {

enum class ServiceFilter : int { TvOnly = 1, RadioOnly = 2, All = 3 };
bool matches_filter(std::uint8_t service_type, ServiceFilter filter);

enum class ServiceListKind { AllServices, Satellite, Carrier };

// One listed service list: row r (0-based) stands for OSL position positions[r] and
// service OSL[positions[r]]. Rows hidden by the filter are not listed, so the rows
// always match what the editor shows.
struct ServiceList {
  ServiceListKind kind = ServiceListKind::AllServices;
  std::uint32_t record = 0;  // the satellite or carrier shown (0-based)
  ServiceFilter filter = ServiceFilter::All;
  std::vector<std::uint16_t> positions;
  std::vector<std::uint16_t> row_types;  // 1 TV, 2 radio: the rows' colours
  std::size_t rows() const { return positions.size(); }
};

// Builds a list from the store. Returns nullopt after "Error No: -10 \n Displaying
// Service Information" when a service of the list is missing from the OSL.
std::optional<ServiceList> build_service_list(const WorkingStore& store, ServiceListKind kind,
                                              std::uint32_t record, ServiceFilter filter,
                                              Messenger& messages);

// The service a row stands for.
std::uint16_t service_of_row(const WorkingStore& store, const ServiceList& list, std::size_t row);

// Exchanges the row's OSL entry with the one of the row above / below. Moving the
// first row up or the last row down does nothing and succeeds.
bool MoveServiceUp(WorkingStore& store, const ServiceList& list, std::size_t row);
bool MoveServiceDown(WorkingStore& store, const ServiceList& list, std::size_t row);

inline constexpr int kMoveIndexLength = 5;  // characters of the dialog's index field

// Reads the target of the "Move Service Information" dialog (1-based text) for a block
// starting at first_row (0-based) in a list of row_count rows; shows the dialog's
// warnings. Returns the 0-based target row.
std::optional<std::size_t> CheckMoveIndex(std::string_view target_text, std::size_t first_row,
                                          std::size_t row_count, Messenger& messages);

// Moves the rows first_row .. first_row + count - 1 as one block next to the target
// row: before it when it lies above the block, after it when below. Every other OSL
// entry keeps its relative order. A target inside the block leaves the order as is.
bool MoveServicesToIndex(WorkingStore& store, const ServiceList& list, std::size_t first_row,
                         std::size_t count, std::size_t target_row);

// OSL renumbering, all on the in-memory entries.
// Every entry >= index grows by one (a service was stored at index).
void shift_entries_up(std::vector<std::uint16_t>& osl, std::uint32_t index);
// Entries of the services first .. first + count - 1 are dropped and every entry past
// them shrinks by count.
void drop_entries(std::vector<std::uint16_t>& osl, std::uint32_t first, std::uint32_t count);
// The entries renamed through a map from old to new service index.
void remap_entries(std::vector<std::uint16_t>& osl, const std::vector<std::uint32_t>& new_index);

// The OSL changes of a service stored at index x: Add appends x to the channel order,
// Insert places it at OSL position x.
bool osl_add_service(WorkingStore& store, std::uint32_t x);
bool osl_insert_service(WorkingStore& store, std::uint32_t x);
// Removes the entry at OSL position p and renumbers the rest.
bool osl_delete_at(WorkingStore& store, std::uint32_t position);

}  // namespace ostra
