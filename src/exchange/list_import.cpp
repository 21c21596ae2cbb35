// The import command up to the parse: which kind of list, the working files, the parser.
#include <cctype>
#include <cstring>

#include "base/file_io.h"
#include "exchange/list_parsing.h"

namespace ostra::exchange {

// Leading spaces are skipped, then digits are read up to the first non-digit; " 12a" gives 12. No
// digits gives 0, and anything above UINT32_MAX saturates to UINT32_MAX.
std::uint32_t decimal_field(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<ListKind> list_kind_of(const std::filesystem::path& path, ByteSpan data) {
  std::string name = path.string();
  // Without a dot in the name there is no extension, so the kind is unknown.
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  // Only up to three characters after the last dot are kept, lowercased, so ".SDX" and ".sdxx"
  // both count as "sdx".
  std::string extension = name.substr(dot + 1, 3);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // When ignore_case is set, only the data's lowercase letters are uppercased, so signatures must
  // be written in upper case.
  auto starts_with = [&](const char* signature, bool ignore_case) {
    std::size_t n = std::strlen(signature);
    if (data.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      char c = static_cast<char>(data[i]);
      if (ignore_case && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != signature[i]) return false;
    }
    return true;
  };
  // Extension and signature must both match. Only the SatcoDX signature is compared
  // case-insensitively.
  if (extension == "sdx" && starts_with("SATCODX", true)) return ListKind::SatcoDx;
  if (extension == "dvb" && starts_with("DVSO", false)) return ListKind::Dvb2000;
  if (extension == "dat" && starts_with(":SAT", false)) return ListKind::Lyngsat;
  return std::nullopt;
}

std::optional<ListKind> CheckListFileKind(const std::filesystem::path& path, Messenger& messages) {
  // The signature decides: only the first bytes are read here.
  FileRead head = read_file_head(path, 16);
  // The message combines the open error with the reason from the read.
  if (!head) {
    messages.error(std::string(kOpeningFileError) + "\n" + file_problem_text(path, head.problem));
    return std::nullopt;
  }
  std::optional<ListKind> kind = list_kind_of(path, *head.data);
  if (!kind)
    messages.error(
        std::string(kInvalidFileMessage) + "\n" +
        file_problem_text(path,
                          "not a SatcoDX (.sdx, \"SATCODX\"), Lyngsat (.dat, \":SAT\") or "
                          "DVB2000 (.dvb, \"DVSO\") list"));
  return kind;
}

namespace {

using Parser = ParsedList (*)(ByteSpan, bool, Progress&);

// Returns 1 on success and 0 after reporting an error, matching the per-format entry points.
int parse_file(Parser parser, const std::filesystem::path& list,
               const std::filesystem::path& folder, bool select_all, Messenger& messages,
               Progress& progress) {
  FileRead data = read_file_checked(list);
  if (!data) {
    messages.error(std::string(kOpeningFileError) + "\n" + file_problem_text(list, data.problem));
    return 0;
  }
  // select_all is passed through to the parser.
  ParsedList parsed = parser(*data.data, select_all, progress);
  data.data.reset();  // the list's bytes are no longer needed while the files are written
  // A parser failure carries its own message in parsed.error.
  if (!parsed.files) {
    messages.error(parsed.error);
    return 0;
  }
  // The LNB file is made by the import filter; keep whatever it holds now.
  std::optional<Bytes> lnbs = read_file(folder / kImportLnbFile);
  ImportFiles& files = *parsed.files;
  // A missing LNB file is treated as an error here. Writing the saved bytes back after
  // write_import_files restores whatever that call may have replaced.
  if (!lnbs || !write_import_files(folder, files) || !write_file(folder / kImportLnbFile, *lnbs)) {
    messages.error(kOpeningFileError);
    return 0;
  }
  return 1;
}

}  // namespace

int ParseSatcoDxFile(const std::filesystem::path& list, const std::filesystem::path& folder,
                     bool select_all, Messenger& messages, Progress& progress) {
  return parse_file(parse_satcodx, list, folder, select_all, messages, progress);
}

int ParseLyngsatFile(const std::filesystem::path& list, const std::filesystem::path& folder,
                     bool select_all, Messenger& messages, Progress& progress) {
  return parse_file(parse_lyngsat, list, folder, select_all, messages, progress);
}

int LoadDvb2000File(const std::filesystem::path& list, const std::filesystem::path& folder,
                    bool select_all, Messenger& messages, Progress& progress) {
  return parse_file(parse_dvb2000, list, folder, select_all, messages, progress);
}

bool ParseListFile(const std::filesystem::path& list, const std::filesystem::path& folder,
                   bool select_all, Messenger& messages, Progress& progress) {
  // The kind is checked before existing working files are deleted, so an unrecognised list leaves
  // them untouched.
  std::optional<ListKind> kind = CheckListFileKind(list, messages);
  if (!kind) return false;
  // Old files are removed first so that each import starts from freshly created empty files.
  DeleteImportFiles(folder);
  if (!CreateImportFiles(folder)) {
    messages.error(kOpeningFileError);
    messages.error(kFileParsingError);
    return false;
  }
  int ok = 0;
  switch (*kind) {
    case ListKind::SatcoDx:
      ok = ParseSatcoDxFile(list, folder, select_all, messages, progress);
      break;
    case ListKind::Lyngsat:
      ok = ParseLyngsatFile(list, folder, select_all, messages, progress);
      break;
    case ListKind::Dvb2000:
      ok = LoadDvb2000File(list, folder, select_all, messages, progress);
      break;
  }
  // On failure the partial working files are removed, so a later step never sees half an import.
  if (!ok) {
    messages.error(kFileParsingError);
    DeleteImportFiles(folder);
  }
  return ok != 0;
}

}  // namespace ostra::exchange
