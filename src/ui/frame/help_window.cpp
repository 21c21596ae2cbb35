#include "ui/frame/help_window.h"

#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

// The guide is compiled into the editor's static library, whose resources must be
// registered by hand (outside any namespace).
static void register_guide() { Q_INIT_RESOURCE(ostra); }

namespace ostra::ui {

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
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace ostra::ui
