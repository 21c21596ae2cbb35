/*
 * Collects the satellite, carrier and service entries of one list import in memory, in the order
 * satellite, its carriers, then each carrier's services. It keeps the per-satellite carrier counts
 * and per-carrier service counts current as entries arrive. Each carrier starts a fresh service
 * table, and the service duplicate test looks only at that table, while the carrier test looks at
 * every carrier added so far. The current carrier's missing service IDs must be assigned before
 * the next carrier is added, because adding a carrier clears the table those IDs come from.
 */
#include "exchange/import_builder.h"

#include <algorithm>
#include <set>

#include "base/text_format.h"

namespace ostra::exchange {

// Only the space character is removed; tabs and other white space stay, and an all-space text
// becomes empty.
std::string trim_trailing_spaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string satellite_name_key(const std::string& name) {
  // Shorter names are kept whole; only ASCII a to z are upper-cased, so names compare
  // case-insensitively in that range only.
  std::string key = name.substr(0, kSatelliteNameLength);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

std::size_t ImportBuilder::CarrierKeyHash::operator()(const CarrierKey& k) const {
  // Repeated multiply-and-add folds all four fields into 64 bits, so the same frequency on another
  // satellite or polarisation hashes differently; the final shift-and-xor mixes high bits into the
  // low ones a narrower size_t keeps.
  std::uint64_t h = k.satellite;
  h = h * 0x9E3779B97F4A7C15ull + k.symbol_rate;
  h = h * 0x9E3779B97F4A7C15ull + k.polarization;
  h = h * 0x9E3779B97F4A7C15ull + k.frequency;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

void ImportBuilder::AddImportSatellite(std::string name, double orbital_position, std::uint8_t west) {
  // The limit is checked before anything is appended, so a throw leaves every entry and count as
  // it was.
  if (files_.satellites.size() >= kMaxRecordsPerImport)
    throw ImportLimitError{format_text("The list gives more than %u satellites; an import holds at most %u.",
                                       kMaxRecordsPerImport, kMaxRecordsPerImport)};
  ImportSatelliteEntry e;
  e.lnb_number = 1;
  // Cut to kSatelliteNameLength, then by fit_entry_name at any NUL and to the name field, then
  // trimmed, so the stored name never ends in a space.
  if (name.size() > kSatelliteNameLength) name.resize(kSatelliteNameLength);
  e.name = trim_trailing_spaces(fit_entry_name(name));
  e.west = west;
  e.selected = select_all_ ? 1 : 0;
  e.orbital_position = orbital_position;
  // The key comes from the stored name, so later uniqueness tests compare against names as
  // written.
  satellite_names_.insert(satellite_name_key(e.name));
  files_.satellites.push_back(std::move(e));
  // carrier_counts holds one slot per satellite; the new one starts at 0 and AddImportCarrier
  // keeps the last slot current.
  files_.carrier_counts.push_back(0);
  satellite_carriers_ = 0;
}

bool ImportBuilder::satellite_name_taken(const std::string& name) const {
  return satellite_names_.count(satellite_name_key(name)) != 0;
}

void ImportBuilder::MakeSatelliteNameUnique(std::string& name) const {
  // The base is trimmed so that a suffix follows the last visible character; nothing is reserved
  // here, and the name counts as taken only once AddImportSatellite stores it.
  std::string base = trim_trailing_spaces(name);
  name = base;
  // Each suffix shortens the base just enough: with kSatelliteNameLength 18 and an 18-character
  // base, suffix 1 keeps 17 characters and suffix 10 keeps 16.
  for (unsigned suffix = 1; satellite_name_taken(name); ++suffix) {
    std::string digits = std::to_string(suffix);
    // The name and its suffix must fit the 18 characters that are compared and kept.
    std::size_t keep = std::min(base.size(), kSatelliteNameLength - std::min(digits.size(), kSatelliteNameLength));
    name = base.substr(0, keep) + digits;
  }
}

void ImportBuilder::start_carrier_table() {
  table_.clear();
  positions_by_id_.clear();
  absent_first_by_video_.clear();
  absent_firsts_by_audio_.clear();
  carrier_services_ = 0;
  first_service_of_carrier_ = files_.services.size();
}

bool ImportBuilder::AddImportCarrier(ImportCarrierEntry entry, bool check_duplicate) {
  // The carrier belongs to the last satellite added, whose 1-based number equals the satellite
  // count; at least one satellite must exist, since the error text and carrier_counts.back() use
  // it.
  std::uint32_t satellite = satellite_count();
  entry.satellite_number = satellite;
  if (check_duplicate) {
    CarrierKey key{satellite, entry.symbol_rate, entry.polarization, entry.frequency};
    // Tests frequency-1, frequency and frequency+1 against the stored keys. Only accepted
    // frequencies are stored, so with 11778 stored, 11779 is refused but 11780 is accepted.
    for (std::int64_t delta = -1; delta <= 1; ++delta) {
      CarrierKey near = key;
      near.frequency = static_cast<std::uint32_t>(static_cast<std::int64_t>(entry.frequency) + delta);
      // Skips the neighbour that would wrap below 0 or above UINT32_MAX.
      if ((delta < 0 && entry.frequency == 0) || (delta > 0 && entry.frequency == UINT32_MAX)) continue;
      if (carrier_keys_.count(near)) return false;
    }
    carrier_keys_.insert(key);
    // The number is the carrier's 1-based position in the import, the value its services store as
    // carrier_number; without the duplicate test the caller's number stands.
    entry.number = carrier_count() + 1;
  }
  if (files_.carriers.size() >= kMaxRecordsPerImport)
    throw ImportLimitError{format_text("The list gives more than %u carriers; an import holds at most %u.",
                                       kMaxRecordsPerImport, kMaxRecordsPerImport)};
  // This is the per-satellite limit; satellite_carriers_ was reset to 0 when the satellite was
  // added.
  if (satellite_carriers_ >= kMaxSlotCount)
    throw ImportLimitError{format_text(
        "Satellite \"%s\" has more than %u carriers in the list; an import holds at most %u per satellite.",
        files_.satellites.back().name.c_str(), kMaxSlotCount, kMaxSlotCount)};
  entry.selected = select_all_ ? 1 : 0;
  entry.name = trim_trailing_spaces(fit_entry_name(entry.name));
  files_.carriers.push_back(std::move(entry));
  // Each carrier gets a service-count slot, which append_service keeps current.
  files_.service_counts.push_back(0);
  ++satellite_carriers_;
  files_.carrier_counts.back() = satellite_carriers_;
  // Services added from here on belong to this carrier and are tested only against each other.
  start_carrier_table();
  return true;
}

// Looks only at ID-less services added before position before, and applies the walk's rules to
// them. A duplicate is either a matching video PID that is neither 0 nor absent, or a matching
// non-absent audio PID on a service with a different video PID. The audio index keeps a second
// position because the earliest may share the video PID and so not count.
bool ImportBuilder::duplicate_among_absent_ids(const ImportServiceEntry& e, std::size_t before) const {
  std::uint16_t v = e.video_pid, a = e.audio_pid;
  if (v != 0 && v != kImportPidAbsent) {
    auto it = absent_first_by_video_.find(v);
    if (it != absent_first_by_video_.end() && it->second < before) return true;
  }
  if (a != kImportPidAbsent) {
    auto it = absent_firsts_by_audio_.find(a);
    if (it != absent_firsts_by_audio_.end()) {
      const AudioFirsts& f = it->second;
      if (f.first_video != v && f.first < before) return true;
      // other stays UINT32_MAX when no such service exists, so this test then fails.
      if (f.first_video == v && f.other < before) return true;
    }
  }
  return false;
}

bool ImportBuilder::AddImportService(ImportServiceEntry entry, std::uint32_t list_position) {
  // A service arriving without an ID skips every test and is appended.
  if (entry.service_id != kServiceIdAbsent) {
    // Walk the carrier's services newest first, comparing with those of the same ID.
    std::size_t bound = table_.size();
    auto found = positions_by_id_.find(entry.service_id);
    if (found != positions_by_id_.end()) {
      const std::vector<std::uint32_t>& positions = found->second;
      // Position lists are ascending, so the reverse walk meets the newest service first. A shared
      // nonzero video PID makes a duplicate, but a shared absent video PID drops the new ID. A
      // differing video PID with a shared non-absent audio PID also makes a duplicate. When both
      // differ, the ID is dropped. A shared video PID 0 or a shared absent audio PID moves on to
      // older services.
      for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        const TableEntry& t = table_[*p];
        if (t.video_pid == entry.video_pid) {
          if (t.video_pid == kImportPidAbsent) {
            entry.service_id = kServiceIdAbsent;
          } else if (t.video_pid != 0) {
            return false;
          }
        } else if (t.audio_pid == entry.audio_pid) {
          if (t.audio_pid != kImportPidAbsent) return false;
        } else {
          entry.service_id = kServiceIdAbsent;
        }
        if (entry.service_id == kServiceIdAbsent) {
          // Example: ID 100 with video 200 and audio 300 is on the carrier; a new ID 100 with
          // video 201 and audio 301 loses its ID here and is then compared with ID-less services
          // older than that one.
          bound = *p;
          break;
        }
      }
    }
    // Once the ID is 65535 the walk goes on over the older services without an ID.
    if (entry.service_id == kServiceIdAbsent && duplicate_among_absent_ids(entry, bound)) return false;
  }
  append_service(std::move(entry), list_position);
  return true;
}

void ImportBuilder::AddImportServiceRenumbering(ImportServiceEntry entry, std::uint32_t list_position) {
  // Only IDs already on the current carrier count; an absent ID is never a key of
  // positions_by_id_, so it stays absent.
  if (positions_by_id_.count(entry.service_id)) entry.service_id = kServiceIdAbsent;
  append_service(std::move(entry), list_position);
}

void ImportBuilder::append_service(ImportServiceEntry entry, std::uint32_t list_position) {
  // Both limits are checked before any state changes, so a throw leaves the tables and entries
  // untouched.
  if (files_.services.size() >= kMaxRecordsPerImport)
    throw ImportLimitError{format_text("The list gives more than %u services; an import holds at most %u.",
                                       kMaxRecordsPerImport, kMaxRecordsPerImport)};
  if (carrier_services_ >= kMaxSlotCount)
    throw ImportLimitError{format_text(
        "Carrier \"%s\" has more than %u services in the list; an import holds at most %u per carrier.",
        files_.carriers.back().name.c_str(), kMaxSlotCount, kMaxSlotCount)};
  // The service belongs to the last carrier added, so at least one carrier must exist.
  entry.carrier_number = carrier_count();
  entry.selected = select_all_ ? 1 : 0;
  entry.name = trim_trailing_spaces(fit_entry_name(entry.name));
  // table_ and files_.services grow together, so table_[i] is
  // files_.services[first_service_of_carrier_ + i].
  table_.push_back(TableEntry{entry.service_id, entry.audio_pid, entry.video_pid});
  index_table_entry(table_.size() - 1);
  files_.services.push_back(std::move(entry));
  // list_order holds one caller-given position per service, parallel to files_.services.
  files_.list_order.push_back(list_position);
  ++carrier_services_;
  files_.service_counts.back() = carrier_services_;
}

void ImportBuilder::AssignMissingServiceIds() {
  // highest starts at 0, so a carrier whose services all lack an ID numbers them 1, 2 and so on.
  std::uint32_t highest = 0;
  std::set<std::uint16_t> used;
  for (const TableEntry& t : table_)
    if (t.service_id != kServiceIdAbsent) {
      highest = std::max<std::uint32_t>(highest, t.service_id);
      used.insert(t.service_id);
    }
  bool changed = false;
  std::uint32_t wrap_candidate = 1;
  for (std::size_t i = 0; i < table_.size(); ++i) {
    if (table_[i].service_id != kServiceIdAbsent) continue;
    // Example: IDs 5 and 7 plus two services without one give 8 and 9. When highest is 65534 the
    // next would be the absent marker, so the lowest unused ID from 1 up is taken; wrap_candidate
    // only grows, because used only gains IDs.
    std::uint32_t id = highest + 1;
    if (id >= kServiceIdAbsent) {
      // Past the top of the ID range: take the lowest ID the carrier does not use yet.
      while (wrap_candidate < kServiceIdAbsent && used.count(static_cast<std::uint16_t>(wrap_candidate)))
        ++wrap_candidate;
      // Every ID from 1 to 65534 is in use, so the remaining services keep no ID.
      if (wrap_candidate >= kServiceIdAbsent) break;
      id = wrap_candidate;
    } else {
      highest = id;
    }
    used.insert(static_cast<std::uint16_t>(id));
    table_[i].service_id = static_cast<std::uint16_t>(id);
    // The same ID goes into the service entry that will be saved.
    files_.services[first_service_of_carrier_ + i].service_id = static_cast<std::uint16_t>(id);
    changed = true;
  }
  if (!changed) return;
  // The carrier may take more services (a satellite line between two of its
  // services); later duplicate tests compare with the IDs now written.
  positions_by_id_.clear();
  absent_first_by_video_.clear();
  absent_firsts_by_audio_.clear();
  // Rebuilding in ascending order keeps each position list sorted and the ID-less indexes at their
  // earliest positions.
  for (std::size_t i = 0; i < table_.size(); ++i) index_table_entry(i);
}

void ImportBuilder::index_table_entry(std::size_t index) {
  const TableEntry& t = table_[index];
  auto position = static_cast<std::uint32_t>(index);
  // Services with an ID are indexed only by ID, and those without one only in the two PID indexes.
  if (t.service_id != kServiceIdAbsent) {
    positions_by_id_[t.service_id].push_back(position);
    return;
  }
  // try_emplace keeps the earliest position per PID; video PIDs 0 and absent are indexed too but
  // never looked up.
  absent_first_by_video_.try_emplace(t.video_pid, position);
  auto [it, inserted] = absent_firsts_by_audio_.try_emplace(t.audio_pid, AudioFirsts{position, t.video_pid});
  // other is set once, to the earliest later position whose video PID differs from the first
  // one's.
  if (!inserted && it->second.other == UINT32_MAX && it->second.first_video != t.video_pid)
    it->second.other = position;
}

ImportFiles ImportBuilder::take() {
  bool in_file_order = true;
  // list_order is dropped when strictly increasing, which includes empty and one-entry lists, so
  // write_import_files then removes the order file.
  for (std::size_t i = 0; i < files_.list_order.size() && in_file_order; ++i)
    in_file_order = i == 0 || files_.list_order[i] > files_.list_order[i - 1];
  if (in_file_order) files_.list_order.clear();
  return std::move(files_);
}

}  // namespace ostra::exchange
