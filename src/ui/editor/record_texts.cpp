/*
 * Turns coded record fields into the strings the editor shows: value lists indexed by code, PIDs
 * in the chosen number base, Latin-1 names, favourite-group sets and angles held in tenths of a
 * degree. Product type 2 gets its own LNB type and DiSEqC 1.0 labels, and every other type gets
 * the second set.
 */
#include "ui/editor/record_texts.h"

namespace ostra::ui {

QStringList lnb_type_list(int product_type) {
  if (product_type == 2) return {"Universal 1", "Universal 2", "Universal 3", "Single"};
  return {"C Band", "Ext C Band", "KU Band", "Universal Band"};
}
QStringList diseqc10_list(int product_type) {
  if (product_type == 2) return {"A", "B", "C", "D", "None"};
  return {"1", "2", "3", "4", "None"};
}
QStringList diseqc11_list() {
  QStringList list;
  for (int i = 1; i <= 16; ++i) list << QString::number(i);
  list << "None";
  return list;
}
QStringList tone_burst_list() { return {"A", "B", "None"}; }
QStringList repeat_list() { return {"None", "1", "2"}; }
QStringList power_list() { return {"OFF", "ON"}; }
QStringList tone_22k_list() { return {"0K", "22K", "0/22K"}; }
QStringList east_west_list() { return {"East", "West"}; }
QStringList polarization_list() { return {"Horizontal", "Vertical", "Left", "Right"}; }
QStringList fec_list() { return {"AUTO", "1/2", "2/3", "3/4", "5/6", "7/8"}; }
QStringList service_type_list() { return {"TV", "Radio"}; }

// The code indexes the list directly, so a code equal to or past its size, such as 6 for the six
// FEC entries, gives an empty string.
QString list_text(const QStringList& list, unsigned code) {
  return code < static_cast<unsigned>(list.size()) ? list[static_cast<int>(code)] : QString();
}

// Hexadecimal is upper case with no prefix: 255 shows as "FF".
QString pid_text(std::uint32_t pid, NumberView view) {
  return view == NumberView::Hexadecimal ? QString::number(pid, 16).toUpper()
                                         : QString::number(pid);
}

QString latin1_text(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString name_text(const RecordName& name) { return latin1_text(name.text()); }

// Bits 0 to 3 stand for groups 1 to 4, and higher bits are ignored: 0x05 gives "Groups 1,3", and 0
// gives "Groups " with nothing after it.
QString favourite_groups_text(std::uint8_t groups) {
  QStringList numbers;
  for (int g = 0; g < 4; ++g)
    if (groups & (1u << g)) numbers << QString::number(g + 1);
  return "Groups " + numbers.join(",");
}

// Tenths of a degree: 125 gives "12.5" and -35 gives "-3.5".
QString list_angle_text(std::int16_t angle) { return QString::asprintf("%3.1f", angle * 0.1); }

QString panel_angle_text(std::int16_t angle) {
  return angle == 0 ? QString("000.0") : QString::asprintf("%05.1f", angle * 0.1);
}

}  // namespace ostra::ui
