// What keeps the user's data: the real message boxes and the answers they give, closing
// and quitting through them, the unsaved-changes question, deleting an LNB with what
// hangs on it, and Save As through the real file dialog.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <map>

#include "base/file_io.h"
#include "database/context.h"
#include "sdb/bin_file.h"
#include "sdb/file_check.h"
#include "ui/editor/editor_window.h"
#include "ui/frame/commands.h"
#include "ui/frame/message_box_sink.h"
#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

namespace {

struct BoxCase {
  MessageButtons buttons;
  QMessageBox::StandardButton pressed;
  MessageAnswer expected;
};

// Removes one service through the list, as a user does with the Delete key.
void delete_first_service(EditorWindow* ed) {
  ed->select_node(ed->tree_model()->carrier_index(0, 0));
  ed->set_focus_pane(Pane::List);
  // Row 0 is selected as a whole row before the key is pressed, so exactly one service is removed.
  ed->list()->selectionModel()->select(
      ed->list_model()->index(0, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(ed->list(), Qt::Key_Delete);
}

// Reads a saved file and runs sdb::check_static_database on its bytes, returning the problems it
// finds. A file that cannot be read gives a single problem entry, so a caller's emptiness check
// fails instead of passing on an empty result.
std::vector<std::string> problems_of_file(const QString& path, int product_type) {
  std::optional<Bytes> bytes = read_file(path.toStdString());
  if (!bytes) return {"cannot read " + path.toStdString()};
  // The recording sink takes any messages the check emits, so no box appears while a test runs.
  RecordingMessageSink quiet;
  Messenger messages(quiet);
  return sdb::check_static_database(*bytes, static_cast<FormatVariant>(0), product_type, messages)
      .problems;
}

}  // namespace

class UserDataTest : public QObject {
  Q_OBJECT
 private slots:
  // Drives the real QMessageBox for every button set, then checks Esc and the default button. Each
  // press_on_next_box is armed before show(), because show() runs the box modally and only returns
  // once a button has been pressed.
  void every_button_of_a_real_message_box_reaches_the_caller() {
    const BoxCase cases[] = {
        {MessageButtons::Ok, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageButtons::YesNo, QMessageBox::Yes, MessageAnswer::Yes},
        {MessageButtons::YesNo, QMessageBox::No, MessageAnswer::No},
        {MessageButtons::OkCancel, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, QMessageBox::Cancel, MessageAnswer::Cancel},
        {MessageButtons::SaveDiscardCancel, QMessageBox::Save, MessageAnswer::Save},
        {MessageButtons::SaveDiscardCancel, QMessageBox::Discard, MessageAnswer::Discard},
        {MessageButtons::SaveDiscardCancel, QMessageBox::Cancel, MessageAnswer::Cancel},
    };
    MessageBoxSink boxes;
    for (const BoxCase& c : cases) {
      QString shown;
      press_on_next_box(c.pressed, &shown);
      MessageAnswer answer =
          boxes.show(Message{"Ostra Editor 1.0.0", "Question?", MessageIcon::Question, c.buttons});
      // The text must reach the box, and the pressed QMessageBox button must map to the matching
      // MessageAnswer. Example: Discard on a SaveDiscardCancel box gives MessageAnswer::Discard.
      QCOMPARE(shown, QString("Question?"));
      QCOMPARE(static_cast<int>(answer), static_cast<int>(c.expected));
    }
    // Esc keeps things as they are: the negative answer of each set.
    const std::pair<MessageButtons, MessageAnswer> escapes[] = {
        {MessageButtons::YesNo, MessageAnswer::No},
        {MessageButtons::OkCancel, MessageAnswer::Cancel},
        {MessageButtons::SaveDiscardCancel, MessageAnswer::Cancel}};
    for (const auto& [buttons, expected] : escapes) {
      // Escape on a YesNo box maps to No, and on OkCancel and SaveDiscardCancel boxes it maps to
      // Cancel.
      on_next_dialog([](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); });
      QCOMPARE(static_cast<int>(boxes.show(Message{"c", "Esc?", MessageIcon::Question, buttons})),
               static_cast<int>(expected));
    }
    // A question that would destroy data defaults to No: Enter answers No.
    Message risky{"c", "Delete?", MessageIcon::Question, MessageButtons::YesNo};
    // default_negative makes No the default button, and Return presses the default, so the answer
    // is No.
    risky.default_negative = true;
    on_next_dialog([](QDialog* box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(static_cast<int>(boxes.show(risky)), static_cast<int>(MessageAnswer::No));
    // Every armed handler must have been used; a leftover handler would mean that a box never
    // appeared.
    check_no_dialog_pending();
  }

  // Checks the scripted sink's bookkeeping: an unscripted question is answered No and logged as a
  // fault, and answers still queued when faults are taken are reported as well.
  void the_harness_reports_what_the_script_did_not_foresee() {
    ScriptedMessageSink sink;
    Messenger messages(sink);
    QVERIFY(!messages.ask("Unforeseen?"));  // answered No, and remembered
    sink.script_answer(MessageAnswer::Yes);
    // Two answers are queued but only one ask follows, so the unused Ok becomes the second fault.
    sink.script_answer(MessageAnswer::Ok);
    QVERIFY(messages.ask("Foreseen?"));
    QStringList faults = sink.take_faults();
    QCOMPARE(faults.size(), 2);
    QVERIFY(faults[0].contains("Unforeseen?"));
    QVERIFY(faults[1].contains("1 scripted answer(s) never asked for"));
    // take_faults empties the fault list, so a second call returns nothing.
    QVERIFY(sink.take_faults().isEmpty());
  }

  // Boxes::Real sends Close and Exit through actual QMessageBox dialogs; the test works on the
  // file returned by sample_copy.
  void close_and_quit_through_the_real_message_boxes() {
    Machine m;
    auto run = m.start(Boxes::Real);
    QString sample = m.sample_copy();
    QVERIFY(run->frame->open_file(sample.toStdString()));
    // Cancel keeps the database open.
    QString asked;
    press_on_next_box(QMessageBox::Cancel, &asked);
    run->frame->command(cmd::Close);
    // With no changes made, Close asks the plain close question and not the unsaved-changes one.
    QCOMPARE(asked, QString("Do you want to close application ?"));
    QVERIFY(run->frame->editor());
    // OK closes it: New and Open work again.
    press_on_next_box(QMessageBox::Ok);
    run->frame->command(cmd::Close);
    // processEvents runs the pending events so that the editor's removal is visible before the
    // checks.
    QCoreApplication::processEvents();
    QVERIFY(!run->frame->editor());
    // With no document open, New is enabled again and Save is disabled.
    QVERIFY(run->frame->action(cmd::New)->isEnabled());
    QVERIFY(!run->frame->action(cmd::Save)->isEnabled());

    // Exit with a database open: OK ends the program and writes its settings.
    QVERIFY(run->frame->open_file(sample.toStdString()));
    press_on_next_box(QMessageBox::Ok);
    run->frame->command(cmd::Exit);
    QCoreApplication::processEvents();
    QVERIFY(!run->frame->isVisible());
    // The settings are written to settings.ini in the start folder, and the store's recent files
    // must name the opened sample.
    QVERIFY(QFile::exists(m.start_folder() + "/settings.ini"));
    QFile store(m.store_path());
    QVERIFY(store.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromLatin1(store.readAll()).contains("small.bin"));  // the recent files
  }

  void the_window_close_button_asks_the_same() {
    Machine m;
    auto run = m.start(Boxes::Real);
    QVERIFY(run->frame->open_file(m.sample_copy().toStdString()));
    // The editor sits inside a QMdiSubWindow; closing that subwindow directly must raise the same
    // question as the Close command.
    auto* sub = qobject_cast<QMdiSubWindow*>(run->frame->editor()->parentWidget());
    QVERIFY(sub);
    press_on_next_box(QMessageBox::Ok);
    sub->close();
    QCoreApplication::processEvents();
    QVERIFY(!run->frame->editor());
  }

  void unsaved_changes_are_asked_for_and_can_be_saved() {
    Machine m;
    auto run = m.start(Boxes::Real);
    QString sample = m.sample_copy();
    // The original bytes are kept so the test can later show that Save really rewrote the file.
    QByteArray original = [&] {
      QFile f(sample);
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    QVERIFY(run->frame->open_file(sample.toStdString()));
    EditorWindow* ed = run->frame->editor();
    // Looking around changes nothing.
    ed->select_node(ed->tree_model()->index_of(NodeKind::AllServices));
    ed->command(cmd::PressTv);
    ed->select_node(ed->tree_model()->index_of(NodeKind::Satellite, 1));
    QVERIFY(!ed->windowTitle().startsWith("*"));
    delete_first_service(ed);
    // One service fewer in the store shows that the delete went through, and the * now marks the
    // document as modified.
    QCOMPARE(run->session->context().store.service_count(), 71u);
    QVERIFY(ed->windowTitle().startsWith("*"));

    // Cancel keeps everything; Close asks about the changes, not the plain question.
    QString asked;
    // With unsaved changes, Close asks with Save/Discard/Cancel; Cancel leaves the editor open.
    press_on_next_box(QMessageBox::Cancel, &asked);
    run->frame->command(cmd::Close);
    QCOMPARE(asked, QString("The database has unsaved changes."));
    QVERIFY(run->frame->editor());
    // New asks too; Save writes the file (through the SDB version dialog, keeping the
    // old layout although its program numbers are counted anew) and goes on.
    press_on_next_box(QMessageBox::Save, nullptr, [] {
      on_next_dialog([](QDialog* version) {
        press_on_next_box(QMessageBox::No);
        click(version, "okButton");
      });
    });
    // After saving, New leaves an editor with an empty store (0 services) whose title has no *.
    run->frame->command(cmd::New);
    QCoreApplication::processEvents();
    QVERIFY(run->frame->editor());
    QCOMPARE(run->session->context().store.service_count(), 0u);
    QFile saved(sample);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() != original);
    QVERIFY(!run->frame->editor()->windowTitle().startsWith("*"));
  }

  // Uses the scripted sink instead of real boxes; Discard must close the editor without writing
  // anything.
  void discarding_leaves_the_file_as_it_was() {
    Machine m;
    auto run = m.start();
    QString sample = m.sample_copy();
    QFile before(sample);
    QVERIFY(before.open(QIODevice::ReadOnly));
    QByteArray original = before.readAll();
    QVERIFY(run->frame->open_file(sample.toStdString()));
    delete_first_service(run->frame->editor());
    run->sink.script_answer(MessageAnswer::Discard);
    // close() returns true because the close went ahead after Discard.
    QVERIFY(run->frame->close());
    // The last question asked is the unsaved-changes one, offered with Save/Discard/Cancel.
    QCOMPARE(run->sink.messages.back().buttons, MessageButtons::SaveDiscardCancel);
    QFile after(sample);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), original);
  }

  // Counts what hangs on the first satellite's LNB directly from the store, so the expected text
  // and counts follow whatever the sample holds.
  void deleting_an_lnb_takes_its_satellites_along() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    // The LNB of the first satellite, and what hangs on it.
    std::uint32_t lnb = store.get<SatelliteRecord>(0).lnb_index;
    std::uint32_t satellites = 0, carriers = 0, services = 0;
    for (std::uint32_t s = 0; s < store.satellite_count(); ++s)
      if (store.get<SatelliteRecord>(s).lnb_index == lnb) ++satellites;
    // A carrier belongs to the LNB through its satellite, and its services are counted through its
    // service_count.
    for (std::uint32_t c = 0; c < store.carrier_count(); ++c) {
      CarrierRecord carrier = store.get<CarrierRecord>(c);
      if (store.get<SatelliteRecord>(carrier.satellite_index).lnb_index == lnb) {
        ++carriers;
        services += carrier.service_count;
      }
    }
    const std::uint32_t lnbs_before = store.lnb_count(),
                        satellites_before = store.satellite_count(),
                        services_before = store.service_count();
    // The tree pane is focused so that Delete acts on the selected LNB node.
    o.ed->select_node(o.tree->index_of(NodeKind::Lnb, lnb));
    o.ed->set_focus_pane(Pane::Tree);
    // No keeps everything.
    o.run->sink.script_answer(MessageAnswer::No);
    QTest::keyClick(o.ed->tree(), Qt::Key_Delete);
    const Message& asked = o.run->sink.messages.back();
    // The question names the LNB one-based (index 0 is shown as LNB 1) and gives the counts
    // gathered above.
    QCOMPARE(
        QString::fromStdString(asked.text),
        QString("LNB %1 has %2 satellite(s), %3 carrier(s) and %4 service(s). Delete them all?")
            .arg(lnb + 1)
            .arg(satellites)
            .arg(carriers)
            .arg(services));
    // This destructive question has No as its default, and the No answer leaves the counts
    // unchanged.
    QVERIFY(asked.default_negative);
    QCOMPARE(store.lnb_count(), lnbs_before);
    QCOMPARE(store.satellite_count(), satellites_before);
    // Yes deletes the LNB with its satellites, carriers and services.
    o.run->sink.script_answer(MessageAnswer::Yes);
    QTest::keyClick(o.ed->tree(), Qt::Key_Delete);
    QCOMPARE(store.lnb_count(), lnbs_before - 1);
    QCOMPARE(store.satellite_count(), satellites_before - satellites);
    QCOMPARE(store.service_count(), services_before - services);
    // After the delete, every remaining satellite's LNB index must still be below the new LNB
    // count.
    for (std::uint32_t s = 0; s < store.satellite_count(); ++s)
      QVERIFY(store.get<SatelliteRecord>(s).lnb_index < store.lnb_count());
    // Tree, list and summary show it at once.
    QCOMPARE(o.tree->rowCount(o.tree->index_of(NodeKind::LnbCategory)),
             static_cast<int>(lnbs_before - 1));
    QCOMPARE(o.ed->summary_text(2),
             QString(" Total Services  \t%1").arg(services_before - services));
    o.ed->select_node(o.tree->index_of(NodeKind::AllLnbs));
    QCOMPARE(o.ed->list_model()->rowCount(), static_cast<int>(lnbs_before - 1));
    // The saved file passes the checks of "ostra check".
    QString saved = o.machine.dir.path() + "/after-lnb-delete.bin";
    // Replacing the chooser's save callback makes Save As write to a known path without showing a
    // dialog.
    o.run->frame->file_chooser().save = [&](QWidget*, const QString&, const QString&,
                                            const QString&) { return saved; };
    o.run->frame->command(cmd::SaveAs);
    std::vector<std::string> problems = problems_of_file(saved, o.run->session->product_type());
    QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
  }

  void save_keeps_program_numbers_in_the_layout_the_user_chooses() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    const QString file = QString::fromStdString(o.run->session->current_file.string());
    // The sample starts out in the old layout.
    QCOMPARE(static_cast<int>(*sdb::DetectBinLayout(file.toStdString())),
             static_cast<int>(sdb::SdbLayout::Old));
    // A program number of the user's own.
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.ed->set_focus_pane(Pane::List);
    o.ed->list()->selectRow(0);
    const std::uint32_t service = o.ed->list_model()->record_of_row(0);
    // Return on a service row opens its edit dialog; the handler types 4321 into programNumber and
    // confirms.
    on_next_dialog([](QDialog* d) {
      set_text(d, "programNumber", "4321");
      click(d, "okButton");
    });
    QTest::keyClick(o.ed->list(), Qt::Key_Return);
    QCOMPARE(store.get<ServiceRecord>(service).program_number, std::uint16_t{4321});
    // Save in the document's old layout would lose it: the user takes the new layout.
    o.run->sink.script_answer(MessageAnswer::Yes);
    on_next_dialog([](QDialog* version) { click(version, "okButton"); });
    o.run->frame->command(cmd::Save);
    QVERIFY(texts(o.run->sink).last().startsWith("The old layout keeps no program numbers"));
    QCOMPARE(static_cast<int>(*sdb::DetectBinLayout(file.toStdString())),
             static_cast<int>(sdb::SdbLayout::New));
    // The document now saves in the new layout without asking again.
    const std::size_t asked = o.run->sink.messages.size();
    o.ed->select_node(o.tree->carrier_index(0, 1));
    o.ed->set_focus_pane(Pane::List);
    o.ed->list()->selectRow(0);
    // Deleting a service on another carrier makes the document modified again, so Save has
    // something to write.
    QTest::keyClick(o.ed->list(), Qt::Key_Delete);
    QVERIFY(o.ed->windowTitle().startsWith("*"));
    on_next_dialog([](QDialog* version) { click(version, "okButton"); });
    o.run->frame->command(cmd::Save);
    QCOMPARE(o.run->sink.messages.size(), asked);
    // Reopened, the number is still there.
    o.ed->close_without_asking();
    QVERIFY(o.run->frame->open_file(file.toStdString()));
    bool found = false;
    for (std::uint32_t s = 0; s < store.service_count(); ++s)
      found |= store.get<ServiceRecord>(s).program_number == 4321;
    QVERIFY(found);
    QCOMPARE(static_cast<int>(o.run->session->current_layout),
             static_cast<int>(sdb::SdbLayout::New));

    // Save As offers both layouts; the old one chosen knowingly loses the numbers.
    QString offered;
    const QString old_copy = o.machine.dir.path() + "/old-copy.bin";
    // The callback records the filter string it was offered and sets chosen_type to 0, the first
    // entry of the filter, which is the old layout.
    o.run->frame->file_chooser().save = [&](QWidget*, const QString&, const QString& filter,
                                            const QString&) {
      offered = filter;
      *o.run->frame->file_chooser().chosen_type = 0;
      return old_copy;
    };
    // No keeps the old layout even though it loses the program numbers.
    o.run->sink.script_answer(MessageAnswer::No);
    o.run->frame->command(cmd::SaveAs);
    // The filter is split on ";;", the separator Qt file dialogs use between entries.
    QCOMPARE(offered.split(";;"),
             (QStringList{
                 "StaticDatabase BIN Files, old layout ( *.BIN *.bin )",
                 "StaticDatabase BIN Files, new layout (keeps program numbers) ( *.BIN *.bin )"}));
    QCOMPARE(static_cast<int>(*sdb::DetectBinLayout(old_copy.toStdString())),
             static_cast<int>(sdb::SdbLayout::Old));
  }

  void moved_and_swapped_satellites_keep_their_services_through_save() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    // Each carrier's services by name, in channel order, keyed by satellite and carrier name.
    auto services_by_carrier = [&] {
      std::map<std::string, std::vector<std::string>> out;
      const Database db = store.snapshot();
      // first[c] is the index of carrier c's first service, since services are stored carrier by
      // carrier. Example: service counts 3 and 2 give first = {0, 3, 5}.
      std::vector<std::uint32_t> first(db.carriers.size() + 1, 0);
      for (std::size_t c = 0; c < db.carriers.size(); ++c)
        first[c + 1] = first[c] + db.carriers[c].service_count;
      for (std::uint16_t service : db.osl) {
        std::size_t c = 0;
        while (c + 1 < first.size() && first[c + 1] <= service) ++c;
        const CarrierRecord& carrier = db.carriers[c];
        out[db.satellites[carrier.satellite_index].name.text() + "/" + carrier.name.text()]
            .push_back(db.services[service].name.text());
      }
      return out;
    };
    const auto before = services_by_carrier();
    o.ed->select_node(o.tree->index_of(NodeKind::Satellite, 0));
    o.ed->set_focus_pane(Pane::Tree);
    // F3 with targetIndex 3 moves satellite 0, which then shows at index 2 as "[ 3 ] Sat 0".
    on_next_dialog([](QDialog* d) {
      set_text(d, "targetIndex", "3");
      click(d, "okButton");
    });
    QTest::keyClick(o.ed->tree(), Qt::Key_F3);
    QCOMPARE(o.tree->index_of(NodeKind::Satellite, 2).data().toString(), QString("[ 3 ] Sat 0"));
    o.ed->select_node(o.tree->index_of(NodeKind::Satellite, 0));
    o.ed->set_focus_pane(Pane::Tree);
    on_next_dialog([](QDialog* d) {
      set_text(d, "targetIndex", "2");
      click(d, "okButton");
    });
    // F5 with target 2 acts on the satellite now at index 0. After both operations, every service
    // must still sit under its own carrier.
    QTest::keyClick(o.ed->tree(), Qt::Key_F5);
    QCOMPARE(services_by_carrier(), before);
    // Saved in the receiver's old layout and opened again: every service under its own
    // carrier, and the file passes the checks.
    const QString saved = o.machine.dir.path() + "/moved.bin";
    o.run->frame->file_chooser().save = [&](QWidget*, const QString&, const QString&,
                                            const QString&) {
      *o.run->frame->file_chooser().chosen_type = 0;
      return saved;
    };
    o.run->sink.script_answer(MessageAnswer::No);  // the old layout although it renumbers
    o.run->frame->command(cmd::SaveAs);
    std::vector<std::string> problems = problems_of_file(saved, o.run->session->product_type());
    QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
    // close_without_asking drops the editor without any question, so the saved file can be opened
    // again.
    o.ed->close_without_asking();
    QVERIFY(o.run->frame->open_file(saved.toStdString()));
    QCOMPARE(services_by_carrier(), before);
  }

  void an_import_over_the_open_database_keeps_its_c_band_lnb() {
    OpenedSample o;
    WorkingStore& store = o.run->session->context().store;
    QCOMPARE(store.get<LnbRecord>(0).lnb_type, std::uint8_t{0});  // "C Band"
    // A copy of every LNB record taken before the import, compared record by record afterwards.
    const std::vector<LnbRecord> lnbs = [&] {
      std::vector<LnbRecord> out;
      for (std::uint32_t l = 0; l < store.lnb_count(); ++l) out.push_back(store.get<LnbRecord>(l));
      return out;
    }();
    const QString list = QString(OSTRA_SAMPLES_DIR) + "/sdx/silva_schneider.sdx";
    // The open callback hands back a SatcoDX sample list instead of showing a dialog.
    o.run->frame->file_chooser().open = [&](QWidget*, const QString&, const QString&,
                                            const QString&) { return list; };
    o.run->sink.script_answer(MessageAnswer::No);  // the whole list
    o.run->frame->command(cmd::ImportSatcoDx);
    // The import adds services. New LNBs may be appended, but every existing LNB, the first one
    // included, must come out unchanged.
    QVERIFY(store.service_count() > 72);
    QVERIFY(store.lnb_count() >= lnbs.size());
    for (std::uint32_t l = 0; l < lnbs.size(); ++l) QVERIFY(store.get<LnbRecord>(l) == lnbs[l]);
  }

  void save_as_takes_a_name_typed_without_suffix_in_the_real_file_dialog() {
    OpenedSample o;
    // Puts the real file dialogs back in place, then types a bare name into the QFileDialog's own
    // name field and presses its Save button.
    o.run->frame->file_chooser() = FileChooser::dialogs();
    const QString typed = o.machine.dir.path() + "/typed-name";
    on_next_dialog([&](QDialog* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      if (!files) return fail("expected the file dialog");
      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
      if (!name) return fail("the file dialog has no name field");
      files->setDirectory(o.machine.dir.path());
      QTest::keyClicks(name, "typed-name");
      auto* buttons = files->findChild<QDialogButtonBox*>("buttonBox");
      QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
      if (!save) return fail("the file dialog has no Save button");
      QTest::mouseClick(save, Qt::LeftButton);
      // A dialog still visible after Save did not accept the name; reject closes it so the modal
      // loop returns.
      if (files->isVisible()) {
        files->reject();
        fail("the file dialog did not take the typed name");
      }
    });
    o.run->frame->command(cmd::SaveAs);
    // The .bin suffix is added to the typed name, and the window title follows the new file.
    QVERIFY(QFile::exists(typed + ".bin"));
    QVERIFY(o.ed->windowTitle().contains("typed-name.bin"));
    QVERIFY(problems_of_file(typed + ".bin", o.run->session->product_type()).empty());
  }
};

}  // namespace ostra::ui::test

using ostra::ui::test::UserDataTest;
OSTRA_UI_TEST_CLASS(UserDataTest)

#include "user_data_test.moc"
