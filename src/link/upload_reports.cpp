/*
 * Maps upload report codes to their log text and colour. The colour follows from the text, so a
 * new code given a text is red unless it lies between 1 and 3.
 */
#include "link/upload_reports.h"

namespace ostra::link {

std::string upload_report_text(int code) {
  // Negative codes are file or response errors and 1 to 3 are successes. Codes 4, 19 and 23 are
  // other outcomes. Any other code, 0 included, gets an empty string.
  switch (code) {
    case -6:
      return "\n<========== Error ( -6 ) ==========>\n"
             "   Problem : Magic ID not found\n"
             "   Solution: Regenerate UART File\n";
    case -5:
      return "\n<========== Error ( -5 ) ==========>\n"
             "   Problem : No response from TARGET\n"
             "\t      \tUART File has irrelavant JOB ID\n"
             "   Solution    :   Check UART Cable\n"
             "\t\tRetransmitting UART File after Restarting the Tartget\n"
             "\t\tChoose Correct UART file for TARGET\n";
    case -4:
      return "\n<========== Error ( -4 ) ==========>\n"
             "   Problem : No response from TARGET\n"
             "   Solution: Make sure Target Loader is running properly\n"
             "\t   Connect your Serial Cabel Properly\n"
             "\t   Port Settings are not Correct \n"
             "\t   Retransmit UART File\n";
    case -3:
      return "\n<========== Error ( -3 ) ==========>\n"
             "   Problem : Invalid HeaderEnd\n"
             "   Solution: Regenerate UART File\n";
    case -2:
      return "\n<========== Error ( -2 ) ==========>\n"
             "   Problem : Packet size greater than 3000.  Upload does't support it\n"
             "   Solution: Regenerate UART File\n";
    case -1:
      return "\n<========== Error ( -1 ) ==========>\n"
             "   Problem : Invalid HeaderStart\n"
             "   Solution: Regenerate UART File\n";
    // The three success texts break lines with CRLF, while the error texts use plain newlines.
    case 1:
      return "\r\n<========== Upload Success ==========>\r\n";
    case 2:
      return "\r\n<========== Download script upload Success ==========>\r\n";
    case 3:
      return "\r\n<========== Download Success ==========>\r\n";
    case 4:
      return "\n<========== Error ( 4 ) ==========>\n"
             "   Problem : You are trying to download same version of software\n"
             "   Solution: Retransmit UART File after Erasing Software Signature which is in "
             "EEPROM.\n";
    case 19:
      return "\n<========== Error ( 19 ) ==========>\n"
             "   Problem : Target Waiting for some other control(s)/data(s) from HOST\n"
             "   Solution: Retransmit UART File after Restarting the TARGET\n";
    case 23:
      // This is kReportTerminatedByUser, which the upload window writes when the user cancels.
      return "\n<========== Terminated by user ==========>\n"
             "   Please Switch Off the Board and then Transmit\n";
    default:
      return {};
  }
}

ReportColour upload_report_colour(int code) {
  // For example, 2 is blue, 4 and -6 have texts and are red, and 0 and 7 have none and are black.
  if (code >= 1 && code <= 3) return ReportColour::Blue;
  if (upload_report_text(code).empty()) return ReportColour::Black;
  return ReportColour::Red;
}

}  // namespace ostra::link
