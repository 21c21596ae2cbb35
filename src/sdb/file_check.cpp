/*
 * Checks a static database file and returns what it finds as lines of text. check_static_database
 * runs the structural check on the raw bytes, converts old-layout input to the new layout and
 * parses the result. It then adds the link, grouping and database-invariant findings. If
 * conversion or parsing fails, the check stops there and readable stays false. Capped limits each
 * kind of finding to a set number of lines and adds one summary line with the count left out.
 */
#include "sdb/file_check.h"

#include <algorithm>

#include "base/text_format.h"
#include "sdb/layout_conversion.h"
#include "sdb/sdb_layout.h"

namespace ostra::sdb {

namespace {

// A section whose tag is not in kSectionOrder ends the structural walk.
bool known_tag(const std::string& tag) {
  return std::find(std::begin(kSectionOrder), std::end(kSectionOrder), tag) !=
         std::end(kSectionOrder);
}

// Appends `line` unless `limit` lines of its kind are already there; counts the rest.
struct Capped {
  // Several Capped instances can append to the same list in turn, and each keeps its own counts.
  std::vector<std::string>& out;
  std::size_t limit;
  std::size_t shown = 0, left_out = 0;
  void add(std::string line) {
    if (shown < limit) {
      out.push_back(std::move(line));
      ++shown;
    } else {
      ++left_out;
    }
  }
  // For example, a limit of 10 and 13 findings gives 10 lines and then "... and 3 more <what>".
  void close(const char* what) {
    if (left_out > 0) out.push_back(format_text("... and %zu more %s", left_out, what));
  }
};

}  // namespace

std::vector<std::string> check_file_structure(ByteSpan file) {
  std::vector<std::string> problems;
  // The two signature bytes pick the layout and therefore the header size.
  bool old_layout = file.size() >= 2 && file[0] == 'S' && file[1] == 'B';
  bool new_layout = file.size() >= 2 && file[0] == 'e' && file[1] == 'E';
  std::size_t header = old_layout ? kOldHeaderSize : kNewHeaderSize;
  if ((!old_layout && !new_layout) || file.size() < header) return problems;  // refused elsewhere
  // The declared section count is a little-endian 16-bit value, at offset 12 in the old header and
  // at offset 6 in the new one.
  unsigned declared = load_u16_le(file, old_layout ? 12 : 6);

  // Walk the known sections by their own headers, as far as they fit.
  std::size_t end = header;
  unsigned found = 0;
  // end never passes file.size(), because a section is counted only when its records fit. So the
  // subtraction cannot go below zero.
  while (found < std::size(kSectionOrder) && file.size() - end >= kSectionHeaderSize) {
    ByteReader in(file.subspan(end));
    SectionHeader h = read_section_header(in);
    // A section's records follow its header; for example, 5 records of 28 bytes take 140 bytes.
    std::size_t records = std::size_t{h.count} * h.record_size;
    if (!known_tag(h.tag) || in.remaining() < records) break;
    end += kSectionHeaderSize + records;
    ++found;
  }
  // For example, a header that declares 6 sections when the walk found 5 adds one line.
  if (declared != found)
    problems.push_back(
        format_text("the header gives %u sections, but the file holds %u", declared, found));
  // When the walk stops at a damaged section, the bytes from that section onward also count here,
  // so the file gets both findings.
  if (end < file.size())
    problems.push_back(format_text("%zu bytes follow the last section", file.size() - end));
  return problems;
}

// The expected first service of each carrier is the running sum of the service counts before it,
// compared on its low 16 bits. For example, counts 3 and 4 give expected firsts 0 and 3. The
// messages number carriers and services from 1.
std::vector<std::string> check_record_links(const NewLayoutFile& file, std::size_t limit) {
  std::vector<std::string> problems;
  const Database& db = file.database;
  Capped carriers{problems, limit};
  std::uint32_t first = 0;
  // Only carriers that have a stated first-service entry are checked.
  for (std::size_t c = 0; c < db.carriers.size() && c < file.carrier_first_services.size(); ++c) {
    if (file.carrier_first_services[c] != (first & 0xFFFF))
      carriers.add(
          format_text("carrier %zu gives service %u as its first, but its services start "
                      "at service %u",
                      c + 1, file.carrier_first_services[c] + 1u, first + 1));
    first += db.carriers[c].service_count;
  }
  carriers.close("carriers with a wrong first service");

  Capped services{problems, limit};
  std::size_t carrier = 0;
  // run_end is the exclusive end of the current carrier's run of services.
  std::uint32_t run_end = db.carriers.empty() ? 0 : db.carriers[0].service_count;
  for (std::size_t s = 0; s < db.services.size() && s < file.service_carriers.size(); ++s) {
    // The loop also steps over carriers with no services. For example, with counts 2, 0 and 3,
    // service 2 moves past carrier 1 (whose run ends at 2) and lands in carrier 2, whose run ends
    // at 5.
    while (carrier < db.carriers.size() && s >= run_end) {
      ++carrier;
      if (carrier < db.carriers.size()) run_end += db.carriers[carrier].service_count;
    }
    // Services that lie past every carrier's run are not reported.
    if (carrier < db.carriers.size() && file.service_carriers[s] != carrier)
      services.add(
          format_text("service %zu names carrier %u, but lies in the services of "
                      "carrier %zu",
                      s + 1, file.service_carriers[s] + 1u, carrier + 1));
  }
  services.close("services naming another carrier");
  return problems;
}

// Each satellite owns the next carrier_count carriers in turn. For example, with counts 2 and 1,
// carriers 0 and 1 must name satellite 0 and carrier 2 must name satellite 1. Carriers past the
// total are not checked.
std::vector<std::string> check_carrier_grouping(const Database& db, std::size_t limit) {
  std::vector<std::string> problems;
  Capped carriers{problems, limit};
  std::size_t c = 0;
  for (std::size_t s = 0; s < db.satellites.size(); ++s)
    for (std::uint32_t k = 0; k < db.satellites[s].carrier_count && c < db.carriers.size();
         ++k, ++c)
      if (db.carriers[c].satellite_index != s)
        carriers.add(
            format_text("carrier %zu names satellite %u, but lies among the carriers of "
                        "satellite %zu",
                        c + 1, db.carriers[c].satellite_index + 1u, s + 1));
  carriers.close("carriers out of their satellite's place");
  return problems;
}

FileCheck check_static_database(ByteSpan file, FormatVariant variant, int product_type,
                                Messenger& messages) {
  FileCheck result;
  result.problems = check_file_structure(file);
  // New-layout input comes back unchanged, so files of both layouts reach the same parser.
  Conversion converted = convert_old_to_new(file, product_type, messages);
  if (converted.code != kConvertSuccess) {
    // If the conversion has already shown a message (a wrong signature), a short line is added;
    // otherwise the damage description is added.
    result.problems.push_back(converted.message_shown
                                  ? std::string("the file is not a static database")
                                  : damaged_file_message(converted.problem));
    return result;
  }
  NewLayoutParseResult parsed = read_new_layout(converted.output, variant, product_type, false);
  if (!parsed.file) {
    result.problems.push_back(parsed.failure.message);
    return result;
  }
  result.readable = true;
  if (parsed.file->regrouped)
    result.problems.push_back(
        "the services lie where their carriers' first-service indexes say, not in carrier order "
        "(opening the file puts them back in carrier order)");
  for (std::string& p : check_record_links(*parsed.file)) result.problems.push_back(std::move(p));
  // The grouping check runs only for input whose first byte is 'S', which is how the old layout's
  // signature starts.
  if (file.size() >= 2 && file[0] == 'S')
    for (std::string& p : check_carrier_grouping(parsed.file->database))
      result.problems.push_back(std::move(p));
  // The database invariants are checked against the LNB limit for this product type.
  for (std::string& p : check_database(parsed.file->database, lnb_limit(product_type)))
    result.problems.push_back(std::move(p));
  return result;
}

}  // namespace ostra::sdb
