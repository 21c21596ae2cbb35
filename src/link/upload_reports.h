// The status reports of the upload log: the texts of each code and their colour.
#pragma once

#include <string>

namespace ostra::link {

enum class ReportColour { Black, Red, Blue };

// The text of a report code (empty for codes without one).
std::string upload_report_text(int code);
// Errors are red, the success reports 1, 2 and 3 blue.
ReportColour upload_report_colour(int code);

inline constexpr int kReportUploadSuccess = 1;
inline constexpr int kReportTerminatedByUser = 23;
inline constexpr int kReportBadMagic = -6;
inline constexpr int kReportBadPacketStart = -1;
inline constexpr int kReportBadPacketEnd = -3;

}  // namespace ostra::link
