// How the windows present themselves: the frame's size and place, the information
// panel, the list columns, the Default Values tabs, the View menu's key, the help
// window's keys and the list following the tree.
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include "ui/editor/editor_window.h"
#include "ui/frame/commands.h"
#include "ui_test_classes.h"
#include "ui_test_support.h"

namespace ostra::ui::test {

namespace {
// Returns the visible top-level widget named HelpWindow, or nullptr when none is shown.
QWidget* help_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "HelpWindow" && w->isVisible()) return w;
  return nullptr;
}

// Activates the window and waits until it is active, returning whether that happened; key clicks
// rely on an active window.
bool activate(QWidget* window) {
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}

// The info panel's column header texts, from left to right.
QStringList info_headers(EditorWindow& ed) {
  QStringList headers;
  for (int c = 0; c < ed.info_panel()->columnCount(); ++c)
    headers << ed.info_panel()->horizontalHeaderItem(c)->text();
  return headers;
}
}  // namespace

class WindowLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  // Two starts on the same Machine. The first checks that the initial window fits the available
  // screen area and then moves it. The second start must come back with that same geometry.
  void the_frame_fits_the_screen_and_opens_where_it_was_left() {
    Machine m;
    QRect left_at;
    {
      auto run = m.start();
      const QRect screen = run->frame->screen()->availableGeometry();
      QVERIFY2(screen.contains(run->frame->frameGeometry()),
               "the first window does not fit the screen");
      left_at =
          QRect(screen.topLeft() + QPoint(40, 30), QSize(screen.width() / 2, screen.height() / 2));
      // showNormal comes first so that setGeometry applies to a normal window and not a maximized
      // one.
      run->frame->showNormal();
      run->frame->setGeometry(left_at);
      // QTRY_COMPARE waits until the window system has applied the new geometry.
      QTRY_COMPARE(run->frame->geometry(), left_at);
    }
    auto run = m.start();
    QCOMPARE(run->frame->geometry(), left_at);
  }

  void the_information_panel_shows_its_row() {
    OpenedSample o;
    QVERIFY(QTest::qWaitForWindowExposed(o.run->frame.get()));
    for (const QModelIndex& node :
         {o.tree->index_of(NodeKind::Lnb, 0), o.tree->index_of(NodeKind::Satellite, 0),
          o.tree->carrier_index(0, 0)}) {
      // For an LNB, a satellite and a carrier, the panel has one row that lies wholly inside its
      // viewport, with the header shown.
      o.ed->select_node(node);
      QTableWidget* info = o.ed->info_panel();
      QCOMPARE(info->rowCount(), 1);
      const QRect row = info->visualItemRect(info->item(0, 0));
      QVERIFY2(info->viewport()->rect().contains(row), qPrintable(node.data().toString()));
      QVERIFY(info->isVisible() && info->horizontalHeader()->isVisible());
    }
  }

  void list_columns_fit_their_texts() {
    OpenedSample o;
    QVERIFY(QTest::qWaitForWindowExposed(o.run->frame.get()));
    QTableView* list = o.ed->list();
    for (const QModelIndex& node :
         {o.tree->index_of(NodeKind::AllLnbs), o.tree->index_of(NodeKind::AllSatellites),
          o.tree->index_of(NodeKind::AllCarriers), o.tree->carrier_index(0, 0),
          o.tree->index_of(NodeKind::AllServices)}) {
      o.ed->select_node(node);
      RecordListModel* model = o.ed->list_model();
      QVERIFY(model->rowCount() > 0);
      const QFontMetrics metrics = list->fontMetrics();
      // Each column must be wider than both its title and the widest cell text of the first 200
      // rows.
      for (int c = 0; c < model->columnCount(); ++c) {
        int widest =
            list->horizontalHeader()->fontMetrics().horizontalAdvance(model->column_titles()[c]);
        for (int r = 0; r < std::min(model->rowCount(), 200); ++r)
          widest = std::max(widest, metrics.horizontalAdvance(model->cell_text(r, c)));
        QVERIFY2(list->columnWidth(c) > widest,
                 qPrintable(QString("%1: column \"%2\" is %3 wide for %4")
                                .arg(node.data().toString(), model->column_titles()[c])
                                .arg(list->columnWidth(c))
                                .arg(widest)));
      }
    }
  }

  void the_default_values_dialog_shows_every_tab() {
    Machine m;
    auto run = m.start();
    QStringList hidden;
    int tabs = 0;
    on_next_dialog([&](QDialog* d) {
      QTabBar* bar = d->findChild<QTabWidget*>("pages")->tabBar();
      tabs = bar->count();
      for (int i = 0; i < bar->count(); ++i)
        if (!bar->rect().contains(bar->tabRect(i))) hidden << bar->tabText(i);
      click(d, "closeButton");
    });
    run->frame->command(cmd::DefaultValues);
    QCOMPARE(tabs, 4);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(",")));
  }

  void alt_v_opens_the_view_menu_and_v_then_the_service_view() {
    OpenedSample o;
    QVERIFY(activate(o.run->frame.get()));
    o.ed->select_node(o.tree->index_of(NodeKind::Satellite, 0));
    o.ed->set_focus_pane(Pane::Tree);
    QCOMPARE(o.ed->satellite_view(), SatelliteView::Carriers);
    // Alt+V must open the View menu as a popup. V inside that menu switches the satellite from
    // carriers to services and closes the menu.
    QTest::keyClick(o.ed->tree(), Qt::Key_V, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu, "Alt+V opened no menu");
    QCOMPARE(menu->title(), QString("&View"));
    QTest::keyClick(menu, Qt::Key_V);
    QCOMPARE(o.ed->satellite_view(), SatelliteView::Services);
    QVERIFY(!QApplication::activePopupWidget());
  }

  void f1_opens_the_help_window_and_esc_closes_it() {
    Machine m;
    auto run = m.start();
    QVERIFY(activate(run->frame.get()));
    QVERIFY(!help_window());
    QTest::keyClick(run->frame.get(), Qt::Key_F1);
    QWidget* help = help_window();
    QVERIFY2(help, "F1 opened no help window");
    activate(help);  // the offscreen platform may keep the frame active: the key goes to the
                     // guide's focus
    QVERIFY(help->focusWidget());
    // Escape sent to the help window's focus widget must close it; QTRY_VERIFY waits for the
    // window to go.
    QTest::keyClick(help->focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!help_window());
  }

  void the_list_and_the_panel_follow_the_tree_at_once() {
    OpenedSample o;
    // A service row of a carrier: the panel shows that service.
    o.ed->select_node(o.tree->carrier_index(0, 0));
    o.ed->set_focus_pane(Pane::List);
    o.ed->list()->setCurrentIndex(o.ed->list_model()->index(0, 0));
    // Column 2 of a service row is the text that the info group's title must carry.
    const QString service_name = o.ed->list_model()->cell_text(0, 2);
    QCOMPARE(o.ed->info_group()->title(), "Info - " + service_name);
    QVERIFY(info_headers(*o.ed).contains("Service Type"));

    // An LNB node: the LNB list with that LNB, the LNB's panel.
    o.ed->select_node(o.tree->index_of(NodeKind::Lnb, 1));
    // An LNB node lists all LNBs and focuses that LNB's row; the title counts from 1, so index 1
    // is shown as "LNB 2".
    QCOMPARE(o.ed->list_model()->mode(), ListMode::Lnbs);
    QCOMPARE(o.ed->focused_row(), 1);
    QCOMPARE(o.ed->info_group()->title(), QString("Info - LNB 2"));
    QCOMPARE(info_headers(*o.ed).first(), QString("Low Freq"));

    // A satellite in service view: a focused service brings its own columns.
    o.ed->select_node(o.tree->index_of(NodeKind::Satellite, 0));
    // In service view, the focused service brings service columns such as Service Type and not LNB
    // Index.
    o.ed->command(cmd::ServiceView);
    o.ed->set_focus_pane(Pane::List);
    o.ed->list()->setCurrentIndex(o.ed->list_model()->index(0, 0));
    QCOMPARE(o.ed->info_group()->title(), "Info - " + o.ed->list_model()->cell_text(0, 2));
    QVERIFY(!info_headers(*o.ed).contains("LNB Index"));
    QVERIFY(info_headers(*o.ed).contains("Service Type"));
  }
};

}  // namespace ostra::ui::test

using ostra::ui::test::WindowLayoutTest;
OSTRA_UI_TEST_CLASS(WindowLayoutTest)

#include "window_layout_test.moc"
