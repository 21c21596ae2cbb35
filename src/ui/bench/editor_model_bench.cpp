// The editor over a database of 65535 services: opens it in the editor window, selects
// "All Service(s)" and reads every cell's display text, against loading the same file
// into the working store alone. Prints the times and their ratio (best of five runs).
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/working_folder.h"
#include "ostra/build_config.h"
#include "sdb/bin_file.h"
#include "ui/editor/editor_window.h"
#include "ui/frame/app_session.h"
#include "ui/frame/main_frame.h"

using namespace ostra;
using Clock = std::chrono::steady_clock;

namespace {

// 65535 services at 64 per carrier need 1024 carriers, the last holding 63.
constexpr std::uint32_t kServices = 65535;
constexpr std::uint32_t kServicesPerCarrier = 64;

// Builds one LNB, 16 satellites of 64 carriers each, and carriers whose service counts add up to
// kServices. The OSL lists every service in order.
Database big_database() {
  Database db;
  LnbRecord lnb;
  lnb.low_frequency = 9750;
  lnb.high_frequency = 10600;
  lnb.lnb_type = 3;
  lnb.power = true;
  lnb.present = true;
  db.lnbs.push_back(lnb);
  const std::uint32_t carriers = (kServices + kServicesPerCarrier - 1) / kServicesPerCarrier;  // 1024
  const std::uint32_t satellites = 16;
  for (std::uint32_t s = 0; s < satellites; ++s) {
    SatelliteRecord sat;
    sat.name.assign("Satellite " + std::to_string(s + 1));
    sat.angle = static_cast<std::int16_t>(s * 50);
    // 1024 / 16 gives 64 carriers per satellite.
    sat.carrier_count = static_cast<std::uint16_t>(carriers / satellites);
    db.satellites.push_back(sat);
  }
  std::uint32_t left = kServices;
  for (std::uint32_t c = 0; c < carriers; ++c) {
    CarrierRecord car;
    car.name.assign("TP " + std::to_string(c + 1));
    // c / 64 maps carriers 0 to 63 to satellite 0, and so on up to satellite 15.
    car.satellite_index = static_cast<std::uint8_t>(c / (carriers / satellites));
    // Frequencies cycle through 10700 to 11699.
    car.frequency = 10700 + c % 1000;
    car.symbol_rate = 27500;
    car.service_count = static_cast<std::uint16_t>(std::min(left, kServicesPerCarrier));
    left -= car.service_count;
    db.carriers.push_back(car);
  }
  for (std::uint32_t i = 0; i < kServices; ++i) {
    ServiceRecord s;
    s.name.assign("Channel " + std::to_string(i + 1));
    // Every third service, starting with the first, gets type 2.
    s.service_type = i % 3 == 0 ? 2 : 1;
    s.video_pid = 100 + i % 7000;
    s.audio_pid = 200 + i % 7000;
    s.pcr_pid = 300 + i % 7000;
    s.program_number = static_cast<std::uint16_t>(i % kServicesPerCarrier + 1);
    db.services.push_back(s);
    db.osl.push_back(static_cast<std::uint16_t>(i));
  }
  return db;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets the editor window run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // Settings go into the temporary folder rather than the user's configuration.
  qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
  const std::filesystem::path file = (dir.path() + "/big.bin").toStdString();
  SilentMessageSink sink;
  Messenger messages(sink);
  NullProgress progress;
  {
    // The writer's context exists only within this block, before any timing starts.
    auto folder = WorkingFolder::create_temporary();
    DatabaseContext writer(folder->path(), messages, progress, static_cast<FormatVariant>(build::kFormatVariant),
                           build::kSkewSetting, 1);
    if (!writer.store.load(big_database()) || !sdb::SaveBinFile(writer, file, sdb::SaveOptions{})) {
      std::fprintf(stderr, "could not write the test database\n");
      return 1;
    }
  }

  // The bests start at 1e9 seconds, so the first round always replaces them.
  double best_store = 1e9, best_editor = 1e9, best_open = 1e9;
  std::size_t cells = 0;
  for (int round = 0; round < 5; ++round) {
    {  // Baseline: the file into the working store alone.
      auto folder = WorkingFolder::create_temporary();
      DatabaseContext context(folder->path(), messages, progress, static_cast<FormatVariant>(build::kFormatVariant),
                              build::kSkewSetting, 1);
      auto start = Clock::now();
      // The baseline times OpenBinFile into a fresh context and nothing else.
      if (!sdb::OpenBinFile(context, file)) return 1;
      best_store = std::min(best_store, seconds_since(start));
    }
    {  // The editor: open, "All Service(s)", every cell's text.
      std::filesystem::path start_folder = (dir.path() + "/start").toStdString();
      std::filesystem::create_directories(start_folder);
      // Each round builds a fresh session and frame, so no round reuses the previous one's editor.
      ui::AppSession session({start_folder, (dir.path() + "/config/settings.ini").toStdString()}, sink, progress);
      ui::MainFrame frame(session);
      auto start = Clock::now();
      if (!frame.open_file(file, false)) return 1;
      ui::EditorWindow* editor = frame.editor();
      editor->select_node(editor->tree_model()->index_of(ui::NodeKind::AllServices));
      // best_open covers opening plus selecting the node. best_editor uses the same start, so it
      // includes this time as well.
      best_open = std::min(best_open, seconds_since(start));
      ui::RecordListModel* model = editor->list_model();
      cells = 0;
      for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
          cells += model->data(model->index(r, c), Qt::DisplayRole).toString().isEmpty() ? 0 : 1;
      best_editor = std::min(best_editor, seconds_since(start));
      // The row check comes after the timing, so it does not add to the measured time.
      if (model->rowCount() != static_cast<int>(kServices)) {
        std::fprintf(stderr, "the list shows %d rows\n", model->rowCount());
        return 1;
      }
      // Closing without asking keeps a dialog from blocking the next round.
      editor->close_without_asking();
    }
  }
  std::printf("services                      %u\n", kServices);
  std::printf("cells read                    %zu\n", cells);
  std::printf("store only (baseline)         %.3f s\n", best_store);
  // Both ratios divide by the best store-only time, so values above 1 show the editor's extra
  // cost.
  std::printf("editor open + All Service(s)  %.3f s  (ratio %.2f)\n", best_open, best_open / best_store);
  std::printf("editor, all services walked   %.3f s\n", best_editor);
  std::printf("ratio editor / store          %.2f\n", best_editor / best_store);
  return 0;
}
