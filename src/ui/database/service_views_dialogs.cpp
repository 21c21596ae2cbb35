// "Change Carriers" (re-link the selected services to another carrier) and "Detailed
// Service Information" (one service with its carrier and satellite).
#include <QDialog>
#include <QListWidget>

#include "ui/database/dialog_support.h"
#include "ui/database/record_dialogs.h"
#include "ui/editor/record_texts.h"
#include "ui/frame/app_session.h"
#include "ui_change_carrier_dialog.h"
#include "ui_detailed_service_dialog.h"

namespace ostra::ui {

namespace {
// Carrier record indexes of a satellite, in the carrier order.
std::vector<std::uint32_t> carriers_of_satellite(const WorkingStore& store,
                                                 std::uint32_t satellite) {
  std::vector<std::uint16_t> order = store.carrier_order();
  std::uint32_t first = store.first_carrier_position(satellite);
  // The carrier order is grouped by satellite: a satellite's run ends where the next satellite's
  // run begins, and the last satellite runs to the end of the order. With first positions 0, 3 and
  // 5 and an order of size 8, satellite 1 gets positions 3 to 4 and satellite 2 gets 5 to 7.
  std::uint32_t end = satellite + 1 < store.satellite_count()
                          ? store.first_carrier_position(satellite + 1)
                          : static_cast<std::uint32_t>(order.size());
  std::vector<std::uint32_t> out;
  // The second bound stops reading at the end of the order, even if a stored first position lies
  // past it.
  for (std::uint32_t p = first; p < end && p < order.size(); ++p) out.push_back(order[p]);
  return out;
}
}  // namespace

// Lets the user pick another carrier for the given services and returns its record index. The
// services vector is only counted for display. The result is nullopt for a bad carrier index,
// Close, or the same carrier.
std::optional<std::uint32_t> run_change_carrier_dialog(QWidget* parent, AppSession& session,
                                                       const std::vector<std::uint32_t>& services,
                                                       std::uint32_t carrier) {
  const WorkingStore& store = session.context().store;
  if (carrier >= store.carrier_count()) {
    session.messages().error("File Open Error");
    return std::nullopt;
  }
  QDialog dialog(parent);
  Ui::ChangeCarrierDialog ui;
  ui.setupUi(&dialog);
  ui.okButton->setToolTip("Click to move service");
  ui.selectedService->setText(QString::number(services.size()));
  for (std::uint32_t s = 0; s < store.satellite_count(); ++s)
    ui.satelliteList->addItem(name_text(store.get<SatelliteRecord>(s).name));
  // Maps each row of the carrier list to a carrier record index. Both lambdas read it, and
  // show_satellite rebuilds it.
  std::vector<std::uint32_t> shown_carriers;
  auto show_carrier_info = [&] {
    int row = ui.carrierList->currentRow();
    // A row without a matching entry, such as no selection, clears the carrier details instead of
    // reading the store.
    if (row < 0 || static_cast<std::size_t>(row) >= shown_carriers.size()) {
      ui.carrierInfo->clear();
      return;
    }
    CarrierRecord c = store.get<CarrierRecord>(shown_carriers[static_cast<std::size_t>(row)]);
    ui.carrierInfo->setText(QString("%1 MHz  %2  %3 kSps  FEC %4")
                                .arg(c.frequency)
                                .arg(list_text(polarization_list(), c.polarization))
                                .arg(c.symbol_rate)
                                .arg(list_text(fec_list(), c.fec)));
  };
  // Shows the satellite's details: the angle in tenths is printed with two decimals, so 192 gives
  // "19.20", and the LNB is numbered from 1. It then rebuilds the carrier list and selects its
  // first row.
  auto show_satellite = [&](int row) {
    if (row < 0) return;
    auto satellite = static_cast<std::uint32_t>(row);
    SatelliteRecord s = store.get<SatelliteRecord>(satellite);
    ui.satelliteInfo->setText(QString("%1  %2  Position %3  LNB %4")
                                  .arg(QString::asprintf("%5.2f", s.angle * 0.1))
                                  .arg(list_text(east_west_list(), s.east_west))
                                  .arg(s.position)
                                  .arg(s.lnb_index + 1));
    ui.carrierList->clear();
    shown_carriers = carriers_of_satellite(store, satellite);
    for (std::uint32_t c : shown_carriers) {
      CarrierRecord record = store.get<CarrierRecord>(c);
      // A carrier without a name is labelled by its 1-based record index, so record 4 shows as
      // "Carrier_5".
      ui.carrierList->addItem(record.name.empty() ? QString("Carrier_%1").arg(c + 1)
                                                  : name_text(record.name));
    }
    if (!shown_carriers.empty()) ui.carrierList->setCurrentRow(0);
    show_carrier_info();
  };
  QObject::connect(ui.satelliteList, &QListWidget::currentRowChanged, &dialog, show_satellite);
  QObject::connect(ui.carrierList, &QListWidget::currentRowChanged, &dialog, show_carrier_info);
  // Preselects the services' current carrier. Setting the satellite row fills shown_carriers
  // through currentRowChanged, and only then can the loop find the carrier's row, so the two steps
  // must stay in this order.
  std::uint32_t own_satellite = store.get<CarrierRecord>(carrier).satellite_index;
  ui.satelliteList->setCurrentRow(static_cast<int>(own_satellite));
  for (std::size_t i = 0; i < shown_carriers.size(); ++i)
    if (shown_carriers[i] == carrier) ui.carrierList->setCurrentRow(static_cast<int>(i));

  std::optional<std::uint32_t> chosen;
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(ui.okButton, &QPushButton::clicked, &dialog, [&] {
    int row = ui.carrierList->currentRow();
    if (row < 0) return;
    std::uint32_t target = shown_carriers[static_cast<std::size_t>(row)];
    // Choosing the carrier the services already use gives a warning and keeps the dialog open.
    if (target == carrier) {
      session.messages().warning(
          "Select valid carrier for to move service(s)\nBoth selected & moved carriers are same");
      return;
    }
    chosen = target;
    dialog.accept();
  });
  dialog.exec();
  return chosen;
}

// Shows a read-only view of one service with its carrier, satellite and LNB. Each link is
// range-checked, and the dialog stops with an error at the first index out of range.
void run_detailed_service_dialog(QWidget* parent, AppSession& session, std::uint32_t service) {
  const WorkingStore& store = session.context().store;
  if (service >= store.service_count()) {
    session.messages().error("File Open Error");
    return;
  }
  ServiceRecord s = store.get<ServiceRecord>(service);
  std::uint32_t carrier_index = store.carrier_of_service(service);
  if (carrier_index >= store.carrier_count()) {
    session.messages().error("File Open Error");
    return;
  }
  CarrierRecord c = store.get<CarrierRecord>(carrier_index);
  if (c.satellite_index >= store.satellite_count()) {
    session.messages().error("File Open Error");
    return;
  }
  SatelliteRecord sat = store.get<SatelliteRecord>(c.satellite_index);
  LnbRecord lnb;
  // An LNB index out of range is not an error here: lnb is simply not loaded from the store.
  if (sat.lnb_index < store.lnb_count()) lnb = store.get<LnbRecord>(sat.lnb_index);
  const NumberView view = session.number_view;

  QDialog dialog(parent);
  Ui::DetailedServiceDialog ui;
  ui.setupUi(&dialog);
  dialog.setWindowTitle(QString("%1 Service Information").arg(name_text(s.name)));
  ui.satelliteGroup->setTitle(QString("Satellite - %1").arg(name_text(sat.name)));
  // The "%05.1f" format pads to five characters, so an angle of 75 tenths shows as "007.5".
  ui.satelliteAngle->setText(QString::asprintf("%05.1f", sat.angle * 0.1));
  ui.satellitePosition->setText(QString::number(sat.position));
  ui.satelliteEastWest->setText(list_text(east_west_list(), sat.east_west));
  ui.lnbLow->setText(QString::number(lnb.low_frequency));
  ui.lnbHigh->setText(QString::number(lnb.high_frequency));
  ui.carrierGroup->setTitle(QString("Carrier - %1").arg(name_text(c.name)));
  ui.carrierFrequency->setText(QString::number(c.frequency));
  ui.carrierSymbolRate->setText(QString::number(c.symbol_rate));
  ui.carrierPolarization->setText(list_text(polarization_list(), c.polarization));
  ui.carrierFec->setText(list_text(fec_list(), c.fec));
  ui.serviceGroup->setTitle(QString("Service - %1").arg(name_text(s.name)));
  ui.programNumber->setText(QString::number(s.program_number));
  ui.serviceType->setText(s.service_type == 2 ? "Radio" : "TV");
  const QString base = view == NumberView::Hexadecimal ? "[Hex]" : "[Dec]";
  ui.videoPidLabel->setText("Video PID " + base);
  ui.audioPidLabel->setText("Audio PID " + base);
  ui.pcrPidLabel->setText("PCR PID " + base);
  ui.videoPid->setText(pid_text(s.video_pid, view));
  ui.audioPid->setText(pid_text(s.audio_pid, view));
  ui.pcrPid->setText(pid_text(s.pcr_pid, view));
  QObject::connect(ui.closeButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  dialog.exec();
}

}  // namespace ostra::ui
