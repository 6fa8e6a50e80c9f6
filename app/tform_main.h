// TFormMain, the main window: the tabbed source editor (MemoSrc and the
// additional pages), the message pane MemoErr, menus, toolbar and status bar.
// It runs the project operations, the editor services and the compile
// command; the project's lines and the last compile live in the workspace.
//
// The class is split over several files: tform_main.cpp builds and wires the
// window and runs its life cycle (first show, resize, close, timers, help);
// tform_main_project.cpp holds the project and page operations and the
// recent-files menu; tform_main_editor.cpp the editor services;
// tform_main_compile.cpp the compile command.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "base/edit_rules.h"
#include "base/recent_files.h"
#include "app/settings.h"
#include "app/source_editor.h"
#include "app/workspace.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSettings;
class QShortcut;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace orvex::compiler {
struct CompileResult;
}

namespace orvex::app {

class FindReplaceDialog;

class TFormMain : public QMainWindow, public ProjectHost {
  Q_OBJECT
 public:
  explicit TFormMain(Workspace& workspace, QWidget* parent = nullptr);
  ~TFormMain() override;

  // A project named on the command line replaces "CodeFile" at start-up.
  void setStartupProject(const QString& path) { startupProject = path; }
  // --- offered to the other windows ---------------------------------------
  SourceEditor* ActiveEditor() const;
  base::UndoBuffer& ActiveUndoBuffer();
  bool ConfirmStopRunning();             // true = abort
  bool AskSaveChanges(Buttons buttons);  // true = abort
  bool IsModified() const;
  void ClearModified();
  bool NewProject();                     // true = the user cancelled
  void OpenProject(const std::string& name);
  // Another start handed us a project: to the front, then the save question
  // and the open, as the recent-files menu does it.
  void OpenHandedProject(const QString& path);
  // Both return true when the project was not saved: the name dialog was
  // cancelled, or a file could not be written (already reported). The
  // caller's action (new, open, quit) then stops.
  bool SaveProject() override;
  bool SaveProjectAs() override;
  bool JumpToError(int lineIndex);       // true = jumped
  void ToolBtnMsgClick();
  void MenuHomeClick();
  void BtnGenClick();

  void setStatusText(int panel, const QString& text);
  QString statusText(int panel) const;
  void appendMessageLine(const QString& line);  // one line into MemoErr
  void setMessagePaneVisible(bool visible);
  bool messagePaneVisible() const;
  // Device menus (MenuInfo, MenuStdAlone, MenuWrite) follow the unit.
  void setDeviceMenus(const DeviceMenus& menus);
  void MenuInfoClick();
  void MenuStdAloneClick();
  void MenuWriteClick();
  void MenuCmdFileClick();
  // The test ROM write with the five address digits the monitor's ComboTx
  // holds; no control calls it.
  void BtnTestClick(const QString& addressDigits);
  Dialogs& dialogs() { return dialogs_; }

  // --- editor services that the find and replace dialogs run --------------
  bool FindNext(const QString& what, const base::FindOptions& options);  // true = found and selected
  void ReplaceOne(const QString& what, const QString& with, const base::FindOptions& options);
  int ReplaceAll(const QString& what, const QString& with, const base::FindOptions& options);

  // --- timers (public so that tests can tick them) -------------------------
  void TimerSimTimer();
  void TimerUndoTimer();

  // --- state others and tests read -----------------------------------------
  const std::string& projectFileName() const { return projectFile; }
  const std::string& lastOpenedName() const { return lastOpened; }
  QString mainCaption() const { return mainSheetCaption; }
  QStringList pageCaptions() const;
  int pageCount() const { return static_cast<int>(pages.size()); }
  SourceEditor* pageEditor(int index) const;
  SourceEditor* mainEditor() const { return MemoSrc; }
  const base::RecentFiles* recentFiles() const { return recent.get(); }
  const AppSettings& settings() const { return settingsValues; }
  const QFont& editorFont() const { return fontDialogFont; }
  int tickCount() const { return ticks; }
  bool trackingChanges() const { return trackChanges; }
  QString baseCaption() const { return designCaption; }
  std::shared_ptr<const compiler::CompileResult> lastCompile() const { return space.lastCompile(); }

 signals:
  // At the first show, before the start-up project opens: the simulator and
  // curve windows take their default places beside this window.
  void companionsPlacing();
  void aboutRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One additional page: its tab, editor and undo history.
  struct PageSheet {
    QWidget* sheet = nullptr;
    SourceEditor* editor = nullptr;
    std::unique_ptr<EditorWithHistory> history;
    QString caption;
  };

  // tform_main.cpp: building, wiring, life cycle
  void buildUi();
  void buildMenus();
  void buildToolBar();
  void buildStatusBar();
  void wireUp();
  void wireEditor(SourceEditor* editor);
  QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {});
  QToolButton* addToolButton(const char* name, const QString& hint);
  void addToolSeparator(int width);
  void FormShow();
  bool FormClose();  // false: the close was called off (a save the user asked for failed)
  void applyResizeRules();
  void openAddress(const QString& path);
  void openReference(const QString& anchor);
  void MenuHowToClick();
  void MenuProgramClick();
  void MenuAboutClick();
  void MenuQuitClick();
  void MenuFileClick();
  void MenuEditClick();
  void MenuEditHidden();
  void appendMemoryReport();
  void MenuLanguageClick(QAction* item);
  // The stand-alone item shows the translation of `id`; the unit session
  // reads the untranslated caption to decide which switch to send.
  void setStdAloneCaption(const std::string& id);

  // tform_main_project.cpp: project and page operations, recent files
  void MenuNewClick();
  void MenuOpenClick();
  void MenuSaveClick();
  void MenuSaveAsClick();
  void InportClick();
  void MenuNewFileClick();
  void MenuOpenFileClick();
  void MenuCloseFileClick();
  void MenuSaveFileClick();
  void PopupMenuPopup(const QPoint& position);
  void MenuToRightClick();
  void MenuToLeftClick();
  void PageChange(int index);
  bool FindPageByCaption(const QString& caption) const;
  void CreatePage(const QString& caption);
  void AddPageFile(const QString& fileName);
  void CloseAllPages();
  void MovePage(int from, int to);
  void setTabCaption(int tab, const QString& caption);
  // "*" before the title while anything is unsaved, and before the caption
  // of each tab whose text is.
  void showModifiedMarks();
  void setProjectSaveEnabled(bool enabled);
  void addRecent(const std::string& path);
  void rebuildRecentMenu();
  void RecentEntryClick();
  void applyEditorFont(SourceEditor* editor);
  int activePageIndex() const;  // -1 on the main sheet

  // tform_main_editor.cpp: editor services
  void EditorChange();
  void EditorSelectionChange();
  void EditorKeyUp(int key);
  void EditorMouseDown();
  void MemoErrChange();
  void MemoErrClick();
  void MenuUndoClick();
  void MenuFindClick();
  void MenuReplaceClick();
  void MenuFontClick();
  void ColourComments(SourceEditor* editor);
  void colourLine(SourceEditor* editor, int line);
  enum class JumpResult { NoMatch, Jumped, BadNumber };
  JumpResult jumpToErrorLine(int lineIndex, bool reportBadNumber);
  void selectSourceLine(SourceEditor* editor, int line);

  // tform_main_device.cpp
  void continueRomWrite();
  void nextEraseStep();
  void infoReplyMissing(int purpose);

  // tform_main_compile.cpp
  void runCompile();

  // Runs a handler body; an exception ends the operation with the standard error display.
  template <typename F>
  void guarded(F&& body);

  Workspace& space;
  Dialogs& dialogs_;
  QString startupProject;
  std::unique_ptr<QSettings> settingsKey;  // open from the first show to the close
  AppSettings settingsValues;
  std::unique_ptr<base::RecentFiles> recent;
  QString designCaption;
  bool firstShowDone = false;
  bool closing = false;
  bool saveFailed = false;                // the last SaveProject could not write everything

  std::vector<PageSheet> pages;           // additional pages in tab order
  std::unique_ptr<EditorWithHistory> mainUndo;
  QString mainSheetCaption;
  int caretLine = 0;
  int caretColumn = 0;
  int lineStart = 0;
  bool trackChanges = false;
  int ticks = 0;                          // TimerUndo ticks since creation or the last undo or redo
  int lastSnapshotTick = -1;
  int lastEnterLine = 0;
  QString accessMode;
  int revisionOverride = 0;

  std::string projectFile;                // projectFileName; empty for a new project
  std::string lastOpened;                 // the open dialog's file name
  int openDialogFilter = 0;               // the open dialog keeps its last filter
  bool mainSourceUnreadable = false;      // the open project's main source could not be read
  // The parameters of this project's last successful compile; a save keeps
  // only their "@" lines. Empty until one succeeded.
  std::optional<std::vector<std::string>> compiledParameters;
  QFont fontDialogFont;

  int lastErrorCount = 0;
  std::string stdAloneCaptionId;  // MenuStdAlone's caption before translation
  bool romWriteWaiting = false;            // a ROM write waits for its information reply
  std::deque<device::EraseStep> eraseQueue;  // erase steps not sent yet

  // Controls.
  QToolBar* ToolBar = nullptr;
  QTabWidget* Page = nullptr;
  QWidget* TabSheetMain = nullptr;
  SourceEditor* MemoSrc = nullptr;
  QSplitter* SplitErr = nullptr;
  QPlainTextEdit* MemoErr = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QTimer* TimerSim = nullptr;
  QTimer* TimerUndo = nullptr;
  FindReplaceDialog* FindDialog = nullptr;
  FindReplaceDialog* ReplaceDialog = nullptr;

  QMenu* MenuFile = nullptr;
  QMenu* MenuEdit = nullptr;
  QMenu* MenuView = nullptr;
  QMenu* R1 = nullptr;
  QMenu* MenuHelp = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* MenuNew = nullptr;
  QAction* MenuOpen = nullptr;
  QAction* MenuSave = nullptr;
  QAction* MenuSaveAs = nullptr;
  QAction* Inport = nullptr;
  QAction* MenuNewFile = nullptr;
  QAction* MenuOpenFile = nullptr;
  QAction* MenuCloseFile = nullptr;
  QAction* MenuSaveFile = nullptr;
  QAction* MenuSaveFileAs = nullptr;
  QAction* N1 = nullptr;
  QAction* MenuQuit = nullptr;
  std::vector<QAction*> recentItems;      // entries and their closing separator
  QAction* MenuUndo = nullptr;
  QAction* MenuRedo = nullptr;
  QAction* MenuCut = nullptr;
  QAction* MenuCopy = nullptr;
  QAction* MenuPaste = nullptr;
  QAction* MenuSelAll = nullptr;
  QAction* MenuFind = nullptr;
  QAction* MenuReplace = nullptr;
  QAction* MenuViewError = nullptr;
  QAction* MenuInfo = nullptr;
  QAction* MenuFont = nullptr;
  QMenu* MenuLanguage = nullptr;
  QAction* MenuLangJa = nullptr;
  QAction* MenuLangEn = nullptr;
  QAction* MenuExec = nullptr;
  QAction* MenuCmdFile = nullptr;
  QAction* MenuWrite = nullptr;
  QAction* MenuStdAlone = nullptr;
  QAction* MenuHowTo = nullptr;
  QAction* MenuProgram = nullptr;
  QAction* MenuAbout = nullptr;
  QAction* MenuHome = nullptr;
  QAction* MenuToRight = nullptr;
  QAction* MenuToLeft = nullptr;
  QAction* MenuPopClose = nullptr;
  QAction* MenuPopSave = nullptr;
  QAction* MenuPopSaveAs = nullptr;

  QToolButton* ToolBtnExit = nullptr;
  QToolButton* ToolBtnNew = nullptr;
  QToolButton* ToolBtnOpen = nullptr;
  QToolButton* ToolBtnSave = nullptr;
  QToolButton* ToolBtnSaveAs = nullptr;
  QToolButton* ToolBtnUndo = nullptr;
  QToolButton* ToolBtnRedo = nullptr;
  QToolButton* ToolBtnCpy = nullptr;
  QToolButton* ToolBtnCut = nullptr;
  QToolButton* ToolBtnPaste = nullptr;
  QToolButton* ToolBtnGen = nullptr;
  QToolButton* ToolBtnMsg = nullptr;
  QToolButton* ToolBtnHelp = nullptr;
  QShortcut* SaveKeyUnnamed = nullptr;    // Ctrl+S while MenuSave is disabled
  int toolSeparators = 0;
  int pageSerial = 0;                     // names the controls of new pages
};

}  // namespace orvex::app

namespace orvex::app {

template <typename F>
void TFormMain::guarded(F&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    dialogs_.showError(QString::fromUtf8(error.what()));
  }
}

}  // namespace orvex::app
