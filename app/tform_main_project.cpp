// TFormMain: project and page operations, the save-changes question and
// the recent-files menu.
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/file_names.h"
#include "base/project_keys.h"
#include "base/project_model.h"
#include "base/scoped_flag.h"
#include "app/qt_tr.h"
#include "app/tform_main.h"
#include "app/window_placement.h"

namespace orvex::app {

namespace {

// Converts a standard string for Qt with QString::fromStdString; every path, status text and
// problem message coming from the base layer passes through here.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// Functions, not constants: the texts follow the language chosen at start.
QStringList openDialogFilters() {
  // Index 1 of this list is the text filter, which InportClick preselects; MenuOpenClick starts at
  // openDialogFilter, the index chosen last time.
  return {QTr("プロジェクト(*.wfp)"), QTr("テキスト(*.txt)"), QTr("すべてのファイル(*.*)")};
}
QStringList saveDialogFilters() {
  return {QTr("プロジェクトファイル(*.wfp)"), QTr("テキストファイル(*.txt)"), QTr("全てのファイル(*.*)")};
}
// Has no project entry, since it serves only pages, which are saved as text files.
QStringList saveFileDialogFilters() { return {QTr("テキストファイル(*.txt)"), QTr("全てのファイル(*.*)")}; }

// A tab shows "&" as an access key; a file name means the character.
QString tabText(const QString& caption) {
  // Doubles each ampersand, e.g. "a&b.txt" becomes "a&&b.txt", which the tab bar draws as a&b.txt
  // instead of underlining b.
  QString text = caption;
  return text.replace('&', QStringLiteral("&&"));
}

}  // namespace

// --- modified state -----------------------------------------------------------------

bool TFormMain::IsModified() const {
  // Returns at the first change found: the workspace flag, then the main history or editor flag,
  // then each page in tab order with the same two checks.
  if (space.modified()) return true;
  // Text changes count whether or not a project was ever opened: a new
  // project's text would otherwise be dropped without a question. An edit
  // not yet taken into the history still shows in the editor's flag.
  if (mainUndo->undo.changed() || MemoSrc->isModified()) return true;
  for (const PageSheet& page : pages) {
    if (page.history->undo.changed() || page.editor->isModified()) return true;
  }
  return false;
}

// Clears every flag IsModified reads, so IsModified returns false right after this; the star marks
// on the title and tabs are then redrawn to match.
void TFormMain::ClearModified() {
  space.setModified(false);
  MemoSrc->setModified(false);
  mainUndo->undo.clearChanged();
  for (PageSheet& page : pages) {
    page.editor->setModified(false);
    page.history->undo.clearChanged();
  }
  showModifiedMarks();
}

// Returns true when the caller must stop, because the user cancelled or SaveProject failed (it
// returns true and sets saveFailed). Returns false when nothing was modified, after a successful
// save, or after No, which clears the flags so the dropped changes are not asked about again.
bool TFormMain::AskSaveChanges(Buttons buttons) {
  // Reset first so a caller reading saveFailed after a false return never sees an earlier failure.
  saveFailed = false;
  if (!IsModified()) return false;
  switch (dialogs_.ask(kQuestionCaption, QTr("変更点を保存しますか?"), buttons)) {
    case Answer::Cancel:
      return true;
    case Answer::Yes:
      return SaveProject();
    case Answer::No:
      ClearModified();
      return false;
  }
  // Reached only for an answer outside the three cases, which lets the caller continue.
  return false;
}

// --- new, open, save -------------------------------------------------------------------

bool TFormMain::NewProject() {
  // A cancel or a failed save returns true and leaves the current project untouched.
  if (AskSaveChanges(Buttons::YesNoCancel)) return true;
  space.discardProgram();
  compiledParameters.reset();
  MemoSrc->clear();
  MemoErr->clear();
  space.projectLines().clear();
  CloseAllPages();
  // An empty projectFile sends the next SaveProject to SaveProjectAs.
  projectFile.clear();
  mainSourceUnreadable = false;
  setProjectSaveEnabled(false);
  space.projectLines() = base::NewProjectLines();
  setWindowTitle(designCaption + QTr("  新規プロジェクト"));
  setTabCaption(0, QStringLiteral("(Untitled)"));
  MemoSrc->setFont(fontDialogFont);
  // A new history wrapper for MemoSrc; assigning it destroys the previous project's wrapper and
  // its undo steps.
  mainUndo = std::make_unique<EditorWithHistory>(MemoSrc);
  mainUndo->undo.Reset();
  // Cleared after the text was emptied, so the new project starts unmodified.
  MemoSrc->setModified(false);
  lastSnapshotTick = -1;
  trackChanges = true;  // emptying the message pane switches tracking on, also when it was empty
  return false;
}

// Does not ask about unsaved changes; every caller here runs AskSaveChanges first. An empty name,
// or a project file that cannot be read, ends in NewProject. A running program is settled first,
// and if ConfirmStopRunning returns true nothing changes. The old program, messages and pages are
// dropped before the new lines are read. A missing source file leaves the project open but blocks
// saving under its name.
void TFormMain::OpenProject(const std::string& requested) {
  // Kept absolute from here on: the recent list, the settings and the
  // window title must mean the same file whatever folder a later start is in.
  const std::string name =
      requested.empty() ? requested : QFileInfo(qs(requested)).absoluteFilePath().toStdString();
  if (ConfirmStopRunning()) return;
  // Change tracking stays off while the old content is torn down and the new content is loaded.
  trackChanges = false;
  space.discardProgram();
  compiledParameters.reset();
  MemoErr->clear();
  setMessagePaneVisible(false);
  ToolBtnMsg->setToolTip(QTr("メッセージを開きます"));
  CloseAllPages();
  // Set before any file is read; MenuOpenFileClick starts its dialog in this folder.
  space.setProjectFolder(base::FolderPart(name));
  if (name.empty()) {
    NewProject();
    return;
  }
  // On failure the status goes to the log and the user is told. The name never reaches the recent
  // list, and a new project takes its place.
  Result<base::ProjectLines> lines = base::LoadProjectLines(name);
  if (!lines) {
    space.log(qs(lines.status().toString()));
    dialogs_.inform(QTrF("プロジェクトファイル {0} が見つかりません", qs(name)));
    NewProject();
    return;
  }
  space.projectLines() = std::move(*lines);
  // Added to the recent list only after the lines were read successfully.
  addRecent(name);
  projectFile = name;

  // The monitor shows the lines as read.
  space.clearLog();
  for (const std::string& line : space.projectLines()) space.log(qs(line));
  // The main window is placed from the project's top, left, height and width entries.
  placeFromProject(*this, space.projectLines(),
                   {base::projectkey::kTopMain, base::projectkey::kLeftMain, base::projectkey::kHeightMain,
                    base::projectkey::kWidthMain},
                   dialogs_);
  // The companion windows take their places.
  space.announceProjectOpened(geometry());

  // SourceNameOf derives the source file from the project name; SaveProjectAs uses the same
  // derivation to caption tab 0.
  const std::string sourcePath = base::SourceNameOf(name);
  Result<std::string> source = base::LoadSourceText(sourcePath);
  if (!source) {
    space.log(qs(source.status().toString()));
    dialogs_.inform(QTr("ソースファイルが見つかりません"));
    setStatusText(1, QTr("ソースファイルが見つかりません"));
    ToolBtnGen->setEnabled(false);
    // The editor still shows the previous text: a save must not write it
    // over the file that could not be read.
    mainSourceUnreadable = true;
    // With saving disabled and mainSourceUnreadable set, SaveProject goes to SaveProjectAs, so the
    // user has to choose a name before anything is written.
    setProjectSaveEnabled(false);
    applyResizeRules();
    return;
  }
  mainSourceUnreadable = false;
  setTabCaption(0, qs(base::FileNamePart(sourcePath)));
  ToolBtnGen->setEnabled(true);
  setProjectSaveEnabled(true);

  // Holds trackChanges off for the rest of this function, while the text is set, coloured and the
  // pages are opened.
  base::ScopedFlag quiet(trackChanges, false, true);
  MemoSrc->setSourceText(qs(*source));
  MemoSrc->setFont(fontDialogFont);
  // The main history restarts at the text just loaded.
  mainUndo->undo.Reset();
  lastSnapshotTick = -1;
  ColourComments(MemoSrc);

  // Each page named in the project lines opens as a tab through AddPageFile, which reports and
  // skips duplicates, rejected names and unreadable files.
  for (const std::string& page : base::TakePageNames(space.projectLines())) AddPageFile(qs(page));
  // Tab 0 is made current after the pages, because AddPageFile makes each new page current.
  Page->setCurrentIndex(0);
  // The caption follows the project just opened, also when the placement
  // left the window's size as it was.
  applyResizeRules();
}

// Returns true on failure or cancel and false on success, as AskSaveChanges expects. Without a
// file name, or when the main source could not be read at open, it goes to SaveProjectAs, which
// calls back here once a name is set. Otherwise it writes the window and companion layout into the
// project lines and saves the lines, the main text and all pages in one call.
bool TFormMain::SaveProject() {
  saveFailed = false;
  if (projectFile.empty() || mainSourceUnreadable) return SaveProjectAs();
  base::ProjectLines& lines = space.projectLines();
  // Stores an int as decimal text, e.g. a height of 600 becomes "600".
  auto put = [&](std::string_view key, int value) { base::SetLineValue(lines, key, std::to_string(value)); };
  put(base::projectkey::kHeightMain, height());
  put(base::projectkey::kWidthMain, width());
  put(base::projectkey::kLeftMain, geometry().x());
  put(base::projectkey::kTopMain, geometry().y());
  const CompanionLayout companions = space.collectLayout();
  put(base::projectkey::kTopSim, companions.sim.y());
  put(base::projectkey::kLeftSim, companions.sim.x());
  put(base::projectkey::kHeightSim, companions.sim.height());
  put(base::projectkey::kWidthSim, companions.sim.width());
  const SimPanelLayout& layout = companions.simPanels;
  put(base::projectkey::kWidthCon, layout.widthCon);
  put(base::projectkey::kPosSplit, layout.posSplit);
  put(base::projectkey::kPosSplitC, layout.posSplitC);
  put(base::projectkey::kPosVar, layout.posVar);
  // Stored as 1 or 0.
  put(base::projectkey::kViewTrack, layout.viewTrack ? 1 : 0);
  put(base::projectkey::kHeightCurve, companions.curve.height());
  put(base::projectkey::kWidthCurve, companions.curve.width());
  put(base::projectkey::kLeftCurve, companions.curve.x());
  put(base::projectkey::kTopCurve, companions.curve.y());
  // Period, thinning and record time are refreshed only while the simulation window is visible;
  // when it is hidden, the values already in the lines are kept.
  if (companions.simVisible) {
    base::SetLineValue(lines, base::projectkey::kDtMsec, companions.period.toStdString());
    base::SetLineValue(lines, base::projectkey::kThin, companions.thin.toStdString());
    base::SetLineValue(lines, base::projectkey::kRecTime, companions.rec.toStdString());
    base::SetLineValue(lines, base::projectkey::kViewSim, "1");
  } else {
    base::SetLineValue(lines, base::projectkey::kViewSim, "0");
  }
  // A parameter the program no longer reads (a typo since corrected) is not
  // carried in the project forever. Without a successful compile nothing is
  // known about the program, and every line stays.
  if (compiledParameters) base::RemoveParameterLinesExcept(lines, *compiledParameters);
  // The extension is normalised before writing, so both the saved file and the recent entry use
  // the .wfp name.
  projectFile = base::EnsureExtension(projectFile, "wfp");

  // The main text is saved under mainSheetCaption, which OpenProject and SaveProjectAs set from
  // the source file name.
  const base::PageText mainSheet{mainSheetCaption.toStdString(), MemoSrc->toPlainText().toStdString()};
  std::vector<base::PageText> pageTexts;
  for (const PageSheet& page : pages) pageTexts.push_back({page.caption.toStdString(), page.editor->toPlainText().toStdString()});
  // On failure nothing below runs: histories and flags stay as they were, so the project still
  // counts as modified, and saveFailed reports the failure.
  if (Status status = base::SaveProjectFiles(projectFile, lines, mainSheet, pageTexts); !status) {
    saveFailed = true;
    dialogs_.showError(qs(status.message()));
    return true;
  }
  space.setModified(false);

  // Every history restarts at the saved text.
  mainUndo->undo.Reset();
  for (PageSheet& page : pages) page.history->undo.Reset();
  lastSnapshotTick = -1;
  setProjectSaveEnabled(true);
  addRecent(projectFile);
  showModifiedMarks();
  return false;
}

// Asks for a name and refuses one whose source file name equals an open page's caption, then saves
// through SaveProject. Returns true when cancelled, refused or when the save fails. The title and
// the project folder are updated only after a successful save.
bool TFormMain::SaveProjectAs() {
  FileDialogSetup setup;
  setup.title = QTr("プロジェクトに名前をつけて保存");
  setup.folder = qs(base::FolderPart(projectFile));
  setup.fileName = qs(base::FileNamePart(projectFile));
  setup.filters = saveDialogFilters();
  setup.confirmOverwrite = true;
  const std::optional<FileChoice> choice = dialogs_.saveFile(setup);
  if (!choice) return true;
  const std::string chosen = base::EnsureExtension(choice->path.toStdString(), "wfp");
  // The tab caption is the file name part of the source file that belongs to the chosen project.
  const QString caption = qs(base::FileNamePart(base::SourceNameOf(chosen)));
  for (const PageSheet& page : pages) {
    // The main source and a page would be written to the same file.
    if (page.caption == caption) {
      dialogs_.inform(QTr("既に同じ名前のファイルが表示されています"));
      return true;
    }
  }
  projectFile = chosen;
  // Without clearing this, SaveProject would send the call straight back to SaveProjectAs and ask
  // for a name again.
  mainSourceUnreadable = false;
  setTabCaption(0, caption);
  if (SaveProject()) return true;
  setWindowTitle(designCaption + QStringLiteral("  ") + qs(projectFile));
  space.setProjectFolder(base::FolderPart(projectFile));
  return false;
}

// Keeps the Save menu, the Save button, the workspace and the Ctrl+S fallback in step; it is
// called with false whenever there is no usable file name.
void TFormMain::setProjectSaveEnabled(bool enabled) {
  MenuSave->setEnabled(enabled);
  ToolBtnSave->setEnabled(enabled);
  // While the project has no file, Ctrl+S asks for a name as Save As does,
  // instead of falling silent with the disabled menu item.
  SaveKeyUnnamed->setEnabled(!enabled);
  space.setSaveEnabled(enabled);
}

void TFormMain::MenuNewClick() {
  guarded([this] { NewProject(); });
}

void TFormMain::MenuOpenClick() {
  guarded([this] {
    // Unsaved changes are settled before the file dialog opens; a cancel leaves everything as it
    // is.
    if (AskSaveChanges(Buttons::YesNoCancel)) return;
    FileDialogSetup setup;
    setup.title = QTr("プロジェクトファイルを開く");
    setup.folder = qs(base::FolderPart(lastOpened));
    setup.fileName = qs(base::FileNamePart(lastOpened));
    setup.filters = openDialogFilters();
    setup.filterIndex = openDialogFilter;
    setup.defaultSuffix = QStringLiteral("txt");
    const std::optional<FileChoice> choice = dialogs_.openFile(setup);
    if (!choice) return;
    // The chosen filter is remembered for the next dialog even when the file is then rejected.
    openDialogFilter = choice->filterIndex;
    // Only paths containing .wfp are opened as projects; any other path gets a message and nothing
    // changes.
    if (!choice->path.contains(QStringLiteral(".wfp"))) {
      dialogs_.inform(QTr("プロジェクトファイルの拡張子は\" .wfp \"です"));
      return;
    }
    lastOpened = choice->path.toStdString();
    OpenProject(lastOpened);
  });
}

void TFormMain::MenuSaveClick() {
  guarded([this] { SaveProject(); });
}

void TFormMain::MenuSaveAsClick() {
  guarded([this] { SaveProjectAs(); });
}

// Replaces the whole text of the active editor, main sheet or page, with the chosen file's text in
// one cursor edit. For the main sheet only, the history then restarts at the imported text. A
// failed read shows the error and leaves the editor as it was.
void TFormMain::InportClick() {
  guarded([this] {
    FileDialogSetup setup;
    setup.title = QTr("ソースコードをインポートする");
    setup.folder = qs(base::FolderPart(lastOpened));
    setup.filters = openDialogFilters();
    setup.filterIndex = 1;
    setup.defaultSuffix = QStringLiteral("txt");
    // Set before the dialog, so even a cancelled import leaves the text filter as the next
    // default.
    openDialogFilter = 1;
    const std::optional<FileChoice> choice = dialogs_.openFile(setup);
    if (!choice) return;
    openDialogFilter = choice->filterIndex;
    lastOpened = choice->path.toStdString();
    Result<std::string> text = base::LoadSourceText(lastOpened);
    if (!text) {
      dialogs_.showError(qs(text.status().message()));
      return;
    }
    SourceEditor* editor = ActiveEditor();
    // Selecting the whole document and inserting with an empty character format drops the old
    // colouring; ColourComments recolours below.
    QTextCursor cursor(editor->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(qs(*text), QTextCharFormat());
    editor->moveCursor(QTextCursor::Start);
    if (editor == MemoSrc) {
      mainUndo->undo.Snapshot();
      mainUndo->undo.Reset();
      lastSnapshotTick = -1;
    }
    // Tracking is held off only for the colouring.
    base::ScopedFlag quiet(trackChanges, false);
    ColourComments(editor);
  });
}

// --- pages ---------------------------------------------------------------------------

int TFormMain::activePageIndex() const { return Page->currentIndex() - 1; }

// Tab 0 is the main sheet, so activePageIndex is -1 there and page i sits on tab i+1; any index
// outside pages falls back to MemoSrc.
SourceEditor* TFormMain::ActiveEditor() const {
  const int index = activePageIndex();
  return index >= 0 && index < static_cast<int>(pages.size()) ? pages[index].editor : MemoSrc;
}

// Uses the same tab-to-page mapping as ActiveEditor, falling back to the main history.
base::UndoBuffer& TFormMain::ActiveUndoBuffer() {
  const int index = activePageIndex();
  return index >= 0 && index < static_cast<int>(pages.size()) ? pages[index].history->undo : mainUndo->undo;
}

QStringList TFormMain::pageCaptions() const {
  QStringList captions;
  for (const PageSheet& page : pages) captions << page.caption;
  return captions;
}

// Returns nullptr for any index outside pages, including -1 for the main sheet.
SourceEditor* TFormMain::pageEditor(int index) const {
  return index >= 0 && index < static_cast<int>(pages.size()) ? pages[index].editor : nullptr;
}

// Tab 0 keeps its caption in mainSheetCaption and tab n in pages[n-1]; tab must be 0 or a page
// tab, because pages is indexed without a check.
void TFormMain::setTabCaption(int tab, const QString& caption) {
  if (tab == 0) {
    mainSheetCaption = caption;
  } else {
    pages[tab - 1].caption = caption;
  }
  // The raw caption is kept for file names and comparisons. Only the tab text gets doubled
  // ampersands, and showModifiedMarks then adds a star where needed.
  Page->setTabText(tab, tabText(caption));
  showModifiedMarks();
}

void TFormMain::showModifiedMarks() {
  // Does nothing while there is no main history, since IsModified and the tab-0 mark both use it.
  if (!mainUndo) return;
  auto mark = [](bool modified, const QString& text) { return modified ? QStringLiteral("*") + text : text; };
  // Strips an existing leading star so repeated calls never stack marks, e.g. "*title" stays
  // "*title" and never becomes "**title".
  auto unmarked = [](QString text) { return text.startsWith('*') ? text.mid(1) : text; };
  setWindowTitle(mark(IsModified(), unmarked(windowTitle())));
  Page->setTabText(0, mark(mainUndo->undo.changed() || MemoSrc->isModified(), tabText(mainSheetCaption)));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageSheet& page = pages[i];
    Page->setTabText(static_cast<int>(i) + 1,
                     mark(page.history->undo.changed() || page.editor->isModified(), tabText(page.caption)));
  }
}

// Compares raw captions, main sheet included, exactly and case-sensitively, so "Untitled" and
// "untitled" differ.
bool TFormMain::FindPageByCaption(const QString& caption) const {
  if (mainSheetCaption == caption) return true;
  for (const PageSheet& page : pages) {
    if (page.caption == caption) return true;
  }
  return false;
}

void TFormMain::applyEditorFont(SourceEditor* editor) {
  editor->setFont(fontDialogFont);
  editor->applyTabStop();
}

// Appends the page to pages and its sheet as the last tab, which keeps pages[i] on tab i+1.
// pageSerial only grows, so object names stay unique after pages close. The caller fills in the
// text.
void TFormMain::CreatePage(const QString& caption) {
  ++pageSerial;
  auto* sheet = new QWidget(Page);
  sheet->setObjectName(QStringLiteral("PageSheet%1").arg(pageSerial));
  auto* editor = new SourceEditor(sheet);
  editor->setObjectName(QStringLiteral("PageEditor%1").arg(pageSerial));
  editor->setFont(fontDialogFont);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor);
  wireEditor(editor);
  PageSheet page;
  page.sheet = sheet;
  page.editor = editor;
  page.history = std::make_unique<EditorWithHistory>(editor);
  page.caption = caption;
  pages.push_back(std::move(page));
  Page->addTab(sheet, tabText(caption));
}

// Rejects a caption already shown, a name pageNameProblem objects to, or a file that cannot be
// read. Each case shows a message and adds no tab.
void TFormMain::AddPageFile(const QString& fileName) {
  if (FindPageByCaption(fileName)) {
    dialogs_.inform(QTr("既に同じ名前のファイルが表示されています"));
    return;
  }
  std::vector<std::string> open;
  for (const PageSheet& page : pages) open.push_back(page.caption.toStdString());
  if (const auto problem = base::pageNameProblem(projectFile, open, fileName.toStdString())) {
    dialogs_.inform(fileName + QStringLiteral(": ") + qs(*problem));
    return;
  }
  // Read from the project file's folder, the same path a plain MenuSaveFileClick writes to.
  Result<std::string> text = base::LoadSourceText(base::FolderPart(projectFile) + fileName.toStdString());
  if (!text) {
    space.log(qs(text.status().toString()));
    dialogs_.inform(QTrF("{0} を読めません", fileName));
    return;
  }
  CreatePage(fileName);
  PageSheet& page = pages.back();
  base::ScopedFlag quiet(trackChanges, false, true);
  page.editor->setSourceText(qs(*text));
  applyEditorFont(page.editor);
  Page->setCurrentWidget(page.sheet);
  ColourComments(page.editor);
  // Loaded text starts unmodified, so the new tab has no star.
  page.editor->setModified(false);
  page.history->undo.Reset();
  lastSnapshotTick = -1;
}

// Removes pages from the back, so the remaining pages and tabs stay aligned. Each history, built
// on the sheet's editor, is released before the sheet and its editor are deleted.
void TFormMain::CloseAllPages() {
  while (!pages.empty()) {
    PageSheet page = std::move(pages.back());
    pages.pop_back();
    page.history.reset();
    Page->removeTab(Page->indexOf(page.sheet));
    delete page.sheet;
  }
}

void TFormMain::MenuNewFileClick() {
  guarded([this] {
    // At most one page captioned untitled may exist at a time.
    if (FindPageByCaption(QStringLiteral("untitled"))) {
      dialogs_.inform(QTr("既に新規ページがあります"));
      return;
    }
    CreatePage(QStringLiteral("untitled"));
    pages.back().history->undo.Reset();
    // The new page is where the user goes next.
    Page->setCurrentWidget(pages.back().sheet);
    pages.back().editor->setFocus();
  });
}

void TFormMain::MenuOpenFileClick() {
  guarded([this] {
    FileDialogSetup setup;
    setup.title = QTr("ファイルを開く");
    setup.folder = qs(space.projectFolder());
    const std::optional<FileChoice> choice = dialogs_.openFile(setup);
    if (!choice) return;
    // Only the file name part is kept: AddPageFile reads it from the project file's folder,
    // whichever folder was browsed.
    AddPageFile(qs(base::FileNamePart(choice->path.toStdString())));
  });
}

void TFormMain::MenuCloseFileClick() {
  guarded([this] {
    const int index = activePageIndex();
    // Index -1 is the main sheet, which cannot be closed.
    if (index < 0) {
      dialogs_.inform(QTr("メインシートを閉じることはできません"));
      return;
    }
    PageSheet page = std::move(pages[index]);
    pages.erase(pages.begin() + index);
    page.history.reset();
    // pages[index] lives on tab index+1, so both are removed at the same position.
    Page->removeTab(index + 1);
    delete page.sheet;
  });
}

void TFormMain::MenuSaveFileClick() {
  guarded([this] {
    const int index = activePageIndex();
    if (index < 0) {
      dialogs_.inform(QTr("メインシートはプロジェクトとして保存してください"));
      return;
    }
    PageSheet& page = pages[index];
    // One slot serves Save, Save As and the pop-up Save As, told apart by the sender's object
    // name; an untitled page always asks for a name.
    const QString senderName = sender() ? sender()->objectName() : QString();
    const bool askName = page.caption.contains(QStringLiteral("untitled")) || senderName == "MenuSaveFileAs" ||
                         senderName == "MenuPopSaveAs";
    const std::string text = page.editor->toPlainText().toStdString();
    if (!askName) {
      // A plain save overwrites the caption's file in the project folder.
      const std::string path = base::FolderPart(projectFile) + page.caption.toStdString();
      if (!base::SaveSourceText(path, text)) dialogs_.inform(QTrF("{0} に保存できません", qs(path)));
      return;
    }
    FileDialogSetup setup;
    setup.title = QTr("ファイルに名前をつけて保存");
    setup.folder = qs(base::FolderPart(projectFile));
    setup.fileName = page.caption;
    setup.filters = saveFileDialogFilters();
    setup.confirmOverwrite = true;
    const std::optional<FileChoice> choice = dialogs_.saveFile(setup);
    if (!choice) return;
    const std::string name = base::EnsureExtension(choice->path.toStdString(), "txt");
    const QString caption = qs(base::FileNamePart(name));
    // Keeping the page's own name is allowed, e.g. saving a.txt as a.txt again; only a name held
    // by another tab is refused.
    if (caption != page.caption && FindPageByCaption(caption)) {
      // Two tabs of one name would be saved into one file.
      dialogs_.inform(QTr("既に同じ名前のファイルが表示されています"));
      return;
    }
    if (!base::SaveSourceText(name, text)) {
      dialogs_.inform(QTrF("{0} に名前を変えて保存できません", qs(name)));
      return;
    }
    // The tab takes the new name only after the file was written.
    setTabCaption(index + 1, caption);
  });
}

void TFormMain::PopupMenuPopup(const QPoint& position) {
  const int tab = Page->tabBar()->tabAt(position);
  if (tab <= 0) return;  // the main sheet has no pop-up menu
  // The clicked tab becomes current first, so the menu's moves act on it. With three pages, a
  // click on tab 3 (index 2) enables only Move left.
  Page->setCurrentIndex(tab);
  const int index = tab - 1;
  MenuToRight->setEnabled(index + 1 < static_cast<int>(pages.size()));
  MenuToLeft->setEnabled(index > 0);
  PopupMenu->popup(Page->tabBar()->mapToGlobal(position));
}

void TFormMain::MenuToRightClick() {
  guarded([this] { MovePage(activePageIndex(), activePageIndex() + 1); });
}

void TFormMain::MenuToLeftClick() {
  guarded([this] { MovePage(activePageIndex(), activePageIndex() - 1); });
}

// Swaps the contents of two pages, not their widgets: captions, texts, editor flags and histories
// change places, and the destination tab becomes current. Out-of-range or equal indexes do
// nothing, and the menu handlers only pass neighbours.
void TFormMain::MovePage(int from, int to) {
  const int count = static_cast<int>(pages.size());
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  PageSheet& a = pages[from];
  PageSheet& b = pages[to];
  {
    base::ScopedFlag quiet(trackChanges, false);
    // Kept because the first setTabCaption overwrites a's caption.
    const QString captionA = a.caption;
    setTabCaption(from + 1, b.caption);
    setTabCaption(to + 1, captionA);
    const QString textA = a.editor->toPlainText();
    // Both flags are read before either text changes hands.
    const bool modifiedA = a.editor->isModified();
    const bool modifiedB = b.editor->isModified();
    a.editor->setSourceText(b.editor->toPlainText());
    b.editor->setSourceText(textA);
    a.editor->setModified(modifiedB);
    b.editor->setModified(modifiedA);
    // Each history goes with its text, so an undo never brings one page's
    // older text into the other.
    a.history->undo.swapHistory(b.history->undo);
    ColourComments(a.editor);
    ColourComments(b.editor);
  }
  Page->setCurrentIndex(to + 1);
}

void TFormMain::PageChange(int index) {
  // Tab 0 and indexes past the last page do nothing; tab index maps to pages[index-1].
  if (index <= 0 || index - 1 >= static_cast<int>(pages.size())) return;
  SourceEditor* editor = pages[index - 1].editor;
  editor->applyTabStop();
  base::ScopedFlag quiet(trackChanges, false, true);
  applyResizeRules();
  ColourComments(editor);
}

// --- recent files ----------------------------------------------------------------------

void TFormMain::addRecent(const std::string& path) {
  // Without a recent list nothing is recorded and the menu stays as it is.
  if (!recent) return;
  recent->Add(path);
  rebuildRecentMenu();
}

// Removes every action a previous rebuild added, then inserts one action per entry and a separator
// before MenuQuit. recentItems holds exactly those actions, separator included, so the next
// rebuild removes them all. An empty list leaves no separator.
void TFormMain::rebuildRecentMenu() {
  for (QAction* item : recentItems) {
    MenuFile->removeAction(item);
    // deleteLater rather than delete: this can run inside an entry's own triggered slot
    // (RecentEntryClick, OpenProject, addRecent), and that action must outlive the slot.
    item->deleteLater();
  }
  recentItems.clear();
  if (!recent) return;
  recent->trimToCapacity();
  const std::vector<std::string>& entries = recent->entries();
  if (entries.empty()) return;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    auto* item = new QAction(qs(base::recentEntryCaption(static_cast<int>(j), entries[j])), this);
    // Object names count from 1, e.g. the first entry is RecentEntry1.
    item->setObjectName(QStringLiteral("RecentEntry%1").arg(j + 1));
    connect(item, &QAction::triggered, this, &TFormMain::RecentEntryClick);
    MenuFile->insertAction(MenuQuit, item);
    recentItems.push_back(item);
  }
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  separator->setObjectName("RecentSeparator");
  MenuFile->insertAction(MenuQuit, separator);
  recentItems.push_back(separator);
}

// Brings the window forward, then opens path like a recent entry. A running program and unsaved
// changes are settled first, and a refusal of either leaves the current project open.
void TFormMain::OpenHandedProject(const QString& path) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  guarded([&] {
    if (ConfirmStopRunning()) return;
    if (AskSaveChanges(Buttons::YesNoCancel)) return;
    OpenProject(path.toStdString());
  });
}

void TFormMain::RecentEntryClick() {
  guarded([this] {
    auto* item = qobject_cast<QAction*>(sender());
    if (!item || !recent) return;
    const QList<QAction*> items = MenuFile->actions();
    // The entry is picked by position, counted from the action after N1 in the File menu, e.g. the
    // action right after N1 gives 0, the first entry.
    const auto index = items.indexOf(item) - items.indexOf(N1) - 1;
    // A position outside the recent list does nothing.
    if (index < 0 || index >= static_cast<qsizetype>(recent->entries().size())) return;
    const std::string path = recent->entries()[static_cast<std::size_t>(index)];
    // A project that is gone leaves the open one as it is.
    if (!QFileInfo::exists(qs(path))) {
      dialogs_.inform(QTrF("プロジェクトファイル {0} が見つかりません", qs(path)));
      return;
    }
    if (AskSaveChanges(Buttons::YesNoCancel)) return;
    OpenProject(path);
  });
}

}  // namespace orvex::app
