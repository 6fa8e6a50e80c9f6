/*
 * A toolbar with a label and a re-run button that follows the workspace's staleness signal. Each
 * change sets the text from explanation, shows the button only for a parameter or program change,
 * and hides the whole bar once the curves are current. A click on the button asks the workspace
 * for a re-run.
 */
#include "ui/stale_banner.h"

#include <QLabel>
#include <QToolButton>

#include "app/qt_tr.h"

namespace orvex::ui {

StaleBanner::StaleBanner(app::Workspace& workspace, QWidget* parent) : QToolBar(parent), space(workspace) {
  setObjectName("StaleBar");
  setMovable(false);
  LabelStale = new QLabel(this);
  LabelStale->setObjectName("LabelStale");
  LabelStale->setContentsMargins(6, 0, 12, 0);
  LabelStale->setStyleSheet(QStringLiteral("color: #9a4a00;"));
  addWidget(LabelStale);
  ToolBtnRerun = new QToolButton(this);
  ToolBtnRerun->setObjectName("ToolBtnRerun");
  ToolBtnRerun->setText(app::QTr("再計算"));
  ToolBtnRerun->setToolTip(app::QTr("今のプログラムとパラメータでシミュレーションをやり直します"));
  // The button is shown and hidden through the action that addWidget returns, because a widget
  // inside a toolbar follows the visibility of its action.
  rerunAction = addWidget(ToolBtnRerun);
  connect(ToolBtnRerun, &QToolButton::clicked, &space, &app::Workspace::requestRerun);
  connect(&space, &app::Workspace::resultsStaleChanged, this, &StaleBanner::showStaleness);
  // Hidden until the workspace first reports stale curves.
  setVisible(false);
}

QString StaleBanner::explanation(app::Staleness why) {
  switch (why) {
    case app::Staleness::current:
      return QString();
    case app::Staleness::parameterChanged:
      return app::QTr("パラメータが変更されました。曲線は変更前の値による結果です");
    case app::Staleness::programChanged:
      return app::QTr("プログラムが変更されました。曲線は以前のプログラムによる結果です");
    case app::Staleness::compileFailed:
      return app::QTr("コンパイルエラーがあります。曲線は以前のプログラムによる結果です");
  }
  // Reached only by a value outside the named cases.
  return QString();
}

void StaleBanner::showStaleness(app::Staleness why) {
  LabelStale->setText(explanation(why));
  // After a failed compile a re-run would only repeat the old program.
  rerunAction->setVisible(why == app::Staleness::parameterChanged || why == app::Staleness::programChanged);
  setVisible(why != app::Staleness::current);
}

}  // namespace orvex::ui
