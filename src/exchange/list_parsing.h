// The three list importers and the checks that come before them. Each parser turns
// the bytes of a list into the import entries (in memory); the *File functions read
// the list, parse it and write the import working files, as the import command does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/messages.h"
#include "base/progress.h"
#include "exchange/import_files.h"

namespace ostra::exchange {

enum class ListKind { SatcoDx, Lyngsat, Dvb2000 };

inline constexpr const char* kInvalidFileMessage = "Error - Invalid File";
inline constexpr const char* kOpeningFileError = "Error in Opening File";
inline constexpr const char* kFileParsingError = "Error in File Parsing.";
inline constexpr const char* kParsingCaption = "Please Wait...  ( Parsing Import File )";

// The list's kind from the extension after the last "." ("sdx", "dat", "dvb",
// compared over three characters without regard to case) and its signature. Shows
// "Error - Invalid File" or "Error in Opening File" and returns nullopt otherwise.
std::optional<ListKind> CheckListFileKind(const std::filesystem::path& path, Messenger& messages);
// The same on bytes already read (no message).
std::optional<ListKind> list_kind_of(const std::filesystem::path& path, ByteSpan data);

// What a parser gives: the entries, or the reason the list cannot be imported.
struct ParsedList {
  std::optional<ImportFiles> files;
  std::string error;
};

// SatcoDX: fixed records beginning with "SATCODX"; see satcodx_parser.cpp.
ParsedList parse_satcodx(ByteSpan data, bool select_all, Progress& progress);
// Lyngsat DAT: text lines ":SAT", ":TRP", ":CHN".
ParsedList parse_lyngsat(ByteSpan data, bool select_all, Progress& progress);
// DVB2000: 64-byte big-endian records after the "DVSO" signature.
ParsedList parse_dvb2000(ByteSpan data, bool select_all, Progress& progress);

// Reads the list, parses it and writes the import working files into folder.
// Returns 1, or 0 after "Error in Opening File" or the reason the list was refused;
// the caller then shows "Error in File Parsing.".
int ParseSatcoDxFile(const std::filesystem::path& list, const std::filesystem::path& folder,
                     bool select_all, Messenger& messages, Progress& progress);
int ParseLyngsatFile(const std::filesystem::path& list, const std::filesystem::path& folder,
                     bool select_all, Messenger& messages, Progress& progress);
int LoadDvb2000File(const std::filesystem::path& list, const std::filesystem::path& folder,
                    bool select_all, Messenger& messages, Progress& progress);

// The import command up to the parse: kind check, working files deleted and created
// empty, then the parser of the list's kind. False after the messages (including
// "Error in File Parsing.").
bool ParseListFile(const std::filesystem::path& list, const std::filesystem::path& folder,
                   bool select_all, Messenger& messages, Progress& progress);

// Decimal value of a numeric text field: the leading digits (after leading spaces),
// 0 when there are none; saturates instead of overflowing.
std::uint32_t decimal_field(std::string_view text);

}  // namespace ostra::exchange
