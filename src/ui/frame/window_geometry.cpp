#include "ui/frame/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "config/settings_store.h"

namespace ostra::ui {

namespace {
constexpr const char* kSection = "Window";
constexpr const char* kKey = "Geometry";
// The size the frame would like, and how much of a small screen it may take.
constexpr int kPreferredWidth = 1000;
constexpr int kPreferredHeight = 700;
constexpr double kScreenShare = 0.9;
}  // namespace

void restore_window_geometry(QWidget& window, const SettingsStore& store) {
  if (auto saved = store.get(kSection, kKey)) {
    QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(*saved));
    if (!bytes.isEmpty() && window.restoreGeometry(bytes)) return;
  }
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    window.resize(kPreferredWidth, kPreferredHeight);
    return;
  }
  const QRect available = screen->availableGeometry();
  const int width = std::min(kPreferredWidth, static_cast<int>(available.width() * kScreenShare));
  const int height =
      std::min(kPreferredHeight, static_cast<int>(available.height() * kScreenShare));
  window.resize(width, height);
  window.move(available.center() - QPoint(width / 2, height / 2));
  // The first time the frame takes the whole screen; un-maximised it keeps this size.
  window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void save_window_geometry(const QWidget& window, SettingsStore& store) {
  store.set(kSection, kKey, window.saveGeometry().toHex().toStdString());
}

}  // namespace ostra::ui
