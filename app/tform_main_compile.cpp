// TFormMain: the compile command behind ToolBtnGen, MenuExec and TimerSim.
// The compiler turns the pages into a CompileResult; this file feeds it the
// editors' texts and shows what came back.
#include <QAction>
#include <QPlainTextEdit>
#include <QToolButton>

#include "base/file_names.h"
#include "base/project_keys.h"
#include "app/qt_tr.h"
#include "app/tform_main.h"
#include "compiler/compiler.h"

namespace orvex::app {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The program's parameters: the names read but never assigned.
std::vector<std::string> parameterNames(const compiler::CompileResult& result) {
  std::vector<std::string> names;
  for (const compiler::Symbol& symbol : result.symbols) {
    if (symbol.kind == compiler::SymbolKind::Const) names.push_back(symbol.name);
  }
  return names;
}

}  // namespace

void TFormMain::BtnGenClick() {
  guarded([this] { runCompile(); });
}

void TFormMain::runCompile() {
  if (ConfirmStopRunning()) return;
  MemoErr->clear();

  compiler::CompileInput input;
  input.mainSheet = {mainSheetCaption.toStdString(), MemoSrc->toPlainText().toStdString()};
  for (const PageSheet& page : pages) {
    input.pageSheets.push_back({page.caption.toStdString(), page.editor->toPlainText().toStdString()});
  }
  // Included files sit next to the project; before the first save, next to
  // the file last chosen in the open dialog.
  input.projectFolder = base::FolderPart(projectFile.empty() ? lastOpened : projectFile);
  input.device = space.deviceInfo();
  input.knownParameters = base::ParameterNames(space.projectLines());

  auto result = std::make_shared<compiler::CompileResult>(compiler::compile(input));
  lastErrorCount = result->errorCount;

  for (const std::string& line : result->messages) MemoErr->appendPlainText(qs(line));
  // Only the report's lines lead to a source line; the hints below them do not.
  const int reportLines = MemoErr->document()->blockCount();
  if (result->succeeded) {
    for (const std::string& line : result->noticeLines) MemoErr->appendPlainText(qs(line));
    compiledParameters = parameterNames(*result);
  }
  // The first error, or after a clean compile the last line, stays in view.
  MemoErr->moveCursor(result->succeeded ? QTextCursor::End : QTextCursor::Start);
  setMessagePaneVisible(true);
  ToolBtnMsg->setToolTip(QTr("メッセージを閉じます"));
  // The monitor takes the trace and the listing from here.
  space.publishCompile(result);
  for (const std::string& notice : result->notices) dialogs_.inform(qs(notice));

  // The simulator and curve windows stay: the curves are marked as made by
  // the program before, until a run of the new one replaces them.
  space.markResultsStale(result->succeeded ? Staleness::programChanged : Staleness::compileFailed);
  if (result->succeeded) {
    space.presentProgram();
    MenuCmdFile->setEnabled(true);
  } else {
    space.setProgramActionsEnabled(false);  // nothing new to write to the unit
  }

  for (int i = 0; i < reportLines; ++i) {
    if (jumpToErrorLine(i, true) != JumpResult::NoMatch) break;
  }
}

}  // namespace orvex::app
