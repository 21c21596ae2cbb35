#include "ui/frame/help_window.h"

#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

// The guide is compiled into the editor's static library, whose resources must be
// registered by hand (outside any namespace).
static void register_guide() { Q_INIT_RESOURCE(ostra); }

namespace ostra::ui {

namespace {
// The text browser takes Esc for itself; the guide's window closes on it.
class EscapeCloses : public QObject {
 public:
  explicit EscapeCloses(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const bool escape =
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (escape && event->type() == QEvent::KeyPress) window_->close();
    return escape && event->type() == QEvent::KeyPress;
  }

 private:
  QWidget* window_;
};
}  // namespace

void show_help(QWidget* parent) {
  static QPointer<QWidget> window;
  if (!window) {
    register_guide();
    window = new QWidget(parent, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName("HelpWindow");
    window->setWindowTitle("Ostra Editor Help");
    auto* browser = new QTextBrowser(window);
    browser->setObjectName("HelpBrowser");
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl("qrc:/guide/index.html"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->resize(820, 640);
    // Esc closes the guide, as it closes a dialog, wherever the focus is in it.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
    browser->installEventFilter(new EscapeCloses(window));
    browser->setFocus();
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace ostra::ui
