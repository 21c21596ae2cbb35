/*
 * Draws the editor's icons in code and caches each one on first request. Every drawing helper
 * paints on a transparent square pixmap. The application icon is designed on a 64-unit grid and
 * scaled to each target size, while the folder and record icons are drawn directly at 16 pixels.
 * icon() keeps the results in a function-local static map, so the references it returns stay valid
 * for the program's life.
 */
#include "ui/frame/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>

namespace ostra::ui {

namespace {

// QPixmap contents start undefined, so the fill keeps unpainted corners see-through.
QPixmap canvas(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A satellite dish: a tilted bowl, its feed arm and the signal arcs.
QIcon draw_app(int size) {
  QPixmap pixmap = canvas(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps the 64-unit design onto the pixmap, e.g. a factor of 0.25 at 16 pixels.
  p.scale(size / 64.0, size / 64.0);
  p.setBrush(QColor(0x1f, 0x5f, 0x9f));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  p.setBrush(QColor(0xf0, 0xf0, 0xf0));
  QPainterPath bowl;
  bowl.moveTo(10, 22);
  bowl.quadTo(14, 52, 44, 54);
  bowl.closeSubpath();
  p.drawPath(bowl);
  p.setPen(QPen(QColor(0xf0, 0xf0, 0xf0), 3));
  p.drawLine(QPointF(27, 38), QPointF(40, 25));
  p.drawLine(QPointF(28, 52), QPointF(24, 60));
  p.setPen(QPen(QColor(0xff, 0xc0, 0x30), 3));
  p.setBrush(Qt::NoBrush);
  // Qt takes arc angles in sixteenths of a degree, so each arc runs a quarter turn, from three
  // o'clock to twelve.
  p.drawArc(QRectF(34, 8, 22, 22), 0 * 16, 90 * 16);
  p.drawArc(QRectF(40, 14, 10, 10), 0 * 16, 90 * 16);
  return QIcon(pixmap);
}

QIcon draw_folder() {
  QPixmap pixmap = canvas(16);
  QPainter p(&pixmap);
  p.setPen(QColor(0x80, 0x60, 0x10));
  p.setBrush(QColor(0xf0, 0xc8, 0x50));
  p.drawRect(1, 4, 13, 9);
  p.drawRect(1, 2, 5, 2);
  return QIcon(pixmap);
}

QIcon draw_record(bool factory) {
  QPixmap pixmap = canvas(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x30, 0x30, 0x30));
  p.setBrush(factory ? QColor(0xd0, 0x30, 0x30) : QColor(0x40, 0x90, 0xd0));
  p.drawEllipse(QRectF(3, 3, 10, 10));
  if (factory) {
    p.setPen(QPen(Qt::white, 1.5));
    p.drawLine(QPointF(6, 8), QPointF(10, 8));
  }
  return QIcon(pixmap);
}

}  // namespace

const QIcon& icon(IconId id) {
  static std::map<IconId, QIcon> icons;
  auto found = icons.find(id);
  if (found != icons.end()) return found->second;
  QIcon made;
  switch (id) {
    case IconId::App:
      // Each size is painted separately rather than scaled from one bitmap, so small sizes keep
      // sharp lines.
      for (int size : {16, 32, 48, 64, 128}) made.addPixmap(draw_app(size).pixmap(size));
      break;
    case IconId::Folder: made = draw_folder(); break;
    case IconId::Record: made = draw_record(false); break;
    case IconId::FactoryDefault: made = draw_record(true); break;
  }
  return icons.emplace(id, made).first->second;
}

}  // namespace ostra::ui
