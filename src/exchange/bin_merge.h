// Joining two static database files into a third, and appending a static database file
// to a resource image as one more block.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "database/context.h"
#include "database/database.h"

namespace ostra::exchange {

enum MergeResult : int {
  kMergeInputError = 0,    // File1 (or File2) cannot be opened
  kMergeOutputError = 1,   // the output cannot be created
  kMergeFile1Invalid = 3,  // File1 does not begin with "eE"
  kMergeFile2Invalid = 4,  // File2 does not begin with "eE"
  kMergeOlderVersion = 5,  // a header check failed
  kMergeDone = 6,
  kMergeDamaged = 7,  // a file's sections are damaged, or the result would not fit a database
};

inline constexpr const char* kOldLayoutMergeHint =
    "is in the old layout (\"SB\"); convert it to the new layout first";

// The dialog's message for a result code; problem fills the damaged case and follows
// the invalid-file messages when it says more (an old-layout file, kOldLayoutMergeHint).
std::string merge_result_message(int code, const std::filesystem::path& file1,
                                 const std::filesystem::path& file2,
                                 const std::filesystem::path& output, const std::string& problem);

// What the merge will ask, found before anything is written.
struct MergeQuestions {
  bool lnb_question = false;  // File1 has no more LNB records than File2
  bool equal_lnb_counts = false;
  std::vector<std::string> shared_satellites;  // names both files have
};

struct MergeInputs {
  ByteSpan file1;
  ByteSpan file2;
};

struct MergeOutcome {
  int code = kMergeDone;
  Database database;    // the merged records (code 6)
  std::string problem;  // what was wrong (code 7)
};

// The merge on file bytes; questions go to messages. The header checks use the
// program's format variant and product type.
MergeOutcome merge_static_databases(const MergeInputs& inputs, FormatVariant variant,
                                    int product_type, Messenger& messages);
// The questions merge_static_databases would ask (nullopt when a file is refused).
std::optional<MergeQuestions> merge_questions(const MergeInputs& inputs, FormatVariant variant,
                                              int product_type);

// Merges File1 and File2 into output (replaced atomically) and returns the result code;
// the caller shows merge_result_message. problem receives the details of code 7, the
// unreadable file of code 0 and the old-layout hint of codes 3 and 4.
int MergeStaticBins(DatabaseContext& context, const std::filesystem::path& file1,
                    const std::filesystem::path& file2, const std::filesystem::path& output,
                    std::string* problem = nullptr);

// Result codes of AppendStaticToResource.
enum ResourceResult : int {
  kResourceStaticError = 0,  // the static BIN cannot be opened
  kResourceInvalid = 1,      // the resource image cannot be opened or has no root block
  kResourceDone = 2,
  kResourceOutputError = 3,
};

// The resource image with the static BIN appended as block "DAT_RES_<k>"; nullopt when
// the image has no valid root block, its blocks run past its end, or bytes follow its
// last declared block (they would be lost); problem says which.
std::optional<Bytes> append_static_block(ByteSpan resource, ByteSpan static_bin);
std::optional<Bytes> append_static_block(ByteSpan resource, ByteSpan static_bin,
                                         std::string& problem);
// Why bytes are not a static database file that can be appended (empty, no "eE"/"SB"
// signature, damaged sections); empty when they are.
std::string static_database_problem(ByteSpan bin);
// problem (when given) receives "FILE: reason" for any result but kResourceDone.
int AppendStaticToResource(const std::filesystem::path& resource,
                           const std::filesystem::path& static_bin,
                           const std::filesystem::path& output, std::string* problem = nullptr);

}  // namespace ostra::exchange
