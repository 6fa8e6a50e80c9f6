/*
 * Hidden window that opens the unit when the workspace asks and then polls the unit session for
 * the information reply. The settings revision from settingsApplied is handed to the session
 * before each open. Timer starts either after an open that leaves a reply awaited or on
 * infoRequested, and each tick turns the session's poll into status text, menu states, questions
 * to the user and the infoReplied or infoReplyMissing signal.
 */
#include "device/tform_cmd.h"

#include <QStringList>
#include <QTimer>

#include "app/qt_tr.h"

namespace orvex::device {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TFormCmd::TFormCmd(app::Workspace& workspace, QWidget* parent) : QWidget(parent), space(workspace) {
  setObjectName("FormCmd");
  setWindowTitle(QStringLiteral("FormCmd"));
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(kInfoTimerMs);
  connect(Timer, &QTimer::timeout, this, &TFormCmd::TimerTimer);
  connect(&space, &app::Workspace::unitOpening, this, &TFormCmd::openUnit);
  connect(&space, &app::Workspace::infoRequested, Timer, qOverload<>(&QTimer::start));
  connect(&space, &app::Workspace::settingsApplied, this, [this](const app::AppSettings& values) { sNum = values.sNum; });
}

void TFormCmd::openUnit() {
  UnitSession& unit = space.unit();
  // Must come before openUnit, because the session opens with this revision.
  unit.setSettingsRevision(sNum);
  const OpenOutcome opened = unit.openUnit();
  if (!opened.unitPresent && space.askWhenNoUnit()) {
    const app::Answer answer =
        space.dialogs().ask(QString::fromUtf8(kQuestionCaption), app::QTr(kNoUnitQuestion), app::Buttons::YesNo);
    // Answering No ends the program and skips the status and menu updates below.
    if (answer != app::Answer::Yes) {
      space.requestQuit();
      return;
    }
  }
  if (!opened.problem.empty() && space.askWhenNoUnit()) space.log(qs(opened.problem));
  space.showStatus(app::StatusWindow::main, 1, qs(opened.statusText));
  space.setDeviceMenus({opened.infoMenuEnabled, false, false, QString()});
  if (unit.infoWaiting()) Timer->start();
}

void TFormCmd::TimerTimer() {
  UnitSession& unit = space.unit();
  const InfoPoll poll = unit.pollInfo();
  // The timer is stopped before the state is handled, so a give-up or failure stops polling
  // whenever the poll says so.
  if (!poll.timerActive()) Timer->stop();
  switch (poll.state) {
    case InfoPoll::State::waiting:
      return;
    case InfoPoll::State::gaveUp:  // no reply within five ticks: the wait ends
      emit space.infoReplyMissing(unit.lastInfoPurpose());
      return;
    case InfoPoll::State::failed:
      space.log(qs(poll.problem.message()));
      return;
    case InfoPoll::State::taken:
      break;
  }
  const InfoOutcome& outcome = *poll.outcome;
  space.showStatus(app::StatusWindow::main, 1, qs(outcome.statusText));
  space.setDeviceMenus({true, true, std::nullopt, qs(outcome.stdAloneCaption)});
  if (outcome.askStopRunningUnit) {
    const app::Answer answer = space.dialogs().ask(QString::fromUtf8(kQuestionCaption),
                                                   app::QTr(kAlreadyRunningQuestion), app::Buttons::YesNo);
    // Declining ends the program before infoReplied is emitted, so listeners only hear of a reply
    // the user has let go on.
    if (answer != app::Answer::Yes) {
      space.requestQuit();
      return;
    }
    unit.answerStopRunningUnit(true);
  }
  if (outcome.purpose == kInfoPurposeShow && !outcome.summary.empty()) {
    QStringList lines;
    for (const std::string& line : outcome.summary) lines << qs(line);
    space.showMessages(lines);
  }
  emit space.infoReplied(outcome.purpose);
}

}  // namespace orvex::device
