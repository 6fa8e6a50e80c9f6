/*
 * Builds the about dialog as a fixed-size column of bold, centred labels, with a raised panel
 * around the name label, and closes it when it is clicked. A click that reaches the dialog itself
 * accepts it. An event filter on the home label turns a press there into the homeRequested signal
 * and consumes it, so that click leaves the dialog open. showCentred places the window on the
 * primary screen and then runs it modally.
 */
#include "app/tform_ver.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "app/qt_tr.h"
#include "app/site.h"

namespace orvex::app {

namespace {

// Every label gets a bold font of the given pixel size in the given family and its text colour
// through the palette's WindowText role; the colour is black unless one is passed.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QString& family, int pixels,
                  const QColor& colour = Qt::black) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
  return label;
}

}  // namespace

TFormVer::TFormVer(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("FormVer");
  setWindowTitle(QTr(" バージョン"));
  setFont(QFont(QStringLiteral("Arial")));
  setToolTip(QTr("クリックすると閉じます"));
  setFixedSize(346, 291);
  buildUi();
}


void TFormVer::buildUi() {
  LabelTitle = makeLabel(this, "LabelTitle", QTr("信号処理システム開発ツール"), QStringLiteral("ＭＳ Ｐ明朝"), 19);

  PanelName = new QFrame(this);
  PanelName->setObjectName("PanelName");
  PanelName->setFrameStyle(QFrame::Panel | QFrame::Raised);
  PanelName->setLineWidth(5);
  PanelName->setToolTip(QTr("クリックすると閉じます"));
  LabelName = makeLabel(PanelName, "LabelName", QStringLiteral("OrvexS"), QStringLiteral("Arial Black"), 32, Qt::blue);
  auto* panelLayout = new QVBoxLayout(PanelName);
  panelLayout->setContentsMargins(8, 6, 8, 6);
  panelLayout->addWidget(LabelName);

  LabelVersion = makeLabel(this, "LabelVersion", QStringLiteral("1.81"), QStringLiteral("Arial"), 35);
  LabelDate = makeLabel(this, "LabelDate", QTr("2015年8月"), QStringLiteral("ＭＳ Ｐ明朝"), 16);
  LabelCompany = makeLabel(this, "LabelCompany", QTr(kMakerCompany), QStringLiteral("ＭＳ 明朝"), 16);
  LabelHome = makeLabel(this, "LabelHome", kSiteRoot, QStringLiteral("Arial"), 19, Qt::blue);
  LabelHome->setToolTip(QTr("ホームページを開きます"));
  LabelHome->setCursor(Qt::PointingHandCursor);
  LabelHome->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(LabelTitle);
  layout->addWidget(PanelName);
  layout->addWidget(LabelVersion);
  layout->addWidget(LabelDate);
  layout->addWidget(LabelCompany);
  layout->addWidget(LabelHome);
}

void TFormVer::showCentred() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->geometry();
    // Centres on the whole screen geometry, e.g. a 1920x1080 screen at the origin and the 346x291
    // window give (787, 394).
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  exec();
}

void TFormVer::mousePressEvent(QMouseEvent* event) {
  // Labels and the panel pass their clicks up to here.
  event->accept();
  accept();
}

bool TFormVer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LabelHome && event->type() == QEvent::MouseButtonPress) {
    emit homeRequested();
    // Returning true stops the press here, so it never reaches mousePressEvent and the dialog
    // stays open.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace orvex::app
