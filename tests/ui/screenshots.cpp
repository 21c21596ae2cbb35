// Takes the user guide's screenshots from the real windows: the frame with the sample
// database, the service list in hexadecimal view and every dialog the guide shows.
// Run under a display (scripts/ui-screenshots.sh starts one with Xvfb):
//   ui_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "ui/editor/editor_window.h"
#include "ui/frame/commands.h"
#include "ui_test_support.h"

using namespace ostra::ui;
using namespace ostra::ui::test;

namespace {

// The folder every picture is written to, set once in main from the first argument. It is read by
// save.
QString output;

void save(QWidget* widget, const QString& name) {
  // Pending layout and paint events are handled first, so the grab shows the widget as it
  // currently is.
  QApplication::processEvents();
  widget->grab().save(output + "/" + name + ".png");
}

// Opens a dialog with trigger, photographs it and closes it.
void shoot_dialog(const QString& name, const std::function<void()>& trigger, const char* close_button = "closeButton") {
  // The callback sizes the dialog to its contents, then waits 200 ms on a timer owned by the
  // dialog so that it has been painted. It saves the picture and presses the close button. If that
  // click leaves the dialog open, it rejects the dialog.
  on_next_dialog([name, close_button](QDialog* dialog) {
    dialog->adjustSize();
    QTimer::singleShot(200, dialog, [dialog, name, close_button] {
      save(dialog, name);
      click(dialog, close_button);
      if (dialog->isVisible()) dialog->reject();
    });
  });
  // trigger opens the modal dialog that the callback registered just above is waiting for.
  trigger();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // With no argument, the pictures go to "images" under the current folder.
  output = argc > 1 ? argv[1] : "images";
  QDir().mkpath(output);
  Machine machine;
  auto run = machine.start();
  MainFrame& frame = *run->frame;
  // A fixed window size gives every frame picture the same dimensions.
  frame.resize(1100, 680);
  frame.open_file(machine.sample_copy().toStdString());
  EditorWindow* ed = frame.editor();
  TreeModel* tree = ed->tree_model();
  // The satellite branch and its first satellite are expanded so the frame picture shows carriers.
  ed->tree()->expand(tree->index_of(NodeKind::SatelliteCategory));
  ed->tree()->expand(tree->index_of(NodeKind::Satellite, 0));
  ed->select_node(tree->index_of(NodeKind::Satellite, 0));
  QApplication::processEvents();
  save(&frame, "frame");

  ed->select_node(tree->index_of(NodeKind::AllServices));
  frame.command(cmd::Hex);
  ed->set_focus_pane(Pane::List);
  ed->list()->selectRow(0);
  save(&frame, "service-list-hex");
  // Switches back to decimal, so the dialogs shot after this show decimal numbers.
  frame.command(cmd::Decimal);

  // The LNB is selected with the tree pane focused, so cmd::Edit opens the LNB dialog.
  ed->select_node(tree->index_of(NodeKind::Lnb, 0));
  ed->set_focus_pane(Pane::Tree);
  shoot_dialog("lnb-dialog", [&] { ed->command(cmd::Edit); });
  ed->select_node(tree->index_of(NodeKind::Satellite, 0));
  shoot_dialog("satellite-dialog", [&] { ed->command(cmd::Edit); });
  shoot_dialog("move-satellite-dialog", [&] { ed->command(cmd::Move); });
  ed->select_node(tree->carrier_index(0, 0));
  shoot_dialog("carrier-dialog", [&] { ed->command(cmd::Edit); });
  // From here the service commands act on the first row of the carrier's list.
  ed->set_focus_pane(Pane::List);
  ed->list()->selectRow(0);
  shoot_dialog("service-dialog", [&] { ed->command(cmd::Edit); });
  shoot_dialog("detailed-service-dialog", [&] { ed->command(cmd::DetailedInformation); });
  shoot_dialog("change-carrier-dialog", [&] { ed->command(cmd::ChangeCarrier); });
  shoot_dialog("move-service-dialog", [&] { ed->command(cmd::Move); });
  shoot_dialog("default-values-dialog", [&] { frame.command(cmd::DefaultValues); });
  shoot_dialog("sorting-dialog", [&] { frame.command(cmd::Sort); });
  shoot_dialog("settings-dialog", [&] { frame.command(cmd::Settings); });
  shoot_dialog("colour-dialog", [&] { frame.command(cmd::Colour); });
  shoot_dialog("about-dialog", [&] { frame.command(cmd::About); });
  return 0;
}
