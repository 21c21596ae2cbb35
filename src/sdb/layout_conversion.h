// Whole-file conversion between the old ("SB") layout kept on disk and loaded into
// the receiver and the new ("eE") layout the editor parses and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/bytes.h"
#include "base/messages.h"

namespace ostra::sdb {

inline constexpr std::uint32_t kConvertSuccess = 0x50000;
inline constexpr std::uint32_t kConvertFailed = 0x50001;  // allocation, signature or damaged input
inline constexpr std::uint32_t kConvertFileError = 0x50003;

struct Conversion {
  std::uint32_t code = kConvertSuccess;
  Bytes output;
  std::string problem;  // what was wrong with a damaged input, for the caller's message
  bool message_shown = false;  // the converter has shown its own message box already
};

// The message that refuses a damaged static database file.
std::string damaged_file_message(const std::string& problem);

// Buffer converters. A file that already has the target layout is passed through.
// Diagnostics go to the messenger's trace; the old-to-new converter also shows its
// message box for an unknown signature.
Conversion convert_new_to_old(ByteSpan input, int product_type, Messenger& messages);
Conversion convert_old_to_new(ByteSpan input, int product_type, Messenger& messages);

// The file converters. The output file is written only when the conversion succeeds.
std::uint32_t StaticDB_ConvertOld2New(const std::filesystem::path& input,
                                      const std::filesystem::path& output, int product_type,
                                      Messenger& messages);
std::uint32_t StaticDB_ConvertNew2Old(const std::filesystem::path& input,
                                      const std::filesystem::path& output, int product_type,
                                      Messenger& messages);

}  // namespace ostra::sdb
