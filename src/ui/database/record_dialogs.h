// The record dialogs of the editor window. Each reads its record from the working
// store, checks the fields with the core's checks (the dialog stays open and the focus
// goes to the field a check names) and returns the record as the user left it, or
// nothing when cancelled. The editor window applies it as one edit through the editing
// operations; a dialog never writes the store itself.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "database/record_operations.h"

namespace ostra::ui {

class AppSession;

std::optional<LnbRecord> run_lnb_dialog(QWidget* parent, AppSession& session, std::uint32_t lnb);
std::optional<SatelliteRecord> run_satellite_dialog(QWidget* parent, AppSession& session,
                                                    std::uint32_t satellite);
std::optional<CarrierRecord> run_carrier_dialog(QWidget* parent, AppSession& session,
                                                std::uint32_t carrier);
std::optional<ServiceRecord> run_service_dialog(QWidget* parent, AppSession& session,
                                                std::uint32_t service, std::uint32_t carrier);

enum class PositionOperation { MoveSatellite, SwapSatellite, MoveCarrier, SwapCarrier };
// Asks for the target position (1-based) of a move or swap of satellites or carriers;
// source is the selected record's 1-based position, limit the number of positions.
std::optional<std::uint32_t> run_position_dialog(QWidget* parent, AppSession& session,
                                                 PositionOperation op, std::uint32_t source,
                                                 std::uint32_t limit);
// Asks where the selected run of services goes; the 0-based target row.
std::optional<std::size_t> run_move_service_dialog(QWidget* parent, AppSession& session,
                                                   std::size_t first_row, std::size_t row_count);
// The carrier the selected services go to.
std::optional<std::uint32_t> run_change_carrier_dialog(QWidget* parent, AppSession& session,
                                                       const std::vector<std::uint32_t>& services,
                                                       std::uint32_t carrier);
void run_detailed_service_dialog(QWidget* parent, AppSession& session, std::uint32_t service);

}  // namespace ostra::ui
