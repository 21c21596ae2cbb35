/*
 * Keeps a list of files of one list format for merging, accepts each file only after checking its
 * head against that format, and joins the accepted files byte for byte into one output file. Every
 * member looks up its captions, extension and messages through merger_texts(format_). Files enter
 * through add_file or add_folder, remove drops them by index, and merge reads every listed file
 * again before writing anything.
 */
#include "exchange/list_merger.h"

#include <algorithm>
#include <string>

#include "base/file_io.h"
#include "base/text_format.h"

namespace ostra::exchange {

namespace {

const ListMergerTexts kSatcoDx{
    "SatcoDX [ SDX ] File Merger",
    "Select a SatcoDX file",
    "Save SatcoDX File as",
    "SatcoDX Files",
    "sdx",
    "There is no SatcoDX ( SDX )files to merge.",
    "Duplication of SatcoDX ( SDX ) files not allowed.",
    "No SatcoDX ( SDX ) files in this directory.",
    "%s \nSatcoDX ( SDX ) file is generated successfully.",
};
const ListMergerTexts kLyngsat{
    "Lyngsat [ DAT ] File Merger",
    "Select a Lyngsat DAT file",
    "Save as Lyngsat DAT file",
    "Lyngsat Files",
    "dat",
    "There is no Lyngsat ( DAT ) files to merge.",
    "Duplication of Lyngsat ( DAT ) files not allowed.",
    "No Lyngsat ( DAT ) files in this directory.",
    "%s \nLyngsat ( DAT ) file is generated successfully.",
};
const ListMergerTexts kDvb2000{
    "DVB2000 [ DVB ] File Merger",
    "Select a DVB2000 ( DVB ) file",
    "Save DVB2000 File as",
    "DVB2000 Files",
    "dvb",
    "There is no DVB2000 ( DVB ) files to merge.",
    "Duplication of DVB2000 ( DVB ) files not allowed.",
    "No DVB2000 ( DVB ) files in this directory.",
    "%s \nDVB2000 (DVB ) file is generated successfully.",
};

// The file system is asked first; when it does not find the two paths equal, the absolute,
// lexically normalised forms are compared, so "a/../b.sdx" and "b.sdx" still match.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::absolute(a, ec).lexically_normal() ==
         std::filesystem::absolute(b, ec).lexically_normal();
}

// Only a dot followed by exactly three characters can match, compared in lower case: "LIST.SDX"
// gives ".SDX", which matches "sdx", while ".sdxx" never matches.
bool extension_matches(const std::filesystem::path& path, const char* extension) {
  std::string ext = path.extension().string();
  if (ext.size() != 4) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(ext[i + 1])) != extension[i]) return false;
  return true;
}

}  // namespace

const ListMergerTexts& merger_texts(ListFormat format) {
  switch (format) {
    case ListFormat::SatcoDx:
      return kSatcoDx;
    case ListFormat::Lyngsat:
      return kLyngsat;
    case ListFormat::Dvb2000:
      return kDvb2000;
  }
  // Reached only for a value outside the three enumerators.
  return kSatcoDx;
}

// All ten head bytes must be present; byte 7 is never looked at. A head "SATCODX103" passes with
// version "03", while "SATCODX104" fails.
bool satcodx_version_ok(const std::filesystem::path& path) {
  FileRead data = read_file_head(path, 10);
  if (!data || data.data->size() < 10) return false;
  const Bytes& head = *data.data;
  static constexpr char kSignature[] = "satcodx";
  for (int i = 0; i < 7; ++i)
    if (std::tolower(static_cast<unsigned char>(head[i])) != kSignature[i]) return false;
  return head[8] == '0' && (head[9] == '2' || head[9] == '3');
}

std::string list_file_problem(ListFormat format, const std::filesystem::path& path) {
  FileRead head = read_file_head(path, 10);
  if (!head) return head.problem;
  const Bytes& data = *head.data;
  // Lyngsat and DVB2000 signatures are compared case-sensitively, whereas SatcoDX reads the head
  // again through satcodx_version_ok.
  auto begins_with = [&](const char* signature) {
    std::size_t n = std::char_traits<char>::length(signature);
    return data.size() >= n && std::equal(signature, signature + n, data.begin());
  };
  switch (format) {
    case ListFormat::SatcoDx:
      if (!satcodx_version_ok(path)) return "not a SatcoDX list of version 2 or 3";
      break;
    case ListFormat::Lyngsat:
      if (!begins_with(":SAT")) return "not a Lyngsat list (it does not begin with \":SAT\")";
      break;
    case ListFormat::Dvb2000:
      if (!begins_with("DVSO")) return "not a DVB2000 list (it does not begin with \"DVSO\")";
      break;
  }
  // An empty string means the file can be merged.
  return {};
}

bool ListMerger::add_file(const std::filesystem::path& path) {
  const ListMergerTexts& texts = merger_texts(format_);
  // The duplicate check comes before any reading, so a listed file is refused even if it can no
  // longer be read.
  for (const auto& f : files_)
    if (same_path(f, path)) {
      messages_.error(texts.duplicate);
      return false;
    }
  if (std::string problem = list_file_problem(format_, path); !problem.empty()) {
    // The dialog's own message for an old SatcoDX version (the file is the one just
    // chosen); anything else names the file and the reason.
    bool version = format_ == ListFormat::SatcoDx && problem.starts_with("not a SatcoDX");
    messages_.error(version ? std::string(kSatcoDxVersionMessage)
                            : file_problem_text(path, problem));
    return false;
  }
  files_.push_back(path);
  return true;
}

std::size_t ListMerger::add_folder(const std::filesystem::path& folder) {
  const ListMergerTexts& texts = merger_texts(format_);
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // An unreadable folder leaves the loop empty and ends in the empty-folder message.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && extension_matches(entry.path(), texts.extension))
      found.push_back(entry.path());
  // The sorted order is the order in which files are appended and later merged.
  std::sort(found.begin(), found.end());
  if (found.empty()) {
    messages_.error(texts.empty_folder);
    return 0;
  }
  std::size_t added = 0;
  for (const auto& path : found) {
    bool listed = std::any_of(files_.begin(), files_.end(),
                              [&](const auto& f) { return same_path(f, path); });
    // Already listed files are skipped silently, unlike in add_file.
    if (listed) continue;
    // A file of the folder that cannot be merged is left out, and the user is told which.
    if (std::string problem = list_file_problem(format_, path); !problem.empty()) {
      messages_.warning(file_problem_text(path, problem + "; left out"));
      continue;
    }
    files_.push_back(path);
    ++added;
  }
  return added;
}

void ListMerger::remove(const std::vector<std::size_t>& indexes) {
  std::vector<std::size_t> sorted = indexes;
  // Erasing from the highest index down keeps the lower indexes pointing at the same files; unique
  // drops repeats, and out-of-range indexes are ignored. For example, {1, 3, 1} becomes {3, 1},
  // which erases the fourth file and then the second.
  std::sort(sorted.rbegin(), sorted.rend());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (std::size_t i : sorted)
    if (i < files_.size()) files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool ListMerger::merge(const std::filesystem::path& output) {
  const ListMergerTexts& texts = merger_texts(format_);
  if (files_.empty()) {
    messages_.warning(texts.none_to_merge);
    return false;
  }
  if (files_.size() == 1) {
    messages_.warning(kTooFewFilesMessage);
    return false;
  }
  // Every file must be read: a file left out would make a merged list that silently
  // lacks what the user chose.
  Bytes joined;
  for (const auto& f : files_) {
    FileRead data = read_file_checked(f);
    if (!data) {
      messages_.error(file_problem_text(f, data.problem));
      return false;
    }
    // Nothing is put between the files, so the output length is the sum of the input lengths.
    joined.insert(joined.end(), data.data->begin(), data.data->end());
  }
  std::string reason;
  // Writing starts only after every file was read, so a failed read leaves any existing output
  // untouched.
  if (!replace_file_atomically(output, joined, &reason)) {
    messages_.error(format_text("Unable to write %s: %s", output.string().c_str(), reason.c_str()));
    return false;
  }
  messages_.information(format_text(texts.success, output.string().c_str()));
  return true;
}

}  // namespace ostra::exchange
