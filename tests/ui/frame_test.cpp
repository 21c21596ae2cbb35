// The frame: opening a database, the editor's tree, closing with and without an editor,
// menu states without an editor, SDB information.
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include "ui/editor/editor_window.h"
#include "ui/frame/build_identity.h"
#include "ui/frame/commands.h"
#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

class FrameTest : public QObject {
  Q_OBJECT
 private slots:
  // The sample opens with seven root nodes in a fixed order, 3 satellites, 4 LNBs and 72 services.
  // Tree labels take the form "[ n ] name", with n counted from 1 within the parent; for example,
  // the third carrier of the second satellite reads "[ 3 ] TP 1/2".
  void opens_sample_and_builds_tree() {
    Machine m;
    auto run = m.start();
    QVERIFY(run->frame->open_file(m.sample_copy().toStdString()));
    EditorWindow* ed = run->frame->editor();
    QVERIFY(ed);
    TreeModel* tree = ed->tree_model();
    QStringList roots;
    for (int r = 0; r < tree->rowCount(); ++r) roots << tree->index(r, 0).data().toString();
    QCOMPARE(roots, (QStringList{"All LNB(s)", "All Satellite(s)", "All Carrier(s)", "All Service(s)",
                                 "LNB Information", "Satellite Information", "User Settings"}));
    QModelIndex sats = tree->index_of(NodeKind::SatelliteCategory);
    QCOMPARE(tree->rowCount(sats), 3);
    QCOMPARE(tree->index(0, 0, sats).data().toString(), QString("[ 1 ] Sat 0"));
    QCOMPARE(tree->rowCount(tree->index(1, 0, sats)), 4);
    QCOMPARE(tree->index(2, 0, tree->index(1, 0, sats)).data().toString(), QString("[ 3 ] TP 1/2"));
    QCOMPARE(tree->rowCount(tree->index_of(NodeKind::LnbCategory)), 4);
    QCOMPARE(ed->summary_text(0), QString(" Total Satellites  \t3"));
    QCOMPARE(ed->summary_text(2), QString(" Total Services  \t72"));
    // New and Open stay usable (they give up the open database first); the title
    // carries the file.
    QVERIFY(run->frame->action(cmd::New)->isEnabled());
    QVERIFY(run->frame->action(cmd::Open)->isEnabled());
    QVERIFY(run->frame->action(cmd::Save)->isEnabled());
    // The editor title wraps the opened path in " [ " and " ] ", so only its ends are checked: the
    // path itself is a temporary copy.
    QVERIFY(ed->windowTitle().startsWith(" [ ") && ed->windowTitle().endsWith("small.bin ] "));
  }

  // With no editor open, commands that need a database are greyed, and a failure prints the
  // command id. Open's text carries its shortcut after a tab. The frame title carries the version
  // and product type 1.
  void without_editor_the_database_commands_are_greyed() {
    Machine m;
    auto run = m.start();
    for (int id : {cmd::Save, cmd::Close, cmd::TextExport, cmd::SdbInformation, cmd::Sort, cmd::UndoSorting})
      QVERIFY2(!run->frame->action(id)->isEnabled(), qPrintable(QString::number(id)));
    // Engines of later tools: present, greyed.
    for (int id : {cmd::Upload, cmd::DataFromStb, cmd::Tarlo, cmd::MergeBin, cmd::Compression})
      QVERIFY(!run->frame->action(id)->isEnabled());
    QVERIFY(run->frame->action(cmd::New)->isEnabled());
    QCOMPARE(run->frame->action(cmd::Open)->text(), QString("&Open\tCtrl+O"));
    QCOMPARE(run->frame->action(cmd::Open)->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(run->frame->action(cmd::SdbInformation)->shortcut(), QKeySequence("F12"));
    QCOMPARE(run->frame->windowTitle(), QString("Ostra Editor 1.0.0 [ Type 1 ]"));
  }

  // Cancel makes close return false and keeps the editor. The question offers OK and Cancel. With
  // OK exactly one more message is recorded, the question itself, so closing the editor adds no
  // second prompt.
  void closing_with_an_editor_asks_first() {
    Machine m;
    auto run = m.start();
    QVERIFY(run->frame->open_file(m.sample_copy().toStdString()));
    run->sink.script_answer(MessageAnswer::Cancel);
    QVERIFY(!run->frame->close());
    QCOMPARE(texts(run->sink).last(), QString("Do you want to close application ?"));
    QCOMPARE(run->sink.messages.back().buttons, MessageButtons::OkCancel);
    QVERIFY(run->frame->editor());
    // OK closes program and editor without a second question.
    run->sink.script_answer(MessageAnswer::Ok);
    std::size_t before = run->sink.messages.size();
    QVERIFY(run->frame->close());
    QCOMPARE(run->sink.messages.size(), before + 1);
    // The exit wrote the settings file.
    QVERIFY(QFile::exists(m.start_folder() + "/settings.ini"));
  }

  // The frame is activated first so that F12 reaches its shortcut and shows the SDB information
  // message. Ctrl+D opens Default Values. F12 sent inside that dialog must add no message, which
  // is checked by the unchanged message count.
  void frame_keys_reach_their_commands() {
    Machine m;
    auto run = m.start();
    QVERIFY(run->frame->open_file(m.sample_copy().toStdString()));
    run->frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(run->frame.get()));
    QTest::keyClick(run->frame.get(), Qt::Key_F12);
    QCOMPARE(QString::fromStdString(run->sink.messages.back().caption), QString("SDB file information "));
    QString title;
    on_next_dialog([&](QDialog* d) {
      title = d->windowTitle();
      // Inside a dialog the frame's keys do nothing.
      QTest::keyClick(d, Qt::Key_F12);
      click(d, "closeButton");
    });
    std::size_t shown = run->sink.messages.size();
    QTest::keyClick(run->frame.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(title, QString("Default Values"));
    QCOMPARE(run->sink.messages.size(), shown);
  }

  // With no editor, close succeeds and records no message at all.
  void closing_without_an_editor_does_not_ask() {
    Machine m;
    auto run = m.start();
    QVERIFY(run->frame->close());
    QVERIFY(run->sink.messages.empty());
  }

  // The message lists the four counts, then the file size; 3320 bytes is shown as 3320 / 1024 =
  // 3.242..., written with two decimals as 3.24 KB.
  void sdb_information_shows_counts_and_size() {
    Machine m;
    auto run = m.start();
    QVERIFY(run->frame->open_file(m.sample_copy().toStdString()));
    run->frame->command(cmd::SdbInformation);
    const Message& shown = run->sink.messages.back();
    QCOMPARE(QString::fromStdString(shown.caption), QString("SDB file information "));
    QCOMPARE(QString::fromStdString(shown.text),
             QString(" Total  LNBs\t: 4 \n Total  Satellites\t: 3 \n Total  Carriers\t: 12 \n Total  Services\t: 72 \n"
                     " BIN File Size\t: 3.24 KB ( 3320 Bytes )"));
  }

  // Contents opens a text browser named HelpBrowser whose guide text and HTML, including an image
  // reference, must be loaded.
  void contents_shows_the_user_guide() {
    Machine m;
    auto run = m.start();
    run->frame->command(cmd::Contents);
    auto* browser = run->frame->findChild<QTextBrowser*>("HelpBrowser");
    QVERIFY(browser);
    QVERIFY(browser->toPlainText().contains("Ostra Editor user guide"));
    QVERIFY(browser->toHtml().contains("images/frame.png"));
  }

  // The date string is checked only for its prefix because its value differs from build to build.
  void about_box_names_this_build() {
    BuildIdentity id = build_identity();
    QCOMPARE(QString::fromStdString(id.version), QString("Version - 1.0.0"));
    QCOMPARE(QString::fromStdString(id.project_id), QString("Project ID - OSTRA-DVBS"));
    QVERIFY(QString::fromStdString(id.date).startsWith("Build Date - "));
  }

  // A text file is refused: open_file returns false. Pending events are processed before the check
  // so that no editor appears afterwards. At least one message is recorded, and Open stays
  // enabled.
  void refused_file_opens_no_editor() {
    Machine m;
    auto run = m.start();
    QString bad = m.dir.path() + "/bad.bin";
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a database at all, just text");
    f.close();
    QVERIFY(!run->frame->open_file(bad.toStdString()));
    QCoreApplication::processEvents();
    QVERIFY(!run->frame->editor());
    QVERIFY(!run->sink.messages.empty());
    QVERIFY(run->frame->action(cmd::Open)->isEnabled());
  }
};



}  // namespace ostra::ui::test

using ostra::ui::test::FrameTest;
OSTRA_UI_TEST_CLASS(FrameTest)

#include "frame_test.moc"
