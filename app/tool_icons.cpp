/*
 * Supplies toolbar icons by button name. A table maps each name to a theme icon name and to a
 * drawing function. toolIcon returns the theme icon when the current theme has it, and otherwise
 * paints the drawing into 24 and 48 pixel pixmaps. Every drawing uses a 24 by 24 coordinate space
 * that is scaled up, and the drawings share helpers for sheets, ruled lines, floppies and curved
 * arrows. A name that is not in the table yields a null icon.
 */
#include "app/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>

namespace orvex::app {

namespace {

using Draw = std::function<void(QPainter&)>;

const QColor kInk(60, 60, 70);
const QColor kPaper(250, 250, 245);
const QColor kBlue(40, 100, 200);
const QColor kGreen(30, 140, 60);
const QColor kRed(200, 50, 40);
const QColor kYellow(235, 190, 60);

// Draws the outline of a page with its top-right corner cut by 5 units, e.g. sheet(p, 5, 3, 14,
// 18) runs from (5,3) to (14,3), slants to (19,8) and goes down to (19,21).
void sheet(QPainter& p, int x, int y, int w, int h) {
  QPainterPath path;
  path.moveTo(x, y);
  path.lineTo(x + w - 5, y);
  path.lineTo(x + w, y + 5);
  path.lineTo(x + w, y + h);
  path.lineTo(x, y + h);
  path.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawPath(path);
}

// Draws count lines, each w long, 3 units apart from y downwards, e.g. count 3 at y 12 draws at
// 12, 15 and 18.
void lines(QPainter& p, int x, int y, int w, int count) {
  p.setPen(QPen(QColor(150, 150, 160), 1));
  for (int i = 0; i < count; ++i) p.drawLine(x, y + 3 * i, x + w, y + 3 * i);
}

// Only the body colour varies; the light label area at the top and the dark shutter at the bottom
// are the same in both save icons.
void floppy(QPainter& p, const QColor& body) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(7, 4, 10, 6));
  p.setBrush(QColor(80, 80, 90));
  p.drawRect(QRectF(7, 14, 10, 6));
}

// left selects the undo form, a curve ending at (7,8) with a left-pointing head. The redo form is
// its mirror image about x = 12, e.g. 19 becomes 5 and 9 becomes 15.
void arrow(QPainter& p, bool left) {
  QPainterPath path;
  if (left) {
    path.moveTo(19, 17);
    path.cubicTo(19, 9, 13, 8, 7, 8);
  } else {
    path.moveTo(5, 17);
    path.cubicTo(5, 9, 11, 8, 17, 8);
  }
  p.setPen(QPen(kBlue, 2.6, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  QPolygonF head;
  if (left) {
    head << QPointF(3, 8) << QPointF(9, 3) << QPointF(9, 13);
  } else {
    head << QPointF(21, 8) << QPointF(15, 3) << QPointF(15, 13);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawPolygon(head);
}

// Built once, on first use, as a function-local static. The keys are button object names and must
// match them exactly, since toolIcon looks them up with find.
const std::map<QString, std::pair<const char*, Draw>>& table() {
  static const std::map<QString, std::pair<const char*, Draw>> icons = {
      {"ToolBtnExit", {"application-exit", [](QPainter& p) {
         p.setPen(QPen(kInk, 1.2));
         p.setBrush(QColor(210, 180, 140));
         p.drawRect(QRectF(4.5, 3.5, 10, 17));
         p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(11, 12), QPointF(20, 12));
         p.drawLine(QPointF(17, 9), QPointF(20, 12));
         p.drawLine(QPointF(17, 15), QPointF(20, 12));
       }}},
      {"ToolBtnNew", {"document-new", [](QPainter& p) {
         sheet(p, 5, 3, 14, 18);
         p.setPen(Qt::NoPen);
         p.setBrush(kYellow);
         p.drawEllipse(QPointF(17, 17), 4, 4);
       }}},
      {"ToolBtnOpen", {"document-open", [](QPainter& p) {
         p.setPen(QPen(kInk, 1.2));
         p.setBrush(kYellow.darker(110));
         p.drawRect(QRectF(3.5, 6.5, 15, 13));
         QPolygonF front;
         front << QPointF(6, 10.5) << QPointF(21, 10.5) << QPointF(18, 19.5) << QPointF(3.5, 19.5);
         p.setBrush(kYellow);
         p.drawPolygon(front);
       }}},
      {"ToolBtnSave", {"document-save", [](QPainter& p) { floppy(p, kBlue); }}},
      {"ToolBtnSaveAs", {"document-save-as", [](QPainter& p) {
         floppy(p, kBlue.lighter(130));
         p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(13, 20), QPointF(21, 12));
       }}},
      {"ToolBtnUndo", {"edit-undo", [](QPainter& p) { arrow(p, true); }}},
      {"ToolBtnRedo", {"edit-redo", [](QPainter& p) { arrow(p, false); }}},
      {"ToolBtnCpy", {"edit-copy", [](QPainter& p) {
         sheet(p, 3, 3, 11, 14);
         sheet(p, 9, 7, 11, 14);
         lines(p, 11, 12, 6, 3);
       }}},
      {"ToolBtnCut", {"edit-cut", [](QPainter& p) {
         p.setPen(QPen(kInk, 1.6));
         p.drawLine(QPointF(8, 3), QPointF(15, 15));
         p.drawLine(QPointF(16, 3), QPointF(9, 15));
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(kRed, 1.8));
         p.drawEllipse(QPointF(7.5, 18), 3, 3);
         p.drawEllipse(QPointF(16.5, 18), 3, 3);
       }}},
      {"ToolBtnPaste", {"edit-paste", [](QPainter& p) {
         p.setPen(QPen(kInk, 1.2));
         p.setBrush(QColor(190, 140, 80));
         p.drawRoundedRect(QRectF(3.5, 4.5, 14, 17), 2, 2);
         p.setBrush(QColor(200, 200, 200));
         p.drawRect(QRectF(7, 2.5, 7, 4));
         sheet(p, 10, 9, 11, 13);
       }}},
      {"ToolBtnGen", {"system-run", [](QPainter& p) {
         QPolygonF play;
         play << QPointF(7, 4) << QPointF(20, 12) << QPointF(7, 20);
         p.setPen(QPen(kGreen.darker(130), 1.2));
         p.setBrush(kGreen);
         p.drawPolygon(play);
         p.setPen(QPen(Qt::white, 1.6));
         p.drawLine(QPointF(9, 12), QPointF(14, 12));
       }}},
      {"ToolBtnMsg", {"dialog-information", [](QPainter& p) {
         p.setPen(QPen(kInk, 1.2));
         p.setBrush(kPaper);
         p.drawRect(QRectF(3.5, 4.5, 17, 15));
         p.setBrush(kBlue);
         p.drawRect(QRectF(3.5, 4.5, 17, 3));
         lines(p, 6, 11, 11, 3);
       }}},
      {"ToolBtnHelp", {"help-contents", [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(kBlue);
         p.drawEllipse(QPointF(12, 12), 9, 9);
         QFont f;
         f.setBold(true);
         f.setPixelSize(14);
         p.setFont(f);
         p.setPen(Qt::white);
         p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
       }}},
  };
  return icons;
}

QIcon drawnIcon(const Draw& draw) {
  QIcon icon;
  for (int size : {24, 48}) {
    QPixmap pixmap(size, size);
    // Starts transparent, so only the drawn shapes show.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawings use 24-unit coordinates, so the scale is 1 for the 24 pixel pixmap and 2 for
    // the 48 pixel one.
    painter.scale(size / 24.0, size / 24.0);
    draw(painter);
    // Painting is ended before the pixmap is added to the icon, so the icon takes the finished
    // image.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QIcon toolIcon(const QString& buttonName) {
  const auto& icons = table();
  const auto it = icons.find(buttonName);
  // A name that is not in the table gives a null QIcon.
  if (it == icons.end()) return QIcon();
  const QString themeName = QString::fromLatin1(it->second.first);
  // Whenever QIcon::hasThemeIcon reports the theme name, the theme icon wins over the drawing, so
  // the buttons follow the desktop theme where one provides them.
  if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
  return drawnIcon(it->second.second);
}

}  // namespace orvex::app
