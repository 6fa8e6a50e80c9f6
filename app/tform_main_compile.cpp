// TFormMain: the compile command behind ToolBtnGen, MenuExec and TimerSim.
// The compiler turns the pages into a CompileResult; this file feeds it the
// editors' texts and shows what came back.
#include <QAction>
#include <QPlainTextEdit>
#include <QToolButton>

#include "base/file_names.h"
#include "app/tform_main.h"
#include "compiler/compiler.h"
#include "compiler/listing.h"
#include "device/tform_cmd.h"
#include "device/tform_mon.h"
#include "ui/tform_curve.h"
#include "ui/tform_sim.h"

namespace orvex::app {

namespace {

constexpr int kMonitorLineLimit = 500;  // the monitor's log is cleared beyond this at a compile

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TFormMain::BtnGenClick() {
  guarded([this] { runCompile(); });
}

void TFormMain::runCompile() {
  if (ConfirmStopRunning()) return;
  MemoErr->clear();
  if (windows.sim && windows.sim->isVisible()) windows.sim->close();
  if (windows.curve && windows.curve->isVisible()) windows.curve->close();
  if (windows.mon && windows.mon->messageLineCount() > kMonitorLineLimit) windows.mon->clearMessages();

  compiler::CompileInput input;
  input.mainSheet = {mainSheetCaption.toStdString(), MemoSrc->toPlainText().toStdString()};
  for (const PageSheet& page : pages) {
    input.pageSheets.push_back({page.caption.toStdString(), page.editor->toPlainText().toStdString()});
  }
  // Included files sit next to the project; before the first save, next to
  // the file last chosen in the open dialog.
  input.projectFolder = base::FolderPart(projectFile.empty() ? lastOpened : projectFile);
  if (windows.cmd) input.device = windows.cmd->info;

  auto result = std::make_shared<compiler::CompileResult>(compiler::compile(input));
  compiled = result;
  lastErrorCount = result->errorCount;

  for (const std::string& line : result->messages) MemoErr->appendPlainText(qs(line));
  // The first error, or after a clean compile the last line, stays in view.
  MemoErr->moveCursor(result->succeeded ? QTextCursor::End : QTextCursor::Start);
  setMessagePaneVisible(true);
  ToolBtnMsg->setToolTip(QStringLiteral("メッセージを閉じます"));
  if (windows.mon) {
    for (const std::string& line : result->trace) windows.mon->appendMessage(qs(line));
    if (result->showTokenView) windows.mon->selectTokenView();
  }
  for (const std::string& notice : result->notices) dialogs_.inform(qs(notice));

  if (windows.mon) listTables(windows.mon->tokenViewSelected());

  if (result->succeeded) {
    if (windows.sim) windows.sim->showCompiled(result);
    MenuCmdFile->setEnabled(true);
  }

  const int lines = MemoErr->document()->blockCount();
  for (int i = 0; i < lines; ++i) {
    if (jumpToErrorLine(i, true) != JumpResult::NoMatch) break;
  }
}

void TFormMain::listTables(bool tokens) {
  if (!windows.mon) return;
  if (!compiled) {
    windows.mon->setListing(QString());
    return;
  }
  QStringList listing;
  const std::vector<std::string> lines =
      tokens ? compiler::tokenListing(compiled->tokens) : compiler::symbolListing(compiled->symbols);
  for (const std::string& line : lines) listing << qs(line);
  windows.mon->setListing(listing.join('\n'));
}

}  // namespace orvex::app
