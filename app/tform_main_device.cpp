// TFormMain: the actions on the unit as a whole. The information request,
// the ROM write (with its room check and the erase path), the stand-alone
// switch, the command file, and the test ROM write. The frames come from the
// workspace's unit session; the program to store comes from the simulator
// window, asked through the workspace.
#include <QAction>
#include <QDir>
#include <QTimer>

#include "app/qt_tr.h"
#include "app/tform_main.h"
#include "device/unit_session.h"

namespace orvex::app {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString qs(const char* text) { return QString::fromUtf8(text); }

}  // namespace

void TFormMain::MenuInfoClick() {
  guarded([this] {
    setMessagePaneVisible(true);
    MenuWrite->setEnabled(false);
    space.requestInfo(device::kInfoPurposeShow);
  });
}

void TFormMain::MenuStdAloneClick() {
  guarded([this] {
    setStdAloneCaption(space.unit().toggleStandAlone(stdAloneCaptionId));
  });
}

// The ROM write asks the unit how much flash is left first; the reply
// continues it in continueRomWrite.
void TFormMain::MenuWriteClick() {
  guarded([this] {
    if (space.unitBusy()) {
      if (dialogs_.ask(kQuestionCaption, QTr(device::kRomWhileRunningQuestion), Buttons::YesNo) == Answer::Yes) {
        space.requestUnitStop();
        dialogs_.inform(QTr(device::kRomAgainNotice));
      }
      return;
    }
    romWriteWaiting = true;
    space.requestInfo(device::kInfoPurposeRomWrite);
  });
}

void TFormMain::continueRomWrite() {
  romWriteWaiting = false;
  device::UnitSession& unit = space.unit();
  const std::optional<device::InfoReply>& reply = unit.lastReply();
  if (!reply) return;
  if (!device::romHasRoom(unit.cntCmd(), reply->flash)) {
    if (dialogs_.ask(kQuestionCaption, QTr(device::kEraseQuestion), Buttons::YesNo) != Answer::Yes) return;
    const std::vector<device::EraseStep> steps = device::eraseSteps(reply->info.oldFlashMap);
    eraseQueue.assign(steps.begin(), steps.end());
    nextEraseStep();
    return;
  }
  if (dialogs_.ask(kQuestionCaption, qs(device::romWriteQuestion(reply->flash.freeCmd)), Buttons::YesNo) != Answer::Yes) {
    return;
  }
  std::optional<device::DeviceRunRequest> request = space.deviceRunRequest();
  if (!request) return;  // the simulator window has said why
  if (const Status written = unit.writeRom(std::move(*request)); !written) {
    dialogs_.showError(qs(written.message()));
    return;
  }
  MenuWrite->setEnabled(false);
}

// The erase steps one after another, each after the wait the flash needs,
// from timers: the window stays alive meanwhile.
void TFormMain::nextEraseStep() {
  if (eraseQueue.empty()) {
    dialogs_.inform(QTr(device::kEraseDoneNotice));
    return;
  }
  const device::EraseStep step = eraseQueue.front();
  eraseQueue.pop_front();
  space.sendCommand(step.frame);
  QTimer::singleShot(step.waitMs, this, &TFormMain::nextEraseStep);
}

void TFormMain::infoReplyMissing(int purpose) {
  if (purpose != device::kInfoPurposeRomWrite || !romWriteWaiting) return;
  romWriteWaiting = false;
  dialogs_.inform(QTr("Orvex-1から機器情報の応答がありません。ROM化を中止しました"));
}

// The frames of a whole device run start go into "cmdFile.txt" in the
// current folder instead of to the unit.
void TFormMain::MenuCmdFileClick() {
  guarded([this] {
    std::optional<device::DeviceRunRequest> request = space.deviceRunRequest();
    if (!request) return;
    const Result<std::vector<std::string>> lines = space.unit().captureCommandFile(std::move(*request));
    if (!lines) {
      dialogs_.inform(qs(lines.status().message()));
      return;
    }
    const QString path = QDir::current().absoluteFilePath(qs(device::kCommandFileName));
    if (const Status written = device::writeCommandFile(path.toStdString(), *lines); !written) {
      dialogs_.showError(qs(written.message()));
      return;
    }
    dialogs_.inform(QTrF("指令ファイルを書き出しました：{0}", path));
  });
}

void TFormMain::BtnTestClick(const QString& addressDigits) {
  guarded([&] {
    const std::string digits = addressDigits.toStdString();
    if (dialogs_.ask(kQuestionCaption, qs(device::testRomWriteQuestion(digits)), Buttons::YesNo) != Answer::Yes) return;
    std::optional<device::DeviceRunRequest> request = space.deviceRunRequest();
    if (!request) return;
    if (const Status written = space.unit().writeRomTest(std::move(*request), digits); !written) {
      dialogs_.showError(qs(written.message()));
    }
  });
}

}  // namespace orvex::app
