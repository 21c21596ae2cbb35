// The editor's own small icons, drawn once with QPainter (the Qt build on our systems
// carries no SVG renderer; the desktop icon is an SVG file of the same dish).
#pragma once

#include <QIcon>

namespace ostra::ui {

enum class IconId { App, Folder, Record, FactoryDefault };
const QIcon& icon(IconId id);

}  // namespace ostra::ui
