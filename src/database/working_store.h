// The working store: the open database as fixed-size record files in the working
// folder, with typed record access, append, insert, delete and reset. Changes of the
// database files go through its edit journal (undo, redo, all-or-nothing edits).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "database/database.h"
#include "database/edit_journal.h"
#include "database/record_file.h"
#include "database/records.h"

namespace ostra {

class WorkingStore {
 public:
  WorkingStore(std::filesystem::path folder, FormatVariant variant, Messenger& messages);
  // The journal keeps pointers to the record files.
  WorkingStore(const WorkingStore&) = delete;
  WorkingStore& operator=(const WorkingStore&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  FormatVariant variant() const { return variant_; }
  std::filesystem::path file_path(std::string_view name) const { return folder_ / name; }

  std::uint32_t lnb_count() const { return static_cast<std::uint32_t>(lnbs_.count()); }
  std::uint32_t satellite_count() const { return static_cast<std::uint32_t>(satellites_.count()); }
  std::uint32_t carrier_count() const { return static_cast<std::uint32_t>(carriers_.count()); }
  std::uint32_t service_count() const { return static_cast<std::uint32_t>(services_.count()); }

  // Typed record access by 0-based index. Reads return false (after the file-access
  // message) for an index past the end, which callers that build full tables use to
  // find the empty slots.
  template <class Record>
  bool read(std::size_t index, Record& out) const;
  template <class Record>
  Record get(std::size_t index) const;  // index known to be in range
  template <class Record>
  bool write(std::size_t index, const Record& record);
  template <class Record>
  bool append(const Record& record);
  template <class Record>
  bool insert(std::size_t position, const Record& record, std::string_view rename_failure_text);
  template <class Record>
  bool erase(std::size_t position, std::string_view rename_failure_text);

  // The raw record files, for operations that work on whole files.
  RecordFile& lnb_file() { return lnbs_; }
  RecordFile& satellite_file() { return satellites_; }
  RecordFile& carrier_file() { return carriers_; }
  RecordFile& service_file() { return services_; }
  RecordFile& osl_file() { return osl_; }
  RecordFile& carrier_order_file() { return carrier_order_; }
  RecordFile& all_view_file() { return all_view_; }
  RecordFile& satellite_view_file() { return satellite_view_; }
  RecordFile& carrier_view_file() { return carrier_view_; }
  const RecordFile& osl_file() const { return osl_; }
  const RecordFile& carrier_order_file() const { return carrier_order_; }

  // Field readers.
  std::uint16_t osl_entry(std::size_t position) const;
  std::vector<std::uint16_t> osl() const;
  std::vector<std::uint16_t> carrier_order() const;
  // Position in the carrier order list of the first carrier of a satellite.
  std::uint32_t first_carrier_position(std::size_t satellite) const;
  // Index of the first service of a carrier (sum of the earlier service counts).
  std::uint32_t first_service_index(std::size_t carrier) const;
  // The carrier a service belongs to, found from its position; carrier_count() when
  // the service lies past every carrier's block.
  std::uint32_t carrier_of_service(std::size_t service) const;

  // Writes the whole database into the record files and rebuilds the carrier order.
  bool load(const Database& database);
  // Reads the whole database back (one pass over each mirror).
  Database snapshot() const;
  bool set_osl(const std::vector<std::uint16_t>& osl);
  bool rebuild_carrier_order();

  // Deletes every store file and upload temporary and sets the counts to 0.
  void reset();

  // The journal of the database files (LNB, satellite, carrier, service, channel order
  // and the carrier order derived from them); the view lists are not journaled.
  EditJournal& journal() { return journal_; }
  const EditJournal& journal() const { return journal_; }
  // Whether the database files hold the state last marked clean (opened or saved).
  bool at_clean_mark() const { return journal_.is_clean(); }
  // Test seam: file operations of every record file count against the plan.
  void set_fault_plan(FileFaultPlan* plan);

 private:
  template <class Record>
  RecordFile& file_for();
  template <class Record>
  const RecordFile& file_for() const;
  void refresh_sums() const;

  std::filesystem::path folder_;
  FormatVariant variant_;
  Messenger& messages_;
  EditJournal journal_;
  RecordFile lnbs_, satellites_, carriers_, services_, osl_, all_view_, satellite_view_,
      carrier_view_, carrier_order_;

  // Running sums of carrier and service counts, rebuilt when the files change.
  mutable std::uint64_t sums_satellite_generation_ = ~0ull;
  mutable std::uint64_t sums_carrier_generation_ = ~0ull;
  mutable std::vector<std::uint32_t> first_carrier_;  // size satellites + 1
  mutable std::vector<std::uint32_t> first_service_;  // size carriers + 1
};

// Encodes a u16 list the way the list files hold it.
Bytes encode_u16_list(const std::vector<std::uint16_t>& entries);
std::vector<std::uint16_t> decode_u16_list(ByteSpan bytes);

}  // namespace ostra

#include "database/working_store_impl.h"
