// Joining several list files of one format into one: the files are appended whole, in
// the order of the list, without being interpreted.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"

namespace ostra::exchange {

enum class ListFormat { SatcoDx, Lyngsat, Dvb2000 };

// The texts and file masks of one format's merger.
struct ListMergerTexts {
  const char* title;
  const char* open_caption;
  const char* save_caption;
  const char* filter_name;
  const char* extension;  // also the folder mask "*.<extension>"
  const char* none_to_merge;
  const char* duplicate;
  const char* empty_folder;
  const char* success;  // "%s" is the output path
};
const ListMergerTexts& merger_texts(ListFormat format);

inline constexpr const char* kSatcoDxVersionMessage =
    "SatcoDX Merger allows only SatcoDX Protocol Version 2 and 3.\n Please download latest SatcoDX "
    "( SDX ) file "
    "from Website";
inline constexpr const char* kTooFewFilesMessage =
    "More than two files required for this operation.";

// "satcodx" (any case) at the start and version "02" or "03" at bytes 8-9.
bool satcodx_version_ok(const std::filesystem::path& path);

// Why a file cannot be merged as a list of the format ("not a Lyngsat list ...", "is a
// folder", the system's reason); empty when it can.
std::string list_file_problem(ListFormat format, const std::filesystem::path& path);

// The merger's list of selected files.
class ListMerger {
 public:
  ListMerger(ListFormat format, Messenger& messages) : format_(format), messages_(messages) {}

  // "&Files": refused with the duplicate message, for SatcoDX the version message, and
  // a file that cannot be read or is not a list of the format with its reason.
  bool add_file(const std::filesystem::path& path);
  // "Fol&der": every matching file (extension in any case) not in the list yet, in name
  // order; a file that is not a list of the format (SatcoDX: not of version 2 or 3) is
  // left out with a warning naming it; the empty-folder message when none matches.
  // Returns the number added.
  std::size_t add_folder(const std::filesystem::path& folder);
  void remove(const std::vector<std::size_t>& indexes);
  const std::vector<std::filesystem::path>& files() const { return files_; }

  // "&Merge": refuses fewer than two files with their messages; joins the files into
  // output (replaced atomically) and shows the success message. A file that cannot be
  // read any more refuses the merge, naming it; nothing is written.
  bool merge(const std::filesystem::path& output);

 private:
  ListFormat format_;
  Messenger& messages_;
  std::vector<std::filesystem::path> files_;
};

}  // namespace ostra::exchange
