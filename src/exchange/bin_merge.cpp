/*
 * Merges two new-layout static database files into a third, and appends a static database file to
 * a resource image as one extra block. For the merge, MergeStaticBins reads both files and calls
 * merge_static_databases. That function runs prepare for the header checks and the section parse,
 * then asks through the Messenger which LNB table to keep and which satellite of each same-named
 * pair to keep. It then renumbers satellites, carriers, services and the channel order into one
 * Database, which MergeStaticBins writes with options taken from the context. merge_questions runs
 * the same prepare but asks nothing. For the resource image, AppendStaticToResource vets the
 * static file with static_database_problem, and append_static_block copies the image block by
 * block, adds the new block and raises the root record's block count.
 */
#include "exchange/bin_merge.h"

#include <unordered_map>

#include "base/clock.h"
#include "base/file_io.h"
#include "base/text_format.h"
#include "sdb/new_layout.h"
#include "sdb/sdb_layout.h"

namespace ostra::exchange {

namespace {

constexpr std::size_t kMaxMergedSatellites = 256;  // the satellite index of a carrier is one byte

// Returns the file-specific invalid code only when the "eE" signature is missing; every later
// failure maps to kMergeOlderVersion. The kNewHeaderSize check comes before bytes 2, 3 and 15 and
// the 16-bit value at offset 6 are read. Byte 3 must be zero only for File2, byte 15 must equal
// the program's variant, and the value at offset 6 (the one read_input compares with 5) must be at
// least 5.
int check_header(ByteSpan file, bool second, FormatVariant variant) {
  int invalid = second ? kMergeFile2Invalid : kMergeFile1Invalid;
  if (file.size() < 2 || file[0] != 'e' || file[1] != 'E') return invalid;
  if (file.size() < sdb::kNewHeaderSize) return kMergeOlderVersion;
  // File2's format version is checked too: the merge could not read another one.
  if (file[2] != sdb::kNewMajorVersion) return kMergeOlderVersion;
  if (second && file[3] != 0) return kMergeOlderVersion;
  if (file[15] != static_cast<std::uint8_t>(variant)) return kMergeOlderVersion;
  if (load_u16_le(file, 6) < 5) return kMergeOlderVersion;
  return kMergeDone;
}

// The records of one input. A file of five sections has no user settings section.
std::optional<Database> read_input(ByteSpan file, FormatVariant variant, int product_type,
                                   std::string& problem) {
  // When the first parse fails and the value at offset 6 is 5, a section header for kTagUserBox of
  // size kUserBoxSize is appended to a copy of the file and the copy is parsed once more. If that
  // parse also fails, its failure message is the one reported.
  sdb::NewLayoutParseResult parsed = sdb::read_new_layout(file, variant, product_type);
  if (!parsed.file && load_u16_le(file, 6) == 5) {
    Bytes with_user_box(file.begin(), file.end());
    ByteWriter header;
    sdb::write_section_header(header, sdb::kTagUserBox, sdb::kUserBoxSize, 0);
    with_user_box.insert(with_user_box.end(), header.data().begin(), header.data().end());
    parsed = sdb::read_new_layout(with_user_box, variant, product_type);
  }
  if (!parsed.file) {
    problem = parsed.failure.message;
    return std::nullopt;
  }
  return std::move(parsed.file->database);
}

// Builds prefix sums of service_count, so carrier c's services are the indexes from first[c] up to
// first[c + 1] - 1. For example, counts 2, 0 and 3 give {0, 2, 2, 5}, and no carriers give {0}.
// This holds only because services are stored carrier by carrier in carrier order.
std::vector<std::size_t> first_services(const Database& db) {
  std::vector<std::size_t> first(db.carriers.size() + 1, 0);
  for (std::size_t c = 0; c < db.carriers.size(); ++c)
    first[c + 1] = first[c] + db.carriers[c].service_count;
  return first;
}

// db1 and db2 hold the parsed inputs only when code is kMergeDone; otherwise problem may hold the
// parser's message.
struct Prepared {
  int code = kMergeDone;
  std::string problem;
  Database db1, db2;
};

// Both header checks run before any parse, so a bad File2 header is reported even when File1's
// sections are damaged. File2 is parsed only after File1 parses, and any parse failure becomes
// kMergeDamaged.
Prepared prepare(const MergeInputs& in, FormatVariant variant, int product_type) {
  Prepared p;
  if ((p.code = check_header(in.file1, false, variant)) != kMergeDone) return p;
  if ((p.code = check_header(in.file2, true, variant)) != kMergeDone) return p;
  std::optional<Database> a = read_input(in.file1, variant, product_type, p.problem);
  std::optional<Database> b =
      a ? read_input(in.file2, variant, product_type, p.problem) : std::nullopt;
  if (!a || !b) {
    p.code = kMergeDamaged;
    return p;
  }
  p.db1 = std::move(*a);
  p.db2 = std::move(*b);
  return p;
}

}  // namespace

// problem is added on a new line only for the input, output and invalid-file codes, and
// kMergeOlderVersion ignores it. kMergeDamaged (7) and any code outside the switch fall to the
// default text, with problem after a colon.
std::string merge_result_message(int code, const std::filesystem::path& file1,
                                 const std::filesystem::path& file2,
                                 const std::filesystem::path& output, const std::string& problem) {
  switch (code) {
    case kMergeInputError:
      return std::string("Unable to open the input file.") +
             (problem.empty() ? "" : "\n" + problem);
    case kMergeOutputError:
      return format_text("Unable to open the output file - %s ", output.string().c_str()) +
             (problem.empty() ? "" : "\n" + problem);
    case kMergeFile1Invalid:
      return format_text("Invalid static bin - %s. \nMajic Id mismatch. ", file1.string().c_str()) +
             (problem.empty() ? "" : "\n" + problem);
    case kMergeFile2Invalid:
      return format_text("Invalid static bin - %s. \nMajic Id mismatch. ", file2.string().c_str()) +
             (problem.empty() ? "" : "\n" + problem);
    case kMergeOlderVersion:
      return "Static bin file(s) are older version. ";
    case kMergeDone:
      return format_text("Static bin file's are merged successfully. \nOutput file ( %s ) created.",
                         output.string().c_str());
    default:
      return "Static bin files cannot be merged: " + problem;
  }
}

// Uses the same conditions as merge_static_databases, so lnb_question is true exactly when the
// merge would ask about LNBs. shared_satellites follows File1's order and gets one entry per File1
// satellite whose name File2 has, so a name repeated in File1 is listed twice.
std::optional<MergeQuestions> merge_questions(const MergeInputs& inputs, FormatVariant variant,
                                              int product_type) {
  Prepared p = prepare(inputs, variant, product_type);
  if (p.code != kMergeDone) return std::nullopt;
  MergeQuestions q;
  q.lnb_question = p.db1.lnbs.size() <= p.db2.lnbs.size();
  q.equal_lnb_counts = p.db1.lnbs.size() == p.db2.lnbs.size();
  std::unordered_map<std::string, int> in_file2;
  for (const SatelliteRecord& s : p.db2.satellites) ++in_file2[s.name.text()];
  for (const SatelliteRecord& s : p.db1.satellites)
    if (in_file2.count(s.name.text())) q.shared_satellites.push_back(s.name.text());
  return q;
}

MergeOutcome merge_static_databases(const MergeInputs& inputs, FormatVariant variant,
                                    int product_type, Messenger& messages) {
  MergeOutcome out;
  Prepared p = prepare(inputs, variant, product_type);
  if (p.code != kMergeDone) {
    out.code = p.code;
    out.problem = p.problem;
    return out;
  }
  const Database& a = p.db1;
  const Database& b = p.db2;
  Database& db = out.database;

  // LNB records of one file, copied as they are.
  bool take_file2 = false;
  // The LNB question is asked only when File2 has at least as many LNB records. For example, 4 and
  // 4 gives the equal-count question, 3 and 4 gives the overwrite question, and 5 and 4 keeps
  // File1's table without asking.
  if (a.lnbs.size() <= b.lnbs.size())
    take_file2 = messages.ask(
        a.lnbs.size() == b.lnbs.size()
            ? "Bin Files have equal number of LNB records.\nDo you want to copy File2 LNB Records."
            : "File2 Bin File have more LNB records.\nDo you want to overwrite the LNB Record.");
  db.lnbs = take_file2 ? b.lnbs : a.lnbs;

  // Satellites of the same name: the user keeps one of the two.
  std::vector<bool> keep1(a.satellites.size(), true), keep2(b.satellites.size(), true);
  // Every File2 index is kept per name, so each of several File2 satellites with the same name is
  // paired with the File1 satellite in turn.
  std::unordered_map<std::string, std::vector<std::size_t>> by_name2;
  for (std::size_t j = 0; j < b.satellites.size(); ++j)
    by_name2[b.satellites[j].name.text()].push_back(j);
  for (std::size_t i = 0; i < a.satellites.size(); ++i) {
    auto found = by_name2.find(a.satellites[i].name.text());
    if (found == by_name2.end()) continue;
    // Take File1 with "X" once and File2 with "X" twice. The first pair is asked. A "yes" drops
    // File2's first X and asks the second pair as well; a "no" drops File1's X, skips the second
    // pair, and so both of File2's X satellites stay.
    for (std::size_t j : found->second) {
      if (!keep1[i] || !keep2[j]) continue;  // one of the pair is gone already
      std::string name = a.satellites[i].name.text();
      bool yes =
          messages.ask(format_text("File1 and File2 are having \"%s\" Satellite.\nDetails\nFile1 "
                                   "-> Total Carrier(s) : %d\n"
                                   "File2 -> Total Carrier(s) : %d\nClick \"YES\" to copy File1 "
                                   "%s\nClick \"NO\" to copy File2 %s.",
                                   name.c_str(), a.satellites[i].carrier_count,
                                   b.satellites[j].carrier_count, name.c_str(), name.c_str()),
                       MessageButtons::YesNo, MessageIcon::Warning);
      if (yes)
        keep2[j] = false;
      else
        keep1[i] = false;
    }
  }

  // lnb_top is the highest index in the chosen LNB table. Satellites of the other file may point
  // past it, so their indexes are clamped to it: with 3 LNBs, an lnb_index of 5 becomes 2. With an
  // empty table every index becomes 0.
  std::size_t lnb_top = db.lnbs.empty() ? 0 : db.lnbs.size() - 1;
  // Maps each input satellite to its output index, or to -1 when it was dropped. Output indexes go
  // to kept File1 satellites first, then to kept File2 satellites.
  std::vector<int> new_sat1(a.satellites.size(), -1), new_sat2(b.satellites.size(), -1);
  auto add_satellites = [&](const Database& from, const std::vector<bool>& keep,
                            std::vector<int>& index) {
    for (std::size_t s = 0; s < from.satellites.size(); ++s) {
      if (!keep[s]) continue;
      SatelliteRecord r = from.satellites[s];
      r.lnb_index = static_cast<std::uint8_t>(std::min<std::size_t>(r.lnb_index, lnb_top));
      index[s] = static_cast<int>(db.satellites.size());
      db.satellites.push_back(r);
    }
  };
  add_satellites(a, keep1, new_sat1);
  add_satellites(b, keep2, new_sat2);
  // Checked after both files' satellites are added and before any carrier is copied, since a
  // carrier holds its satellite index in one byte. Exactly 256 is still accepted.
  if (db.satellites.size() > kMaxMergedSatellites) {
    out.code = kMergeDamaged;
    out.problem =
        format_text("the merged file would hold %zu satellites, but a database holds at most %zu.",
                    db.satellites.size(), kMaxMergedSatellites);
    return out;
  }

  // Carriers of kept satellites and their services; the channel orders follow.
  auto add_carriers = [&](const Database& from, const std::vector<int>& index) {
    std::vector<std::size_t> first = first_services(from);
    std::vector<int> new_service(from.services.size(), -1);
    for (std::size_t c = 0; c < from.carriers.size(); ++c) {
      // A carrier whose satellite was dropped is skipped together with all its services, so their
      // new_service entries stay -1 and the channel order drops them.
      int sat = index[from.carriers[c].satellite_index];
      if (sat < 0) continue;
      CarrierRecord r = from.carriers[c];
      r.satellite_index = static_cast<std::uint8_t>(sat);
      db.carriers.push_back(r);
      // Services are copied right after their carrier, in carrier order, and service_count is
      // unchanged, so the output again keeps each carrier's services together as first_services
      // expects.
      for (std::size_t s = first[c]; s < first[c + 1]; ++s) {
        new_service[s] = static_cast<int>(db.services.size());
        db.services.push_back(from.services[s]);
      }
    }
    return new_service;
  };
  std::vector<int> new_service1 = add_carriers(a, new_sat1);
  std::vector<int> new_service2 = add_carriers(b, new_sat2);
  // Checked once both files are copied; the limit applies to carriers and services separately.
  if (db.carriers.size() > kMaxRecordsPerType || db.services.size() > kMaxRecordsPerType) {
    out.code = kMergeDamaged;
    out.problem = format_text(
        "the merged file would hold %zu carriers and %zu services, but a database holds at "
        "most %u of each.",
        db.carriers.size(), db.services.size(), kMaxRecordsPerType);
    return out;
  }
  // The channel order is File1's entries followed by File2's, each translated to output service
  // indexes. For example, an entry 5 whose service became output 3 is written as 3, and entries of
  // dropped services are left out.
  for (std::uint16_t s : a.osl)
    if (new_service1[s] >= 0) db.osl.push_back(static_cast<std::uint16_t>(new_service1[s]));
  for (std::uint16_t s : b.osl)
    if (new_service2[s] >= 0) db.osl.push_back(static_cast<std::uint16_t>(new_service2[s]));
  out.code = kMergeDone;
  return out;
}

// File2 is read only after File1 reads, and problem names whichever file failed. After the merge,
// problem is overwritten with merged.problem even on success, where it may be empty.
int MergeStaticBins(DatabaseContext& ctx, const std::filesystem::path& file1,
                    const std::filesystem::path& file2, const std::filesystem::path& output,
                    std::string* problem) {
  FileRead a = read_file_checked(file1);
  FileRead b = a ? read_file_checked(file2) : FileRead{};
  if (!a || !b) {
    if (problem)
      *problem = !a ? file_problem_text(file1, a.problem) : file_problem_text(file2, b.problem);
    return kMergeInputError;
  }
  MergeOutcome merged = merge_static_databases(MergeInputs{*a.data, *b.data}, ctx.format_variant,
                                               ctx.product_type, ctx.messages);
  if (problem) *problem = merged.problem;
  // An old-layout file is a database all the same: say what to do with it.
  if (merged.code == kMergeFile1Invalid || merged.code == kMergeFile2Invalid) {
    const std::filesystem::path& file = merged.code == kMergeFile1Invalid ? file1 : file2;
    const Bytes& bytes = merged.code == kMergeFile1Invalid ? *a.data : *b.data;
    if (problem && bytes.size() >= 2 && bytes[0] == 'S' && bytes[1] == 'B')
      *problem = file_problem_text(file, kOldLayoutMergeHint);
  }
  if (merged.code != kMergeDone) return merged.code;
  // The output header takes the variant, skew setting, product type, identity, user settings and
  // current time from the context, not from either input file.
  sdb::NewLayoutWriteOptions options;
  options.variant = ctx.format_variant;
  options.skew_setting = ctx.skew_setting;
  options.product_type = ctx.product_type;
  options.identity = ctx.sdb;
  options.written_at = current_date_time();
  options.user_settings = ctx.user_settings();
  std::string reason;
  if (!replace_file_atomically(output, sdb::write_new_layout(merged.database, options), &reason)) {
    if (problem) *problem = reason;
    return kMergeOutputError;
  }
  return kMergeDone;
}

// --- Resource images -----------------------------------------------------------------

namespace {

// Each block begins with a 32-byte header. In it, the code reads a u16 magic at 0, an 11-byte name
// at 4, a type byte at 15, the u32 length at 24 (header included) and a u32 at 28. The root
// block's header is followed by a 16-byte root record whose u32 at offset 12 is the block count.
constexpr std::size_t kBlockHeaderSize = 32;
constexpr std::size_t kRootRecordSize = 16;
constexpr std::uint16_t kBlockMagic = 0x5353;  // "SS"
constexpr std::uint8_t kStaticDatabaseBlock = 18;

}  // namespace

// Same as the overload below, with the reason discarded.
std::optional<Bytes> append_static_block(ByteSpan resource, ByteSpan static_bin) {
  std::string ignored;
  return append_static_block(resource, static_bin, ignored);
}

std::optional<Bytes> append_static_block(ByteSpan resource, ByteSpan static_bin,
                                         std::string& problem) {
  auto refuse = [&](std::string why) -> std::optional<Bytes> {
    problem = std::move(why);
    return std::nullopt;
  };
  // 48 bytes are needed so that the block count at offset 44 and the root block's length at 24 can
  // be read.
  if (resource.size() < kBlockHeaderSize + kRootRecordSize)
    return refuse(format_text("is %zu bytes long, too short for a root block", resource.size()));
  if (load_u16_le(resource, 0) != kBlockMagic ||
      text_of_field(resource.subspan(4, 11)) != "ROOT_BLOCK")
    return refuse("does not begin with a \"ROOT_BLOCK\" block of magic \"SS\"");
  std::uint32_t blocks = load_u32_le(resource, kBlockHeaderSize + 12);
  // UINT32_MAX is refused as well because blocks + 1 is stored at the end, and it would wrap to 0.
  if (blocks == 0 || blocks == UINT32_MAX)
    return refuse(format_text("its root record declares %u blocks", blocks));
  // The root record lies inside the root block.
  if (load_u32_le(resource, 24) < kBlockHeaderSize + kRootRecordSize)
    return refuse("its root block is too short to hold the root record");

  // The capacity covers the image, the static file, the new header and at most 3 padding bytes.
  ByteWriter out(resource.size() + static_bin.size() + kBlockHeaderSize + 4);
  std::size_t at = 0;
  std::uint32_t static_blocks = 0;
  for (std::uint32_t b = 0; b < blocks; ++b) {
    // at never exceeds resource.size(), because each length is checked against the bytes that
    // remain, so this subtraction cannot wrap.
    if (resource.size() - at < kBlockHeaderSize)
      return refuse(
          format_text("its root record declares %u blocks but it ends after %u", blocks, b));
    // length counts the header, so values below 32 are refused; it is also the step to the next
    // block.
    std::uint32_t length = load_u32_le(resource, at + 24);
    if (length < kBlockHeaderSize || length > resource.size() - at)
      return refuse(
          format_text("block %u declares %u bytes, which do not fit the image", b, length));
    Bytes header(resource.begin() + static_cast<std::ptrdiff_t>(at),
                 resource.begin() + static_cast<std::ptrdiff_t>(at + kBlockHeaderSize));
    // A u32 of 0xFFFFFFFF at offset 28 is replaced with the input image's size. In a 4096-byte
    // image, each such header gets 4096. The new block writes 0xFFFFFFFF there, so appending again
    // fills it with the larger image size.
    if (load_u32_le(header, 28) == 0xFFFFFFFF)
      store_u32_le(header, 28, static_cast<std::uint32_t>(resource.size()));
    // Counts the existing static database blocks so the new name is unique in sequence: no such
    // blocks give "DAT_RES_0", two give "DAT_RES_2".
    if (load_u16_le(header, 0) == kBlockMagic && header[15] == kStaticDatabaseBlock)
      ++static_blocks;
    out.bytes(header);
    out.bytes(resource.subspan(at + kBlockHeaderSize, length - kBlockHeaderSize));
    at += length;
  }
  // Bytes after the last declared block would be lost in the output.
  if (at != resource.size())
    return refuse(format_text("%zu bytes follow the last of its %u declared blocks",
                              resource.size() - at, blocks));

  // Rounds the static file up to a multiple of 4. A 10-byte file gets 2 padding bytes, giving a
  // block length of 10 + 2 + 32 = 44, and a 12-byte file gets none.
  std::size_t padding = (4 - static_bin.size() % 4) % 4;
  std::uint64_t length = static_bin.size() + padding + kBlockHeaderSize;
  if (length > UINT32_MAX) return refuse("the static database file is too large for a block");
  // The new header is written field by field in the layout read above: magic, 1, name, type,
  // 0xFFFFFFFF at 16, 0x0300, 0, length at 24, and 0xFFFFFFFF at 28, which adds up to 32 bytes.
  out.u16_le(kBlockMagic);
  out.u16_le(1);
  std::string name = format_text("DAT_RES_%u", static_blocks);
  // The name is cut to 10 characters, so "DAT_RES_10" fits whole and "DAT_RES_100" would become
  // "DAT_RES_10".
  out.fixed_text(name.substr(0, 10), 11);
  out.u8(kStaticDatabaseBlock);
  out.u32_le(0xFFFFFFFF);
  out.u16_le(0x0300);
  out.u16_le(0);
  out.u32_le(static_cast<std::uint32_t>(length));
  out.u32_le(0xFFFFFFFF);
  out.bytes(static_bin);
  out.fill(padding, 0);

  Bytes image = out.take();
  // The block count is raised in the output copy only after every block is written; the input
  // image is never changed.
  store_u32_le(image, kBlockHeaderSize + 12, blocks + 1);
  return image;
}

// "SB" files of at least the old header size are accepted without being parsed. A shorter "SB"
// file falls through and gets the "neither" message. Byte 15 is checked to be at most 2 before it
// is cast to FormatVariant.
std::string static_database_problem(ByteSpan bin) {
  if (bin.empty()) return "is empty";
  if (bin.size() >= sdb::kOldHeaderSize && bin[0] == 'S' && bin[1] == 'B') return {};
  if (bin.size() < 2 || bin[0] != 'e' || bin[1] != 'E')
    return "is not a static database file (it begins with neither \"eE\" nor \"SB\")";
  if (bin.size() < sdb::kNewHeaderSize) return "is shorter than a static database header";
  if (bin[15] > 2) return format_text("has an unknown format variant %u", bin[15]);
  // The structure only: the file's own format variant, the largest LNB table.
  sdb::NewLayoutParseResult parsed =
      sdb::read_new_layout(bin, static_cast<FormatVariant>(bin[15]), 2, false);
  if (!parsed.file) return "is not a readable static database file: " + parsed.failure.message;
  return {};
}

// Checks run in a fixed order: read the image, read the static file, vet the static file, then
// append. So a bad static file is reported before the image's blocks are examined. result wraps
// why with the failing file's name, and problem becomes empty when why is empty.
int AppendStaticToResource(const std::filesystem::path& resource,
                           const std::filesystem::path& static_bin,
                           const std::filesystem::path& output, std::string* problem) {
  std::string why;
  auto result = [&](int code, const std::filesystem::path& file) {
    if (problem) *problem = why.empty() ? std::string() : file_problem_text(file, why);
    return code;
  };
  FileRead image = read_file_checked(resource);
  // The comma operator stores the read failure in why before result formats it.
  if (!image) return why = image.problem, result(kResourceInvalid, resource);
  FileRead bin = read_file_checked(static_bin);
  if (!bin) return why = bin.problem, result(kResourceStaticError, static_bin);
  if (why = static_database_problem(*bin.data); !why.empty())
    return result(kResourceStaticError, static_bin);
  std::optional<Bytes> combined = append_static_block(*image.data, *bin.data, why);
  if (!combined) return result(kResourceInvalid, resource);
  if (!replace_file_atomically(output, *combined, &why))
    return result(kResourceOutputError, output);
  return result(kResourceDone, output);
}

}  // namespace ostra::exchange
