// ostra info, dump, check and convert: static database files from the command line.
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/file_io.h"
#include "base/latin1.h"
#include "base/text_format.h"
#include "cli/cli_environment.h"
#include "cli/database_report.h"
#include "sdb/bin_file.h"
#include "sdb/file_check.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"
#include "sdb/sdb_layout.h"

namespace ostra::cli {

namespace {

// Registers the info, dump, check and convert subcommands on the app. All four bind to one
// FileOptions that CLI11 fills while parsing, and each callback passes it to its run function,
// whose result becomes the caller's exit_code. Every run function first checks the input path
// (and, for convert, the output path). It then opens a Session from the common options, stops with
// kExitFailure when the session is not ok, and works through the session's DatabaseContext. info,
// dump and convert load the file with sdb::OpenBinFile. check instead reads the raw bytes and
// reports the problems sdb::check_static_database finds.
struct FileOptions {
  CommonOptions common;
  std::string input;
  std::string output;
  std::string to = "old";
  bool full_tables = false;
  bool json = false;
};

// Decodes the header straight from the raw bytes, with multi-byte fields little-endian. At least
// kOldHeaderSize bytes starting with "SB" print as the old layout. Anything else at least
// kNewHeaderSize long prints as the new layout, and a shorter buffer prints nothing.
void print_header(std::ostream& out, ByteSpan data) {
  if (data.size() >= sdb::kOldHeaderSize && data[0] == 'S' && data[1] == 'B') {
    out << "Layout: old (SB)\n";
    out << "User initial: " << text_of_field(data.subspan(8, 3)) << '\n';
    out << "Sections: " << load_u16_le(data, 12) << '\n';
    return;
  }
  if (data.size() < sdb::kNewHeaderSize) return;
  out << "Layout: new (eE)\n";
  out << format_text("Format major version: %u\n", data[2]);
  out << format_text("Sections: %u\n", load_u16_le(data, 6));
  // A day byte of 0xFF marks an unset write time. Otherwise the date is the year from bytes 10-11,
  // month byte 9 and day byte 8, then hour, minute and second from bytes 12-14.
  if (data[8] == 0xFF)
    out << "Written: unknown\n";
  else
    out << format_text("Written: %04u-%02u-%02u %02u:%02u:%02u\n", load_u16_le(data, 10), data[9],
                       data[8], data[12], data[13], data[14]);
  out << format_text("Format variant: %u\n", data[15]);
  out << "User initial: " << text_of_field(data.subspan(16, 3)) << '\n';
  out << format_text("SDB version: %u.%u\n", data[20], data[21]);
}

// Reads only kNewHeaderSize bytes for the header, enough for either layout, then opens the whole
// file for the counts. A failed header read logs kFileAccessError and explains the file problem on
// stderr.
int run_info(const FileOptions& o) {
  if (!check_database_file(o.input)) return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  FileRead raw = read_file_head(o.input, sdb::kNewHeaderSize);
  if (!raw) {
    session.messages().error(kFileAccessError);
    std::cerr << file_problem_text(o.input, raw.problem) << '\n';
    return kExitFailure;
  }
  DatabaseContext& ctx = session.context();
  if (!sdb::OpenBinFile(ctx, o.input)) return kExitFailure;
  print_header(std::cout, *raw.data);
  std::uint32_t l = ctx.store.lnb_count(), s = ctx.store.satellite_count(),
                c = ctx.store.carrier_count(), v = ctx.store.service_count();
  std::cout << format_text(" Total  LNBs\t: %u \n Total  Satellites\t: %u \n Total  Carriers\t: %u \n"
                           " Total  Services\t: %u \n",
                           l, s, c, v);
  // The size comes from the four counts, but no LNBs or no satellites prints a prompt instead.
  // Above 1024 bytes it is also given in KB with two decimals: 2560 bytes prints "2.50 KB ( 2560
  // Bytes )".
  std::uint64_t size = sdb::estimated_bin_size(l, s, c, v);
  if (l == 0)
    std::cout << "LNB Information should be entered \n";
  else if (s == 0)
    std::cout << "Satellite Information should be entered \n";
  else if (size <= 1024)
    std::cout << format_text(" BIN File Size\t: %d Bytes \n", static_cast<int>(size));
  else
    std::cout << format_text(" BIN File Size\t: %.2f KB ( %d Bytes )\n", static_cast<double>(size) / 1024.0,
                             static_cast<int>(size));
  return kExitSuccess;
}

// Prints a snapshot of the opened store, as text or as JSON.
int run_dump(const FileOptions& o) {
  if (!check_database_file(o.input)) return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  DatabaseContext& ctx = session.context();
  if (!sdb::OpenBinFile(ctx, o.input)) return kExitFailure;
  Database db = ctx.store.snapshot();
  // The JSON form adds the user initial converted from Latin-1 to UTF-8 and the SDB version as a
  // two-element array [major, minor].
  if (o.json) {
    nlohmann::json out = database_to_json(db, ctx.product_type);
    out["user_initial"] = latin1_to_utf8(ctx.sdb.user_initial);
    out["sdb_version"] = {ctx.sdb.major, ctx.sdb.minor};
    std::cout << out.dump(2) << '\n';
  } else {
    std::cout << format_text("User initial: %s, SDB version %u.%u\n",
                             readable_text(ctx.sdb.user_initial).c_str(),
                             ctx.sdb.major, ctx.sdb.minor);
    print_database(std::cout, db, ctx.product_type);
  }
  return kExitSuccess;
}

// Checks the bytes read by read_file rather than a store opened from the file. Each problem goes
// to stderr prefixed with the file name, and any problem makes the exit a failure; only a file
// without problems prints to stdout.
int run_check(const FileOptions& o) {
  if (!check_database_file(o.input)) return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  DatabaseContext& ctx = session.context();
  std::optional<Bytes> data = read_file(o.input);
  if (!data) {
    session.messages().error(kFileAccessError);
    return kExitFailure;
  }
  sdb::FileCheck check =
      sdb::check_static_database(*data, ctx.format_variant, ctx.product_type, session.messages());
  for (const std::string& p : check.problems) std::cerr << o.input << ": " << p << '\n';
  if (!check.problems.empty()) return kExitFailure;
  std::cout << o.input << ": no problems found\n";
  return kExitSuccess;
}

// Opening and saving pass the whole database through a few buffers of its size in
// turn; keeping freed memory for the next buffer spares mapping and clearing fresh
// pages for each (a third of a large conversion's time otherwise).
void keep_freed_memory() {
#if defined(__GLIBC__)
  // Requests below 64 MiB are served from the heap instead of fresh mappings. Free memory is
  // handed back to the system only when more than 128 MiB sits at the top of the heap.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

// keep_freed_memory runs before anything is allocated, so the thresholds already hold for the open
// and save buffers. --to accepts only "old" or "new", and only "new" keeps the new layout.
int run_convert(const FileOptions& o) {
  keep_freed_memory();
  if (!check_database_file(o.input) || !check_output_file(o.output)) return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  DatabaseContext& ctx = session.context();
  if (!sdb::OpenBinFile(ctx, o.input)) return kExitFailure;
  sdb::SaveOptions save;
  save.keep_new_layout = o.to == "new";
  save.full_tables = o.full_tables;
  if (!sdb::SaveBinFile(ctx, o.output, save)) {
    session.messages().error("Error No: -11 \n Save as BIN File");
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

// The shared_ptr copies in the callbacks keep FileOptions alive after this returns. exit_code must
// outlive parsing, since the callbacks write to it.
void register_sdb_commands(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<FileOptions>();

  CLI::App* info = app.add_subcommand("info", "Show a database file's layout, header and counts");
  info->add_option("FILE", options->input, "Static database file (*.bin)")->required();
  add_common_options(*info, options->common);
  info->callback([options, &exit_code] { exit_code = run_info(*options); });

  CLI::App* dump = app.add_subcommand("dump", "Print every record with every field");
  dump->add_option("FILE", options->input, "Static database file (*.bin)")->required();
  dump->add_flag("--json", options->json, "Print JSON instead of text");
  add_common_options(*dump, options->common);
  dump->callback([options, &exit_code] { exit_code = run_dump(*options); });

  CLI::App* check = app.add_subcommand(
      "check", "Check that counts add up, the channel order is complete and indexes are in range");
  check->add_option("FILE", options->input, "Static database file (*.bin)")->required();
  add_common_options(*check, options->common);
  check->callback([options, &exit_code] { exit_code = run_check(*options); });

  CLI::App* convert = app.add_subcommand(
      "convert", "Open a database file as the editor does and save it as Save As does");
  convert->add_option("IN", options->input, "Database file to open")->required();
  convert->add_option("OUT", options->output, "Database file to write")->required();
  convert->add_option("--to", options->to, "Layout to write: old (default) or new")
      ->check(CLI::IsMember({"old", "new"}));
  convert->add_flag("--full-tables", options->full_tables,
                    "Write full LNB and satellite tables, as Save does");
  add_common_options(*convert, options->common);
  convert->callback([options, &exit_code] { exit_code = run_convert(*options); });
}

}  // namespace ostra::cli
