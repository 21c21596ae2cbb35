// The record dialogs of the editor window. Each reads its record from the working
// store, checks the fields with the core's checks (the dialog stays open and the focus
// goes to the field a check names) and writes through the editing operations. The run
// functions return true when something was written.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "database/record_operations.h"

namespace ostra::ui {

class AppSession;

bool run_lnb_dialog(QWidget* parent, AppSession& session, RecordEditor& editor, std::uint32_t lnb);
bool run_satellite_dialog(QWidget* parent, AppSession& session, RecordEditor& editor, std::uint32_t satellite);
bool run_carrier_dialog(QWidget* parent, AppSession& session, RecordEditor& editor, std::uint32_t carrier);
bool run_service_dialog(QWidget* parent, AppSession& session, RecordEditor& editor, std::uint32_t service,
                        std::uint32_t carrier);

enum class PositionOperation { MoveSatellite, SwapSatellite, MoveCarrier, SwapCarrier };
// Asks for the target position (1-based) of a move or swap of satellites or carriers;
// source is the selected record's 1-based position, limit the number of positions.
std::optional<std::uint32_t> run_position_dialog(QWidget* parent, AppSession& session, PositionOperation op,
                                                 std::uint32_t source, std::uint32_t limit);
// Asks where the selected run of services goes; the 0-based target row.
std::optional<std::size_t> run_move_service_dialog(QWidget* parent, AppSession& session, std::size_t first_row,
                                                   std::size_t row_count);
bool run_change_carrier_dialog(QWidget* parent, AppSession& session, RecordEditor& editor,
                               const std::vector<std::uint32_t>& services, std::uint32_t carrier);
void run_detailed_service_dialog(QWidget* parent, AppSession& session, std::uint32_t service);

}  // namespace ostra::ui
