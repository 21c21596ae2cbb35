// The texts of list cells, value lists and the information panel: how the editor shows
// coded record fields (the value lists of the record dialogs).
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

#include "database/field_checks.h"
#include "database/records.h"

namespace ostra::ui {

QStringList lnb_type_list(int product_type);
QStringList diseqc10_list(int product_type);
QStringList diseqc11_list();    // "1" to "16", "None"
QStringList tone_burst_list();  // "A", "B", "None"
QStringList repeat_list();      // "None", "1", "2"
QStringList power_list();       // "OFF", "ON"
QStringList tone_22k_list();    // "0K", "22K", "0/22K"
QStringList east_west_list();   // "East", "West"
QStringList polarization_list();
QStringList fec_list();
QStringList service_type_list();  // "TV", "Radio"

// The entry of a list, or "" for a code beyond it.
QString list_text(const QStringList& list, unsigned code);

QString pid_text(std::uint32_t pid, NumberView view);

// Receiver names are single-byte Latin-1 text: every byte is one character.
QString latin1_text(std::string_view bytes);
QString name_text(const RecordName& name);
// "Groups " and the group numbers separated by ",".
QString favourite_groups_text(std::uint8_t groups);
// "%3.1f" of tenths of a degree.
QString list_angle_text(std::int16_t angle);
// "%05.1f", "000.0" for 0.
QString panel_angle_text(std::int16_t angle);

}  // namespace ostra::ui
