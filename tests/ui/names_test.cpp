// Receiver names are single-byte Latin-1 text: a real channel list shows its letters
// in the views and dialogs, and a name typed in a dialog comes back byte for byte.
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "sdb/bin_file.h"
#include "ui/editor/editor_window.h"
#include "ui/frame/commands.h"
#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

namespace {
const QChar kReplacement(0xFFFD);

// Types text key by key, letters beyond ASCII too.
void type(QWidget* field, const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The names the list shows in its "Service Name" column.
QStringList listed_names(EditorWindow& ed) {
  QStringList names;
  RecordListModel* model = ed.list_model();
  for (int r = 0; r < model->rowCount(); ++r)
    names << model->data(model->index(r, 2), Qt::DisplayRole).toString();
  return names;
}
}  // namespace

class NamesTest : public QObject {
  Q_OBJECT
 private slots:
  void latin1_names_of_a_real_list_show_as_letters() {
    Machine m;
    auto run = m.start();
    const QString list = QString(OSTRA_SAMPLES_DIR) + "/sdx/silva_schneider.sdx";
    const QString bin = m.dir.path() + "/silva.bin";
    run->frame->file_chooser().open = [&](QWidget*, const QString&, const QString&,
                                          const QString&) { return list; };
    run->frame->file_chooser().save = [&](QWidget*, const QString&, const QString&,
                                          const QString&) { return bin; };
    run->sink.script_answer(MessageAnswer::No);  // no filter mode: the whole list
    run->frame->command(cmd::ImportSatcoDx);
    EditorWindow* ed = run->frame->editor();
    QVERIFY(ed);

    ed->select_node(ed->tree_model()->index_of(NodeKind::AllServices));
    const QStringList names = listed_names(*ed);
    const QString koeln =
        QString::fromUtf8("WDR HD K\u00f6ln");  // bytes 'K', 0xF6, 'l', 'n' in the list
    const int row = static_cast<int>(names.indexOf(koeln));
    QVERIFY2(row >= 0, "the Latin-1 name is not in the service list");
    for (const QString& name : names) QVERIFY2(!name.contains(kReplacement), qPrintable(name));

    // The panel and the service dialog show the same letters.
    ed->set_focus_pane(Pane::List);
    ed->list()->setCurrentIndex(ed->list_model()->index(row, 0));
    QCOMPARE(ed->info_group()->title(), "Info - " + koeln);
    QString in_dialog;
    on_next_dialog([&](QDialog* d) {
      in_dialog = d->findChild<QLineEdit*>("serviceName")->text();
      click(d, "closeButton");
    });
    QTest::keyClick(ed->list(), Qt::Key_Return);
    QCOMPARE(in_dialog, koeln);
  }

  void a_typed_latin1_name_survives_save_and_reopen_byte_for_byte() {
    OpenedSample o;
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.ed->set_focus_pane(Pane::List);
    o.ed->list()->selectRow(0);
    const std::uint32_t service = o.ed->list_model()->record_of_row(0);
    const QString wanted =
        QString::fromUtf8("\u00c4sthetik Caf\u00e9 \u00d8re \u00ff");  // 19 characters
    QCOMPARE(wanted.size(), 19);
    QString after_paste;
    on_next_dialog([&](QDialog* d) {
      auto* name = d->findChild<QLineEdit*>("serviceName");
      name->setFocus();
      name->clear();
      type(name, QString::fromUtf8("\u00c4sthetik "));
      // A paste with letters Latin-1 has (ó, d) and letters it lacks (Ł, ź).
      QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown,
                          QString::fromUtf8("\u0141\u00f3d\u017a"), Qt::NoModifier);
      after_paste = name->text();
      name->setText(QString::fromUtf8("\u00c4sthetik "));
      type(name, QString::fromUtf8("Caf\u00e9 \u00d8re \u00ff"));
      click(d, "okButton");
    });
    QTest::keyClick(o.ed->list(), Qt::Key_Return);
    QCOMPARE(after_paste, QString::fromUtf8("\u00c4sthetik \u00f3d"));
    QVERIFY(texts(o.run->sink)
                .contains(QString::fromUtf8("\"\u0141\u017a\" cannot be stored in a name.\nNames "
                                            "hold Latin-1 (Western European) characters only.")));

    const QByteArray bytes = wanted.toLatin1();
    const WorkingStore& store = o.run->session->context().store;
    RecordName typed = store.get<ServiceRecord>(service).name;
    QCOMPARE(QByteArray(typed.bytes.data(), 19), bytes);
    QCOMPARE(typed.bytes[19], '\0');
    QCOMPARE(o.ed->list_model()->cell_text(0, 2), wanted);

    // Saved in each layout and opened again, the bytes are the same.
    for (sdb::SdbLayout layout : {sdb::SdbLayout::Old, sdb::SdbLayout::New}) {
      const bool old_layout = layout == sdb::SdbLayout::Old;
      const QString saved = o.machine.dir.path() + (old_layout ? "/old.bin" : "/new.bin");
      o.run->frame->file_chooser().save = [&](QWidget*, const QString&, const QString&,
                                              const QString&) {
        *o.run->frame->file_chooser().chosen_type = old_layout ? 0 : 1;
        return saved;
      };
      o.run->frame->command(cmd::SaveAs);
      QCOMPARE(static_cast<int>(*sdb::DetectBinLayout(saved.toStdString())),
               static_cast<int>(layout));
      o.run->frame->editor()->close_without_asking();
      QVERIFY(o.run->frame->open_file(saved.toStdString()));
      bool found = false;
      for (std::uint32_t s = 0; s < store.service_count() && !found; ++s)
        found = store.get<ServiceRecord>(s).name == typed;
      QVERIFY2(found, old_layout ? "old layout: the name changed" : "new layout: the name changed");
    }
  }
};

}  // namespace ostra::ui::test

using ostra::ui::test::NamesTest;
OSTRA_UI_TEST_CLASS(NamesTest)

#include "names_test.moc"
