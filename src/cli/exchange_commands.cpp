// ostra import, export, merge-lists, merge and append-resource: channel lists and
// database files in and out.
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "base/file_io.h"
#include "base/text_format.h"
#include "cli/cli_environment.h"
#include "exchange/bin_merge.h"
#include "exchange/import_builder.h"
#include "exchange/import_filter.h"
#include "exchange/list_merger.h"
#include "exchange/list_parsing.h"
#include "exchange/text_export.h"
#include "sdb/bin_file.h"

namespace ostra::cli {

namespace {

using namespace ostra::exchange;

// Options of `import`, filled by the parser. Each filter option is kept raw as text or a flag.
// Giving any of them switches the command from a plain import to the filter path.
struct ImportOptions {
  CommonOptions common;
  std::string list;
  std::string output;
  std::vector<std::string> lnbs;           // LOW:HIGH
  std::vector<std::string> satellites;     // NAME[=LNB]
  std::vector<std::string> bands;          // c, ku
  std::vector<std::string> polarizations;  // h, v
  bool fta = false, scrambled = false, tv = false, radio = false;

  // True as soon as any filter option or flag was given. run_import then parses the list with its
  // third argument false and builds through the filter choices instead of FinishImport.
  bool filter_mode() const {
    return !lnbs.empty() || !satellites.empty() || !bands.empty() || !polarizations.empty() ||
           fta || scrambled || tv || radio;
  }
};

// The wizard's choices from the options; false after a message.
bool apply_filter_options(const ImportOptions& o, ImportFiles& files, DatabaseContext& ctx) {
  Messenger& messages = ctx.messages;
  // With no --lnb the import gets exactly one LNB. Otherwise each LOW:HIGH adds one, in the order
  // given.
  if (o.lnbs.empty()) {
    SetImportLnbCount(files, 1, messages);
  } else {
    for (const std::string& lnb : o.lnbs) {
      // LOW counts only when strtol stopped exactly at the colon, and HIGH must run to the end of
      // the text. For example, "9750:10600" gives low 9750 and high 10600. Values without a colon
      // were already turned away by lnb_option_problem in run_import.
      std::size_t colon = lnb.find(':');
      char* end = nullptr;
      long low = std::strtol(lnb.c_str(), &end, 10);
      bool parsed = colon != std::string::npos && end == lnb.c_str() + colon;
      long high = parsed ? std::strtol(lnb.c_str() + colon + 1, &end, 10) : 0;
      if (!parsed || *end != '\0') {
        messages.error("--lnb takes LOW:HIGH in MHz, for example 9750:10600; got \"" + lnb + "\".");
        return false;
      }
      if (!AddImportLnb(files, low, high, ctx.product_type, messages)) return false;
    }
  }
  // The LNB step is checked before the filter slots are reset and satellites chosen. A false
  // result means the message has already been given.
  if (!CheckLnbStep(files, messages)) return false;
  ResetFilterSlots(files);

  // With no --satellite every satellite stays in. Otherwise all are cleared first, so only the
  // named ones end up selected.
  if (o.satellites.empty()) {
    SelectAllSatellites(files, true);
  } else {
    SelectAllSatellites(files, false);
    for (const std::string& choice : o.satellites) {
      // The last '=' splits name from LNB, so "Astra=2" gives name "Astra" on LNB 2. With no '='
      // the whole text is the name, on LNB 1.
      std::size_t equals = choice.rfind('=');
      std::string name = choice.substr(0, equals);
      long lnb = 1;
      if (equals != std::string::npos) {
        char* end = nullptr;
        lnb = std::strtol(choice.c_str() + equals + 1, &end, 10);
        // "Astra=" parses as 0 and fails the lower bound. The upper bound is the number of LNBs
        // set up above.
        if (*end != '\0' || lnb < 1 || static_cast<std::uint32_t>(lnb) > present_lnb_count(files)) {
          messages.error(format_text("--satellite %s: the LNB number must lie between 1 and %u.",
                                     choice.c_str(), present_lnb_count(files)));
          return false;
        }
      }
      // Both sides are compared through satellite_name_key. Every matching satellite is selected,
      // not only the first, and each one is put on the same LNB.
      bool found = false;
      for (std::size_t s = 0; s < files.satellites.size(); ++s)
        if (satellite_name_key(files.satellites[s].name) == satellite_name_key(name)) {
          files.satellites[s].selected = 1;
          SetSatelliteLnb(files, s, static_cast<std::uint32_t>(lnb));
          found = true;
        }
      // An unknown name fails the whole import and lists every satellite in the file, one per
      // line.
      if (!found) {
        std::string names;
        for (const auto& s : files.satellites) names += "\n  " + s.name;
        messages.error("The list has no satellite named \"" + name +
                       "\". Its satellites are:" + names);
        return false;
      }
    }
  }

  // Bands set bits1 (ku 2, c 1) and polarisations set bits0 (h 2, v 1). For example, "--band c
  // --band ku --pol h" gives bits1 3 and bits0 2. A slot with no choice is marked select_all
  // instead.
  FilterSlot carriers;
  for (const std::string& b : o.bands)
    carriers.bits1 = static_cast<std::uint8_t>(carriers.bits1 | (b == "ku" ? 2 : 1));
  for (const std::string& p : o.polarizations)
    carriers.bits0 = static_cast<std::uint8_t>(carriers.bits0 | (p == "h" ? 2 : 1));
  if (!carriers.any()) carriers.select_all = 1;
  // The carrier choices go into the last satellite slot before the satellite step is applied.
  files.satellite_slots.back() = carriers;
  if (!ApplySatelliteStep(files, messages)) return false;

  // The service flags map as bits0 (scrambled 2, fta 1) and bits1 (radio 2, tv 1). For example,
  // "--fta --tv" gives 1 and 1. With no flag the slot selects everything.
  FilterSlot services;
  services.bits0 = static_cast<std::uint8_t>((o.scrambled ? 2 : 0) | (o.fta ? 1 : 0));
  services.bits1 = static_cast<std::uint8_t>((o.radio ? 2 : 0) | (o.tv ? 1 : 0));
  if (!services.any()) services.select_all = 1;
  files.carrier_slots.back() = services;
  ApplyCarrierStep(files);
  return true;
}

// LOW:HIGH in MHz, low not above high; a usage problem otherwise.
std::string lnb_option_problem(const std::string& lnb) {
  // This check is stricter than the parse in apply_filter_options. LOW may not be empty (colon >
  // 0) and HIGH may not be empty. So ":10600" and "9750:" are both refused, and "10600:9750" gets
  // the low-above-high message. An empty result means the value is usable.
  std::size_t colon = lnb.find(':');
  char* end = nullptr;
  long low = std::strtol(lnb.c_str(), &end, 10);
  bool parsed = colon != std::string::npos && colon > 0 && end == lnb.c_str() + colon;
  long high = parsed ? std::strtol(lnb.c_str() + colon + 1, &end, 10) : 0;
  if (!parsed || *end != '\0' || end == lnb.c_str() + colon + 1)
    return "--lnb takes LOW:HIGH in MHz, for example 9750:10600; got \"" + lnb + "\"";
  if (low > high)
    return "--lnb " + lnb +
           ": the low frequency is above the high one (LOW:HIGH, for example 9750:10600)";
  return {};
}

// Every --lnb is validated before a session opens, so a bad value ends with kExitUsage rather than
// kExitFailure.
int run_import(const ImportOptions& o) {
  for (const std::string& lnb : o.lnbs)
    if (std::string problem = lnb_option_problem(lnb); !problem.empty()) {
      std::cerr << "ostra: " << problem << '\n';
      return kExitUsage;
    }
  if (!check_input_file(o.list, kNoSizeLimit, kOpeningFileError) ||
      !check_output_is_not_an_input(o.output, {o.list}))
    return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  DatabaseContext& ctx = session.context();
  const std::filesystem::path folder = ctx.store.folder();
  bool filter = o.filter_mode();
  // The list is parsed into the store's folder, where both build paths below pick up its files.
  if (!ParseListFile(o.list, folder, !filter, ctx.messages, ctx.progress)) return kExitFailure;

  std::optional<std::filesystem::path> built;
  if (filter) {
    std::optional<ImportFiles> files = LoadImportFiles(folder, ctx.messages);
    bool chosen = files && apply_filter_options(o, *files, ctx);
    // The chosen LNBs and selection are written to the folder before BuildImportBin reads them. A
    // write failure is reported as a creation error and skips the build.
    if (chosen && (!write_import_lnbs(folder, *files) || !write_import_selection(folder, *files))) {
      ctx.messages.error(kBinCreationAccessError);
      chosen = false;
    }
    if (chosen) built = BuildImportBin(ctx, folder, false);
    // The import files are removed whether or not the choices or the build succeeded.
    DeleteImportFiles(folder);
  } else {
    built = FinishImport(ctx, folder, {});
  }
  if (!built) return kExitFailure;

  // The built file is copied to the output by an atomic replace. On any failure the built file is
  // removed and the output is left as it was.
  std::optional<Bytes> bytes = read_file(*built);
  std::string reason;
  if (!bytes || !replace_file_atomically(o.output, *bytes, &reason)) {
    remove_file_quietly(*built);
    ctx.messages.error(format_text("Error No: -3 \n File Access Error!!!\n%s: %s", o.output.c_str(),
                                   reason.c_str()));
    return kExitFailure;
  }
  // The built file is opened again, without old-layout conversion, so the counts printed come from
  // what was actually written. The built file is removed whether or not it opens.
  sdb::OpenOptions open;
  open.convert_from_old = false;
  bool opened = sdb::OpenBinFile(ctx, *built, open);
  remove_file_quietly(*built);
  if (!opened) return kExitFailure;
  std::cout << format_text("%s: %u LNB(s), %u satellite(s), %u carrier(s), %u service(s)\n",
                           o.output.c_str(), ctx.store.lnb_count(), ctx.store.satellite_count(),
                           ctx.store.carrier_count(), ctx.store.service_count());
  return kExitSuccess;
}

// One instance serves export, merge-lists, merge and append-resource. Each command reads only its
// own fields, and inputs holds one file for export and two for merge and append-resource.
struct FileOptions {
  CommonOptions common;
  std::vector<std::string> inputs;
  std::string output;
  std::string format;
  std::string lnb_from;
  std::string prefer;
};

// Only the first input is read. A database with no satellites gives a warning and a failing exit
// rather than an empty report.
int run_export(const FileOptions& o) {
  if (!check_database_file(o.inputs.at(0)) || !check_output_is_not_an_input(o.output, o.inputs))
    return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  DatabaseContext& ctx = session.context();
  if (!sdb::OpenBinFile(ctx, o.inputs.at(0))) return kExitFailure;
  if (ctx.store.satellite_count() == 0) {
    ctx.messages.warning(kNothingToExport);
    return kExitFailure;
  }
  if (!ExportText(ctx, o.output)) {
    ctx.messages.error(kExportFailed);
    return kExitFailure;
  }
  return kExitSuccess;
}

int run_merge_lists(const FileOptions& o) {
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  // "sdx" maps to SatcoDx and "dat" to Lyngsat. Any other value, which the option check limits to
  // "dvb", maps to Dvb2000.
  ListFormat format = o.format == "sdx"   ? ListFormat::SatcoDx
                      : o.format == "dat" ? ListFormat::Lyngsat
                                          : ListFormat::Dvb2000;
  ListMerger merger(format, session.messages());
  for (const std::string& input : o.inputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(input, ec)) {
      // A folder fails the command only when it adds nothing and the merger still holds no files.
      // An empty folder after earlier inputs is passed over.
      if (merger.add_folder(input) == 0 && merger.files().empty()) return kExitFailure;
    } else if (!merger.add_file(input)) {
      // The extra line with the file's problem is printed only for the "not a SatcoDX" case.
      if (std::string problem = list_file_problem(format, input);
          problem.starts_with("not a SatcoDX"))
        std::cerr << file_problem_text(input, problem) << '\n';
      return kExitFailure;
    }
  }
  std::vector<std::string> joined;
  for (const auto& f : merger.files()) joined.push_back(f.string());
  // The output is compared against the files the merger actually collected, so a list inside a
  // given folder is protected too.
  if (!check_output_is_not_an_input(o.output, joined)) return kExitFailure;
  return merger.merge(o.output) ? kExitSuccess : kExitFailure;
}

// Answers the merge's questions from the options, or at a terminal prompt.
class MergeAnswerSink : public MessageSink {
 public:
  MergeAnswerSink(MessageSink& inner, std::string lnb_from, std::string prefer)
      : inner_(inner), lnb_from_(std::move(lnb_from)), prefer_(std::move(prefer)) {}
  // Only YesNo messages are answered here; the rest pass to the inner sink. A question starting
  // "File1 and File2 are having" is answered by --prefer, and every other YesNo by --lnb-from. An
  // empty option lets the inner sink ask. For example, --prefer file2 answers No, and --lnb-from
  // file2 answers Yes.
  MessageAnswer show(const Message& message) override {
    if (message.buttons != MessageButtons::YesNo) return inner_.show(message);
    bool satellite = message.text.starts_with("File1 and File2 are having");
    const std::string& option = satellite ? prefer_ : lnb_from_;
    if (option.empty()) return inner_.show(message);
    std::cerr << message.caption << ": " << message.text << "\n  -> "
              << (satellite ? "--prefer " : "--lnb-from ") << option << '\n';
    // Yes keeps File1's satellite, or takes File2's LNB records.
    bool yes = satellite ? option == "file1" : option == "file2";
    return yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  // Trace output of the merge is dropped.
  void trace(const std::string&) override {}

 private:
  // Held by reference, so the inner sink must outlive this object. In run_merge, stderr_sink is
  // declared first.
  MessageSink& inner_;
  std::string lnb_from_, prefer_;
};

// Both files are read and checked in full before any merging. A missing, unreadable or empty file
// stops the command.
int run_merge(const FileOptions& o) {
  if (!check_output_file(o.output)) return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  DatabaseContext& ctx = session.context();
  const std::string& file1 = o.inputs.at(0);
  const std::string& file2 = o.inputs.at(1);
  std::optional<Bytes> a, b;
  for (auto [path, bytes] : {std::pair{&file1, &a}, std::pair{&file2, &b}}) {
    FileRead read = check_database_file(*path) ? read_file_checked(*path) : FileRead{};
    if (!read) {
      ctx.messages.error("Static binary file does not exist or invalid path.");
      if (!read.problem.empty()) std::cerr << file_problem_text(*path, read.problem) << '\n';
      return kExitFailure;
    }
    *bytes = std::move(read.data);
  }
  if (a->empty() || b->empty()) {
    ctx.messages.error("Static binary file does not contains any data to merge.");
    return kExitFailure;
  }
  // Without a terminal nobody can answer, so the questions the merge would ask are predicted here.
  // A question the options leave open fails before anything is written. On a terminal the checks
  // are skipped.
  bool terminal = ::isatty(STDIN_FILENO) != 0;
  if (std::optional<MergeQuestions> q =
          merge_questions(MergeInputs{*a, *b}, ctx.format_variant, ctx.product_type);
      q && !terminal) {
    if (q->lnb_question && o.lnb_from.empty()) {
      ctx.messages.error(std::string(q->equal_lnb_counts
                                         ? "Both files have the same number of LNB records"
                                         : "File2 has more LNB records than File1") +
                         "; say whose LNB records to keep with --lnb-from file1|file2.");
      return kExitFailure;
    }
    if (!q->shared_satellites.empty() && o.prefer.empty()) {
      std::string names;
      for (const auto& n : q->shared_satellites) names += "\n  " + n;
      ctx.messages.error(
          "Both files have these satellites; say whose to keep with --prefer file1|file2:" + names);
      return kExitFailure;
    }
  }
  // The merge runs in its own context, whose messenger answers through MergeAnswerSink. Folder,
  // progress, format variant, skew and product type are taken from the session.
  StderrMessageSink stderr_sink;
  MergeAnswerSink answers(stderr_sink, o.lnb_from, o.prefer);
  Messenger messenger(answers, ctx.messages.caption());
  DatabaseContext merge_ctx(ctx.store.folder(), messenger, ctx.progress, ctx.format_variant,
                            ctx.skew_setting, ctx.product_type);
  std::string problem;
  int code = MergeStaticBins(merge_ctx, file1, file2, o.output, &problem);
  messenger.information(merge_result_message(code, file1, file2, o.output, problem));
  // The convert hint names File1 when the merge reported File1 invalid, and File2 in any other
  // case.
  if (problem.ends_with(kOldLayoutMergeHint))
    std::cerr << "(ostra convert " << (code == kMergeFile1Invalid ? file1 : file2)
              << " NEW.bin --to new)\n";
  return code == kMergeDone ? kExitSuccess : kExitFailure;
}

// The first input is the resource image and the second is the static database appended to it.
int run_append_resource(const FileOptions& o) {
  if (!check_output_is_not_an_input(o.output, o.inputs)) return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  std::string problem;
  int code = AppendStaticToResource(o.inputs.at(0), o.inputs.at(1), o.output, &problem);
  if (code == kResourceDone) return kExitSuccess;
  session.messages().error("Error No: -11 \n Resource & Static BIN Merging");
  std::cerr << problem << '\n';
  return kExitFailure;
}

}  // namespace

// Each command's options live in a shared_ptr captured by its callback, so they outlive this
// function. exit_code is captured by reference and must outlive the parse.
void register_exchange_commands(CLI::App& app, int& exit_code) {
  auto import_options = std::make_shared<ImportOptions>();
  CLI::App* import = app.add_subcommand(
      "import",
      "Build a static database file from a SatcoDX (.sdx), Lyngsat (.dat) or DVB2000 (.dvb) list");
  import->add_option("LIST", import_options->list, "Channel list file")->required();
  import
      ->add_option("-o,--output", import_options->output,
                   "Static database file to write (new layout)")
      ->required();
  import->add_option("--lnb", import_options->lnbs,
                     "Filter mode: an LNB as LOW:HIGH in MHz (repeatable)");
  import->add_option(
      "--satellite", import_options->satellites,
      "Filter mode: keep this satellite, optionally on LNB number N (NAME[=N], repeatable)");
  import
      ->add_option("--band", import_options->bands,
                   "Filter mode: keep carriers of this band (c or ku)")
      ->check(CLI::IsMember({"c", "ku"}));
  import
      ->add_option("--pol", import_options->polarizations,
                   "Filter mode: keep carriers of this polarisation (h or v)")
      ->check(CLI::IsMember({"h", "v"}));
  import->add_flag("--fta", import_options->fta, "Filter mode: keep free-to-air services");
  import->add_flag("--scrambled", import_options->scrambled,
                   "Filter mode: keep scrambled services");
  import->add_flag("--tv", import_options->tv, "Filter mode: keep TV services");
  import->add_flag("--radio", import_options->radio, "Filter mode: keep radio services");
  add_common_options(*import, import_options->common);
  import->callback([import_options, &exit_code] { exit_code = run_import(*import_options);
});

// Export, merge-lists, merge and append-resource all bind to this one FileOptions.
auto options = std::make_shared<FileOptions>();
CLI::App* export_command = app.add_subcommand("export", "Write a database file as a text report");
// With expected(1) the vector holds exactly one path, which run_export reads with at(0).
export_command->add_option("DB", options->inputs, "Static database file")->required()->expected(1);
export_command->add_option("-o,--output", options->output, "Text report to write")->required();
add_common_options(*export_command, options->common);
export_command->callback([options, &exit_code] { exit_code = run_export(*options); });

CLI::App* merge_lists =
    app.add_subcommand("merge-lists", "Join list files of one format into one file");
merge_lists->add_option("--format", options->format, "List format: sdx, dat or dvb")
    ->required()
    ->check(CLI::IsMember({"sdx", "dat", "dvb"}));
merge_lists->add_option("IN", options->inputs, "List files or folders, in the order to join")
    ->required();
merge_lists->add_option("-o,--output", options->output, "List file to write")->required();
add_common_options(*merge_lists, options->common);
merge_lists->callback([options, &exit_code] { exit_code = run_merge_lists(*options); });

CLI::App* merge =
    app.add_subcommand("merge", "Join two static database files (new layout) into a third");
// With expected(2), run_merge can read at(0) and at(1) as File1 and File2.
merge->add_option("FILES", options->inputs, "File1 and File2")->required()->expected(2);
merge->add_option("-o,--output", options->output, "Static database file to write")->required();
// --lnb-from and --prefer are read only by MergeAnswerSink and the non-terminal checks in
// run_merge.
merge
    ->add_option("--lnb-from", options->lnb_from,
                 "Whose LNB records to keep when File1 has no more than File2")
    ->check(CLI::IsMember({"file1", "file2"}));
merge
    ->add_option("--prefer", options->prefer,
                 "Whose satellite to keep when both files have one of a name")
    ->check(CLI::IsMember({"file1", "file2"}));
add_common_options(*merge, options->common);
merge->callback([options, &exit_code] { exit_code = run_merge(*options); });

CLI::App* append = app.add_subcommand(
    "append-resource", "Append a static database file to a resource image as one more block");
append->add_option("FILES", options->inputs, "Resource image and static database file")
    ->required()
    ->expected(2);
append->add_option("-o,--output", options->output, "Resource image to write")->required();
add_common_options(*append, options->common);
append->callback([options, &exit_code] { exit_code = run_append_resource(*options); });
}  // namespace ostra::cli

}  // namespace ostra::cli
