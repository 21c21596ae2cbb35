// The record dialogs as a user fills them: what they write, the checks that keep them
// open, the position dialogs' limits.
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "ui/editor/editor_window.h"
#include "ui/frame/commands.h"
#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

namespace {
// OpenedSample with two additions: a read-only view of the session's store, and edit_in_tree,
// which the tests use to open the record dialog of a tree node.
struct Opened : OpenedSample {
  const WorkingStore& store() const { return run->session->context().store; }
  // Selects the node, gives the tree pane the focus, then presses Return on the tree. The
  // on_next_dialog callback must already be registered when this runs, because the dialog it opens
  // is modal.
  void edit_in_tree(const QModelIndex& node) {
    ed->select_node(node);
    ed->set_focus_pane(Pane::Tree);
    QTest::keyClick(ed->tree(), Qt::Key_Return);
  }
};
}  // namespace

class RecordDialogTest : public QObject {
  Q_OBJECT
 private slots:
  // The angle is typed as "19.2" and stored as the int16 192, in tenths of a degree. The tree
  // label counts from one, so index 0 shows as "[ 1 ] Astra 19.2E". Focus returns to the tree pane
  // after the dialog closes.
  void satellite_dialog_writes_and_relabels() {
    Opened o;
    // Registered before the Return key press. The key press only returns once the modal dialog has
    // closed, so the callback has to fill the fields and press OK itself.
    on_next_dialog([](QDialog* d) {
      set_text(d, "satelliteName", "Astra 19.2E");
      set_text(d, "satelliteAngle", "19.2");
      choose(d, "eastWest", 0);
      click(d, "okButton");
    });
    o.edit_in_tree(o.tree->index_of(NodeKind::Satellite, 0));
    SatelliteRecord s = o.store().get<SatelliteRecord>(0);
    QCOMPARE(QString::fromStdString(s.name.text()), QString("Astra 19.2E"));
    QCOMPARE(s.angle, std::int16_t{192});
    QCOMPARE(o.tree->index_of(NodeKind::Satellite, 0).data().toString(), QString("[ 1 ] Astra 19.2E"));
    QCOMPARE(o.ed->focus_pane(), Pane::Tree);
  }

  // An empty name makes OK show a message and leave the dialog visible. closeButton then dismisses
  // it, and the record must still equal the copy taken before the dialog opened.
  void failed_checks_keep_the_dialog_open_and_write_nothing() {
    Opened o;
    SatelliteRecord before = o.store().get<SatelliteRecord>(0);
    bool stayed_open = false;
    on_next_dialog([&](QDialog* d) {
      set_text(d, "satelliteName", "");
      click(d, "okButton");
      // Read right after the OK click, while the dialog is still up. After closeButton it would be
      // false whatever OK did.
      stayed_open = d->isVisible();
      click(d, "closeButton");
    });
    o.edit_in_tree(o.tree->index_of(NodeKind::Satellite, 0));
    QVERIFY(stayed_open);
    // The scripted sink records the message instead of showing a box, so its last text is the
    // reason OK refused.
    QCOMPARE(texts(o.run->sink).last(), QString("Satellite Name should be entered"));
    QCOMPARE(o.store().get<SatelliteRecord>(0), before);
  }

  // Preset 0 fills the low frequency with 5150. The pair low 10700 / high 9750 is refused because
  // low exceeds high. The pair 9750 / 9750 is then accepted, since equal values pass.
  void lnb_dialog_presets_and_frequency_order() {
    Opened o;
    QString low_after_preset;
    bool stayed_open = false;
    on_next_dialog([&](QDialog* d) {
      choose(d, "lnbType", 0);  // "C Band": 5150 / 5150
      // Read before the field is overwritten, to prove that choosing the preset filled it.
      low_after_preset = d->findChild<QLineEdit*>("lowFrequency")->text();
      set_text(d, "lowFrequency", "10700");
      set_text(d, "highFrequency", "9750");
      click(d, "okButton");
      stayed_open = d->isVisible();
      set_text(d, "lowFrequency", "9750");
      set_text(d, "highFrequency", "9750");  // equal is accepted
      click(d, "okButton");
    });
    o.edit_in_tree(o.tree->index_of(NodeKind::Lnb, 1));
    QCOMPARE(low_after_preset, QString("5150"));
    QVERIFY(stayed_open);
    QCOMPARE(texts(o.run->sink).last(), QString("Invalid Frequency.\nLow frequency greater than High frequency."));
    LnbRecord l = o.store().get<LnbRecord>(1);
    QCOMPARE(l.low_frequency, std::uint16_t{9750});
    QCOMPARE(l.high_frequency, std::uint16_t{9750});
    // The type stays 0, the preset chosen first; only the frequencies were typed over.
    QCOMPARE(l.lnb_type, std::uint8_t{0});
  }

  // Choosing Radio (combo index 1) disables the video PID field and shows 8192 in it; the record
  // then stores service_type 2. A program number already used by row 1 of the same carrier is
  // refused, and 4321 is accepted.
  void service_dialog_radio_and_program_numbers() {
    Opened o;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.ed->set_focus_pane(Pane::List);
    o.ed->list()->selectRow(0);
    // List rows and store records are numbered differently, so the record index is taken here for
    // the store lookup after the dialog closes.
    std::uint32_t service = o.ed->list_model()->record_of_row(0);
    // Column 1 of row 1 holds the program number of another service on this carrier. It is the
    // value the dialog must refuse as a duplicate.
    QString other_program = o.ed->list_model()->cell_text(1, 1);
    bool video_disabled = false;
    QString video_text;
    on_next_dialog([&](QDialog* d) {
      choose(d, "serviceType", 1);  // Radio
      auto* video = d->findChild<QLineEdit*>("videoPid");
      video_disabled = !video->isEnabled();
      video_text = video->text();
      set_text(d, "programNumber", other_program);  // taken on this carrier
      click(d, "okButton");
      set_text(d, "programNumber", "4321");
      set_text(d, "serviceName", "Radio One");
      click(d, "okButton");
    });
    // Return on the list pane opens the service dialog for the current row 0.
    QTest::keyClick(o.ed->list(), Qt::Key_Return);
    QVERIFY(video_disabled);
    QCOMPARE(video_text, QString("8192"));
    QVERIFY(texts(o.run->sink).contains("Service Program No already exist."));
    ServiceRecord s = o.store().get<ServiceRecord>(service);
    QCOMPARE(QString::fromStdString(s.name.text()), QString("Radio One"));
    QCOMPARE(s.service_type, std::uint8_t{2});
    QCOMPARE(s.video_pid, 8192u);
    QCOMPARE(s.program_number, std::uint16_t{4321});
    // Column 2 of the list is the service name, so this checks that the list was refreshed after
    // the write.
    QCOMPARE(o.ed->list_model()->cell_text(0, 2), QString("Radio One"));
  }

  // The audio PID field accepts hexadecimal digits only. Typing "1a2G-" keeps "1a2": "G" and "-"
  // are dropped.
  void pid_fields_take_hex_digits_only() {
    Opened o;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.ed->set_focus_pane(Pane::List);
    o.ed->list()->selectRow(0);
    QString typed;
    on_next_dialog([&](QDialog* d) {
      auto* audio = d->findChild<QLineEdit*>("audioPid");
      // Selecting everything first makes the typed keys replace the field's current text instead
      // of adding to it.
      audio->selectAll();
      QTest::keyClicks(audio, "1a2G-");
      typed = audio->text();
      click(d, "closeButton");
    });
    QTest::keyClick(o.ed->list(), Qt::Key_Return);
    QCOMPARE(typed, QString("1a2"));
  }

  // F3 on satellite 0 opens the move dialog. Targets 0 and 1 draw "Invalid Index for current
  // process", and 4 exceeds the limit of 3. Target 3 then moves "Sat 0" from the first place to
  // the third.
  void move_satellite_dialog_limits() {
    Opened o;
    QStringList warnings;
    on_next_dialog([&](QDialog* d) {
      QCOMPARE(d->windowTitle(), QString("Move Satellite Information"));
      // Each refused target leaves the dialog open, so the next value is typed into the same
      // dialog.
      for (const char* target : {"0", "1", "4"}) {
        set_text(d, "targetIndex", target);
        click(d, "okButton");
      }
      set_text(d, "targetIndex", "3");
      click(d, "okButton");
    });
    o.ed->select_node(o.tree->index_of(NodeKind::Satellite, 0));
    o.ed->set_focus_pane(Pane::Tree);
    QTest::keyClick(o.ed->tree(), Qt::Key_F3);
    QStringList shown = texts(o.run->sink);
    QCOMPARE(shown, (QStringList{"Invalid Index for current process", "Invalid Index for current process",
                                 "Record Index should not exceed 3"}));
    // The moved satellite now sits at index 2, which the label shows as "[ 3 ]".
    QCOMPARE(o.tree->index_of(NodeKind::Satellite, 2).data().toString(), QString("[ 3 ] Sat 0"));
    QCOMPARE(o.tree->node(o.ed->tree()->currentIndex()).index, 2u);  // the moved one stays selected
  }

  // Target 7 is refused with a message naming the count 7. Target 6 is accepted: being counted
  // from one, it puts the first service at row 5.
  void move_service_dialog_accepts_the_row_count() {
    Opened o;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.ed->set_focus_pane(Pane::List);
    // The first row's name is read before the move, so its new place can be found afterwards.
    QString first = o.ed->list_model()->cell_text(0, 2);
    o.ed->list()->selectRow(0);
    on_next_dialog([&](QDialog* d) {
      set_text(d, "targetIndex", "7");
      click(d, "okButton");
      set_text(d, "targetIndex", "6");
      click(d, "okButton");
    });
    QTest::keyClick(o.ed->list(), Qt::Key_F3);
    QCOMPARE(texts(o.run->sink).last(), QString("Move Index should be Less than Service count ( 7 )"));
    QCOMPARE(o.ed->list_model()->cell_text(5, 2), first);
  }

  void detailed_view_shows_pids_in_the_number_view() {
    Opened o;
    // Switches the frame to the hexadecimal number view before the dialog opens. The detailed
    // dialog must follow that view.
    o.run->frame->command(cmd::Hex);
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.ed->set_focus_pane(Pane::List);
    o.ed->list()->selectRow(0);
    // The record is read before the dialog opens; the callback keeps only the label texts.
    ServiceRecord s = o.store().get<ServiceRecord>(o.ed->list_model()->record_of_row(0));
    QString label, audio;
    on_next_dialog([&](QDialog* d) {
      label = d->findChild<QLabel*>("audioPidLabel")->text();
      audio = d->findChild<QLabel*>("audioPid")->text();
      click(d, "closeButton");
    });
    o.run->frame->command(cmd::DetailedInformation);
    QCOMPARE(label, QString("Audio PID [Hex]"));
    // The expected text is the stored audio PID in base 16, upper-cased. For example, 4660 would
    // show as "1234".
    QCOMPARE(audio, QString::number(s.audio_pid, 16).toUpper());
  }
};



}  // namespace ostra::ui::test

using ostra::ui::test::RecordDialogTest;
// Adds RecordDialogTest to the runner's registry, under the class name that ui_tests --list
// prints.
OSTRA_UI_TEST_CLASS(RecordDialogTest)

#include "record_dialog_test.moc"
