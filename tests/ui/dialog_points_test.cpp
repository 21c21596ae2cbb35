// Smaller points of the dialogs: the PCR PID asks before it is replaced, an emptied
// PID field gets back what the user last had in it, and the settings dialog offers the
// serial devices of this machine.
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "config/serial_devices.h"
#include "ui/editor/editor_window.h"
#include "ui/frame/commands.h"
#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

namespace {
// Fixture that opens the sample, selects the first carrier of the first satellite, focuses the
// list and selects its first row, then keeps that service's record id so each test can read the
// service back from the store after a dialog has closed.
struct OnService : OpenedSample {
  OnService() {
    ed->select_node(tree->carrier_index(0, 0));
    ed->set_focus_pane(Pane::List);
    ed->list()->selectRow(0);
    service = ed->list_model()->record_of_row(0);
  }
  // Reads the service from the session's store on every call, so a comparison sees what the dialog
  // wrote rather than a value taken before the edit.
  ServiceRecord record() const { return run->session->context().store.get<ServiceRecord>(service); }
  // The handler is registered before Return is pressed because that key opens the service dialog
  // on the selected row, and the dialog is handed straight to the action.
  void edit(std::function<void(QDialog*)> action) {
    on_next_dialog(std::move(action));
    QTest::keyClick(ed->list(), Qt::Key_Return);
  }
  std::uint32_t service = 0;
};
}  // namespace

class DialogPointsTest : public QObject {
  Q_OBJECT
 private slots:
  // Each pass scripts the answer to the invalid-PCR question. With No, the record must come out
  // equal to the one read before, so the typed program number 4321 is dropped as well. With Yes,
  // the PCR PID becomes kPidNone and 4321 is kept. In both passes the dialog must be hidden after
  // OK.
  void a_pcr_pid_above_8192_asks_before_it_is_replaced() {
    const QString question = "Invalid PCR PID.\nDo you want to update default PID ?";
    struct Case {
      MessageAnswer answer;
      bool written;
    };
    for (Case c : {Case{MessageAnswer::No, false}, Case{MessageAnswer::Yes, true}}) {
      // A fresh fixture on each pass, so the Yes pass starts from the untouched sample and not
      // from what the No pass left.
      OnService o;
      const ServiceRecord before = o.record();
      bool closed = false;
      o.run->sink.script_answer(c.answer);
      o.edit([&](QDialog* d) {
        set_text(d, "pcrPid", "9000");
        set_text(d, "programNumber", "4321");
        click(d, "okButton");
        closed = !d->isVisible();
      });
      QVERIFY(closed);
      QVERIFY(texts(o.run->sink).contains(question));
      if (c.written) {
        QCOMPARE(o.record().pcr_pid, kPidNone);
        QCOMPARE(o.record().program_number, std::uint16_t{4321});
      } else {
        QCOMPARE(o.record(), before);
      }
    }
  }

  // The default values dialog asks with its own wording. No leaves 0 as the stored default PCR
  // PID, and Yes stores kPidNone.
  void a_pcr_pid_above_8192_asks_in_the_default_values_too() {
    for (auto [answer, stored] :
         {std::pair{MessageAnswer::No, 0u}, std::pair{MessageAnswer::Yes, kPidNone}}) {
      // A new Machine on each pass, so the default stored after the first answer cannot carry over
      // into the second.
      Machine m;
      auto run = m.start();
      run->sink.script_answer(answer);
      on_next_dialog([](QDialog* d) {
        set_text(d, "pcrPid", "9000");
        click(d, "okButton");
      });
      run->frame->command(cmd::DefaultValues);
      QVERIFY(texts(run->sink).contains("Invalid PCR PID.\nDo you want to update?"));
      QCOMPARE(run->session->context().defaults.service.pcr_pid, stored);
    }
  }

  // The pointer named video holds the audioPid field and audio holds the pcrPid field. The first
  // gets 1234 typed, is then emptied, and loses focus; it must show 1234 again. The second is
  // emptied with no edit before, and must end with the text it had when it was focused.
  void an_emptied_pid_field_gets_back_the_last_edit() {
    OnService o;
    QString video_after, audio_after;
    o.edit([&](QDialog* d) {
      auto* video = d->findChild<QLineEdit*>("audioPid");
      auto* audio = d->findChild<QLineEdit*>("pcrPid");
      // Waits for the dialog to become active so that setFocus and the key clicks reach the fields
      // and the focus changes take effect.
      QVERIFY(QTest::qWaitForWindowActive(d));
      video->setFocus();
      video->selectAll();
      QTest::keyClicks(video, "1234");
      video->selectAll();
      QTest::keyClick(video, Qt::Key_Backspace);
      audio->setFocus();  // leaves the audio PID empty
      video_after = video->text();
      // The PCR PID, emptied without an edit before, keeps what it had at the focus.
      const QString audio_before = audio->text();
      audio->selectAll();
      QTest::keyClick(audio, Qt::Key_Delete);
      video->setFocus();
      // Equality is mapped to "kept" so that a failing comparison prints the unexpected text
      // instead of two different samples.
      audio_after = audio->text() == audio_before ? "kept" : audio->text();
      click(d, "closeButton");
    });
    QCOMPARE(video_after, QString("1234"));
    QCOMPARE(audio_after, QString("kept"));
  }

  // The expected entries come from ListSerialDevices on this host, so the check follows whatever
  // devices are present. The shown entry must be DefaultSerialPort of that same list, and the
  // combo must be editable. A typed path must reach both the session's port name and the
  // PortSettings/Port key of the store.
  void the_settings_offer_this_machines_serial_devices() {
    Machine m;
    auto run = m.start();
    const std::vector<std::string> devices = ListSerialDevices();
    QStringList expected;
    for (const std::string& d : devices) expected << QString::fromStdString(d);
    QStringList offered;
    QString shown;
    bool editable = false;
    on_next_dialog([&](QDialog* d) {
      auto* port = d->findChild<QComboBox*>("port");
      for (int i = 0; i < port->count(); ++i) offered << port->itemText(i);
      shown = port->currentText();
      editable = port->isEditable();
      // Selects everything first so the typed path replaces the current entry instead of being
      // appended to it.
      port->lineEdit()->selectAll();
      QTest::keyClicks(port->lineEdit(), "/dev/serial/by-id/usb-receiver");
      click(d, "okButton");
    });
    run->frame->command(cmd::Settings);
    QCOMPARE(offered, expected);  // no "COM1".."COM4" on this system
    QCOMPARE(shown, QString::fromStdString(DefaultSerialPort(devices)));
    QVERIFY(editable);
    QCOMPARE(run->session->port.port_name, std::string("/dev/serial/by-id/usb-receiver"));
    QCOMPARE(run->session->store().get("PortSettings", "Port"),
             std::optional<std::string>("/dev/serial/by-id/usb-receiver"));
  }
};

}  // namespace ostra::ui::test

using ostra::ui::test::DialogPointsTest;
OSTRA_UI_TEST_CLASS(DialogPointsTest)

#include "dialog_points_test.moc"
