/*
 * The main window builds its menus, tool bar, tabbed source editors, message pane and status bar,
 * then connects the commands and the workspace's notifications to its handlers. Construction runs
 * buildUi and then wireUp, because wireUp connects widgets that buildUi creates. The heavier
 * start-up waits for the first show in FormShow: settings, recent files, the project, the unit
 * link and the timers. FormClose undoes it before the window accepts its close. The Edit commands
 * reach the active editor whichever control has the focus, through window-wide shortcuts and an
 * event filter on the editors and the message pane.
 */
#include "app/tform_main.h"

#include <sys/sysinfo.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "base/edit_rules.h"
#include "base/project_keys.h"
#include "app/find_replace_dialog.h"
#include "app/fonts.h"
#include "app/qt_tr.h"
#include "app/site.h"
#include "app/tform_ver.h"
#include "app/tool_bar.h"
#include "app/tool_icons.h"
#include "app/window_placement.h"
#include "compiler/compile_result.h"
#include "device/frames.h"
#include "reference/reference_page.h"

namespace orvex::app {

// dialogs_ is taken from the workspace here, so every question and error this window shows goes
// through the workspace's dialog service.
TFormMain::TFormMain(Workspace& workspace, QWidget* parent)
    : QMainWindow(parent), space(workspace), dialogs_(workspace.dialogs()) {
  setObjectName("FormMain");
  setWindowTitle(QStringLiteral(" voridozuv OrvexS 1.81"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(interfaceFont());
  setMinimumSize(400, 400);
  setGeometry(366, 134, 494, 513);
  // The font is set before buildUi because buildUi hands it to MemoSrc; FormShow later replaces it
  // with the font from the settings.
  fontDialogFont = designEditorFont();
  buildUi();
  wireUp();
  // The history wraps MemoSrc, so it can only be made after buildUi has created the editor;
  // FormShow replaces it with a new one.
  mainUndo = std::make_unique<EditorWithHistory>(MemoSrc);
  mainSheetCaption = QStringLiteral("(Untitled)");
  // designCaption keeps the title set above; applyResizeRules rebuilds the title from it on every
  // resize, appending either the new-project caption or the shortened project path.
  designCaption = windowTitle();
}

TFormMain::~TFormMain() = default;

// --- building ---------------------------------------------------------------

void TFormMain::buildUi() {
  buildMenus();
  buildToolBar();

  // Document mode draws the tabs without a frame around the pages; the first tab, TabSheetMain,
  // holds MemoSrc with zero margins so the editor fills the sheet.
  Page = new QTabWidget(this);
  Page->setObjectName("Page");
  Page->setDocumentMode(true);
  TabSheetMain = new QWidget(Page);
  TabSheetMain->setObjectName("TabSheetMain");
  MemoSrc = new SourceEditor(TabSheetMain);
  MemoSrc->setObjectName("MemoSrc");
  MemoSrc->setFont(fontDialogFont);
  auto* sheetLayout = new QVBoxLayout(TabSheetMain);
  sheetLayout->setContentsMargins(0, 0, 0, 0);
  sheetLayout->addWidget(MemoSrc);
  Page->addTab(TabSheetMain, QStringLiteral("(Untitled)"));
  // A custom context menu on the tab bar makes it emit customContextMenuRequested, which wireUp
  // routes to PopupMenuPopup instead of a default menu.
  Page->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);

  MemoErr = new QPlainTextEdit(this);
  MemoErr->setObjectName("MemoErr");
  // Read-only, but the interaction flags keep mouse and keyboard selection, so messages can still
  // be selected and copied.
  MemoErr->setReadOnly(true);
  MemoErr->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  MemoErr->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoErr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont errFont(kEditorFontName);
  errFont.setPixelSize(12);
  MemoErr->setFont(errFont);
  MemoErr->setMinimumHeight(50);

  // The splitter stacks the tabs above the message pane. The stretch factors let only Page grow
  // when the window is resized. Non-collapsible children keep either pane from being dragged to
  // nothing.
  SplitErr = new QSplitter(Qt::Vertical, this);
  SplitErr->setObjectName("SplitErr");
  SplitErr->setHandleWidth(8);
  SplitErr->setChildrenCollapsible(false);
  SplitErr->addWidget(Page);
  SplitErr->addWidget(MemoErr);
  SplitErr->setStretchFactor(0, 1);
  SplitErr->setStretchFactor(1, 0);
  // At this point height() is the 513 from setGeometry, so the request is {413, 100}: a 100-pixel
  // message pane and the rest for the tabs, as the splitter's minimum heights allow.
  SplitErr->setSizes({height() - 100, 100});
  Page->setMinimumHeight(25);
  setCentralWidget(SplitErr);

  buildStatusBar();

  // Single-shot: FormShow starts it once, and one second later TimerSimTimer checks whether the
  // project asks for an automatic run.
  TimerSim = new QTimer(this);
  TimerSim->setObjectName("TimerSim");
  TimerSim->setSingleShot(true);
  TimerSim->setInterval(1000);
  // Repeating every second from FormShow until FormClose stops it; each timeout calls
  // TimerUndoTimer.
  TimerUndo = new QTimer(this);
  TimerUndo->setObjectName("TimerUndo");
  TimerUndo->setInterval(1000);

  // The first dialog is built with false and the second with true; wireUp connects the replace
  // signals only for the second.
  FindDialog = new FindReplaceDialog(false, this);
  ReplaceDialog = new FindReplaceDialog(true, this);
}

// Each item is parented to the window; an empty key sequence leaves the item without a shortcut
// rather than setting an empty one.
QAction* TFormMain::addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  menu->addAction(action);
  return action;
}

namespace {

// The separator is returned so that a caller can keep it, as buildMenus does with N1.
QAction* addSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(name);
  return separator;
}

}  // namespace

void TFormMain::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");

  MenuFile = bar->addMenu(QTr("ファイル（&F）"));
  MenuFile->setObjectName("MenuFile");
  // The project commands and the compile carry the keys users bring from
  // other editors; F9 compiles, as in the IDEs of the unit's era.
  MenuNew = addMenuItem(MenuFile, "MenuNew", QTr("新規プロジェクトを作る(&New)"),
                        QKeySequence(Qt::CTRL | Qt::Key_N));
  MenuOpen = addMenuItem(MenuFile, "MenuOpen", QTr("プロジェクトを開く(&Open)"),
                         QKeySequence(Qt::CTRL | Qt::Key_O));
  MenuSave = addMenuItem(MenuFile, "MenuSave", QTr("プロジェクトを保存する(&Save)"),
                         QKeySequence(Qt::CTRL | Qt::Key_S));
  MenuSaveAs = addMenuItem(MenuFile, "MenuSaveAs", QTr("プロジェクトに名前をつけて保存する(Save&As)"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  addSeparator(MenuFile, "N3");
  Inport = addMenuItem(MenuFile, "Inport", QTr("ソースコードをインポート（&Import）"));
  addSeparator(MenuFile, "N12");
  MenuNewFile = addMenuItem(MenuFile, "MenuNewFile", QTr("新規ページを作る(New&Page)"));
  MenuOpenFile = addMenuItem(MenuFile, "MenuOpenFile", QTr("ページを追加する(A&dd Page)"));
  MenuCloseFile = addMenuItem(MenuFile, "MenuCloseFile", QTr("このページを閉じる(&ClosePage)"));
  MenuSaveFile = addMenuItem(MenuFile, "MenuSaveFile", QTr("このページを保存する(Sa&ve Page)"));
  MenuSaveFileAs =
      addMenuItem(MenuFile, "MenuSaveFileAs", QTr("このページに名前をつけて保存する(Save Pa&ge As)"));
  N1 = addSeparator(MenuFile, "N1");
  MenuQuit = addMenuItem(MenuFile, "MenuQuit", QTr("終了（&Quit）"), QKeySequence(Qt::CTRL | Qt::Key_Q));

  MenuEdit = bar->addMenu(QTr("編集（&E）"));
  MenuEdit->setObjectName("MenuEdit");
  MenuUndo = addMenuItem(MenuEdit, "MenuUndo", QTr("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z));
  MenuRedo = addMenuItem(MenuEdit, "MenuRedo", QTr("やり直す(&R)"), QKeySequence(Qt::CTRL | Qt::Key_Y));
  addSeparator(MenuEdit, "N4");
  MenuCut = addMenuItem(MenuEdit, "MenuCut", QTr("切り取り(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X));
  MenuCopy = addMenuItem(MenuEdit, "MenuCopy", QTr("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
  MenuPaste = addMenuItem(MenuEdit, "MenuPaste", QTr("貼り付け(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V));
  MenuSelAll = addMenuItem(MenuEdit, "MenuSelAll", QTr("全てを選択(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A));
  addSeparator(MenuEdit, "N6");
  MenuFind = addMenuItem(MenuEdit, "MenuFind", QTr("検索(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F));
  MenuReplace = addMenuItem(MenuEdit, "MenuReplace", QTr("置換(&E)"), QKeySequence(Qt::CTRL | Qt::Key_E));

  MenuView = bar->addMenu(QTr("表示（&V）"));
  MenuView->setObjectName("MenuView");
  MenuViewError = addMenuItem(MenuView, "MenuViewError", QTr("メッセージ(&ErrorMessage)"));
  MenuInfo = addMenuItem(MenuView, "MenuInfo", QTr("機器情報(&Info)"));
  MenuInfo->setEnabled(false);
  addSeparator(MenuView, "N5");
  MenuFont = addMenuItem(MenuView, "MenuFont", QTr("フォント(&F)"));
  addSeparator(MenuView, "N9");
  // The Japanese caption names the menu in English too, and each item is in
  // its own language: a user who reads only one of them finds the way.
  MenuLanguage = MenuView->addMenu(QTr("言語 (&Language)"));
  MenuLanguage->setObjectName("MenuLanguage");
  MenuLangJa = addMenuItem(MenuLanguage, "MenuLangJa", QStringLiteral("日本語"));
  MenuLangEn = addMenuItem(MenuLanguage, "MenuLangEn", QStringLiteral("English"));
  // A QActionGroup is exclusive by default, so checking one language item unchecks the other.
  auto* languages = new QActionGroup(this);
  for (QAction* item : {MenuLangJa, MenuLangEn}) {
    item->setCheckable(true);
    languages->addAction(item);
  }
  (base::CurrentLanguage() == base::Language::English ? MenuLangEn : MenuLangJa)->setChecked(true);

  R1 = bar->addMenu(QTr("実行(&R)"));
  R1->setObjectName("R1");
  MenuExec = addMenuItem(R1, "MenuExec", QTr("実行コードの生成(&Run)"), QKeySequence(Qt::Key_F9));
  MenuCmdFile = addMenuItem(R1, "MenuCmdFile", QTr("指令ファイルの生成（&Cmd)"));
  MenuWrite = addMenuItem(R1, "MenuWrite", QTr("ROM化（&Write)"));
  // The item starts without text; setStdAloneCaption stores the untranslated id and shows its
  // translation, and setDeviceMenus can later swap the caption by id.
  MenuStdAlone = addMenuItem(R1, "MenuStdAlone", QString());
  setStdAloneCaption(base::N_("自動運転を有効にする"));

  MenuHelp = bar->addMenu(QTr("ヘルプ（&H）"));
  MenuHelp->setObjectName("MenuHelp");
  MenuHowTo = addMenuItem(MenuHelp, "MenuHowTo", QTr("使い方(&Manual)"));
  MenuProgram = addMenuItem(MenuHelp, "MenuProgram", QTr("プログラミングガイド(&Programming)"));
  MenuAbout = addMenuItem(MenuHelp, "MenuAbout", QTr("バージョン(&Version)"));
  addSeparator(MenuHelp, "N8");
  MenuHome = addMenuItem(MenuHelp, "MenuHome", kMakerName);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  MenuToRight = addMenuItem(PopupMenu, "MenuToRight", QTr("右へ移動"));
  MenuToLeft = addMenuItem(PopupMenu, "MenuToLeft", QTr("左へ移動"));
  addSeparator(PopupMenu, "N7");
  MenuPopClose = addMenuItem(PopupMenu, "MenuPopClose", QTr("このページを閉じる"));
  MenuPopSave = addMenuItem(PopupMenu, "MenuPopSave", QTr("このページを保存する"));
  MenuPopSaveAs = addMenuItem(PopupMenu, "MenuPopSaveAs", QTr("このページに名前をつけて保存する"));

  // A second Ctrl+S shortcut leading to MenuSaveAsClick; it starts disabled, so until it is
  // enabled the key reaches only MenuSave.
  SaveKeyUnnamed = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  SaveKeyUnnamed->setObjectName("SaveKeyUnnamed");
  SaveKeyUnnamed->setEnabled(false);

  // The edit shortcuts belong to the window, whichever control has the focus.
  for (QAction* action : {MenuUndo, MenuRedo, MenuCut, MenuCopy, MenuPaste, MenuSelAll, MenuFind, MenuReplace}) {
    // The window-wide context only takes effect because each action is also added to the window
    // itself; eventFilter then keeps the editors from consuming these keys first.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
}

// The icon is looked up by the object name, so a button name must match an entry of the tool icon
// set; every button is 28 pixels wide, 24 plus 4.
QToolButton* TFormMain::addToolButton(const char* name, const QString& hint) {
  auto* button = new QToolButton(ToolBar);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setIcon(toolIcon(QString::fromLatin1(name)));
  button->setAutoRaise(true);
  button->setFixedWidth(24 + 4);
  ToolBar->addWidget(button);
  return button;
}

void TFormMain::addToolSeparator(int width) {
  auto* separator = new QWidget(ToolBar);
  // The running counter gives each separator a distinct name: ToolSep1, ToolSep2, and so on in
  // creation order.
  separator->setObjectName(QStringLiteral("ToolSep%1").arg(++toolSeparators));
  separator->setFixedWidth(width);
  auto* line = new QFrame(separator);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  // A 2-pixel sunken line centred in the spacer: for a width of 16 it starts at x = 7, for the
  // leading 9-pixel spacer at x = 3.
  line->setGeometry(width / 2 - 1, 3, 2, 18);
  ToolBar->addWidget(separator);
}

void TFormMain::buildToolBar() {
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setIconSize(QSize(20, 20));
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, ToolBar);

  addToolSeparator(9);
  ToolBtnExit = addToolButton("ToolBtnExit", QTr("終了します"));
  addToolSeparator(16);
  ToolBtnNew = addToolButton("ToolBtnNew", QTr("新規プロジェクトをつくります"));
  ToolBtnOpen = addToolButton("ToolBtnOpen", QTr("プロジェクトを開きます"));
  ToolBtnSave = addToolButton("ToolBtnSave", QTr("保存します"));
  ToolBtnSaveAs = addToolButton("ToolBtnSaveAs", QTr("名前をつけて保存します"));
  addToolSeparator(16);
  ToolBtnUndo = addToolButton("ToolBtnUndo", QTr("元に戻します"));
  // Undo and redo start disabled; they are enabled from elsewhere.
  ToolBtnUndo->setEnabled(false);
  ToolBtnRedo = addToolButton("ToolBtnRedo", QTr("やり直します"));
  ToolBtnRedo->setEnabled(false);
  ToolBtnCpy = addToolButton("ToolBtnCpy", QTr("コピーします"));
  ToolBtnCut = addToolButton("ToolBtnCut", QTr("切り取ります"));
  ToolBtnPaste = addToolButton("ToolBtnPaste", QTr("はりつけます"));
  addToolSeparator(16);
  ToolBtnGen = addToolButton("ToolBtnGen", QTr("実行コードを生成します"));
  addToolSeparator(16);
  ToolBtnMsg = addToolButton("ToolBtnMsg", QTr("メッセージを閉じます"));
  ToolBtnHelp = addToolButton("ToolBtnHelp", QTr("マニュアルを表示します"));
  addToolSeparator(16);
}

void TFormMain::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  bar->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(bar);
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel0->setFrameShape(QFrame::StyledPanel);
  StatusPanel0->setFrameShadow(QFrame::Sunken);
  // 66 pixels, or what the caret text of a long source needs in the font
  // the machine substitutes for the design font and in the language shown.
  const int caretTextWidth =
      StatusPanel0->fontMetrics().horizontalAdvance(QString::fromStdU16String(base::caretText(99998, 9998)));
  // Example: if the sample caret text measures 70 pixels and the frame is 1 pixel wide, the panel
  // is 70 + 2 + 4 = 76 pixels; anything narrower is raised to 66.
  StatusPanel0->setFixedWidth(std::max(66, caretTextWidth + 2 * StatusPanel0->frameWidth() + 4));
  StatusPanel1 = new QLabel(bar);
  StatusPanel1->setObjectName("StatusPanel1");
  StatusPanel1->setMinimumWidth(200);
  StatusPanel1->setFrameShape(QFrame::StyledPanel);
  StatusPanel1->setFrameShadow(QFrame::Sunken);
  bar->addWidget(StatusPanel0);
  // Stretch 1 gives the second panel all width the first one leaves.
  bar->addWidget(StatusPanel1, 1);
}

// --- wiring -------------------------------------------------------------------

void TFormMain::wireEditor(SourceEditor* editor) {
  // Every editor, the main sheet and each page, reports text changes, caret moves, key releases
  // and mouse presses to the same four handlers.
  connect(editor, &QPlainTextEdit::textChanged, this, &TFormMain::EditorChange);
  connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &TFormMain::EditorSelectionChange);
  connect(editor, &SourceEditor::keyReleased, this, &TFormMain::EditorKeyUp);
  connect(editor, &SourceEditor::mousePressed, this, &TFormMain::EditorMouseDown);
  // The filter is what lets eventFilter claim the Edit shortcuts before the editor handles them
  // itself.
  editor->installEventFilter(this);
  // The right-click menu lists exactly these six actions; they are the Edit menu's own objects, so
  // the editor's menu and the Edit menu share enabled state and handler.
  editor->setContextMenuPolicy(Qt::ActionsContextMenu);
  editor->addActions({MenuUndo, MenuRedo, MenuCut, MenuCopy, MenuPaste, MenuSelAll});
}

void TFormMain::wireUp() {
  // The File and Edit items get their enabled state each time the menu opens, not whenever the
  // editor changes.
  connect(MenuFile, &QMenu::aboutToShow, this, &TFormMain::MenuFileClick);
  connect(MenuEdit, &QMenu::aboutToShow, this, &TFormMain::MenuEditClick);
  connect(MenuEdit, &QMenu::aboutToHide, this, &TFormMain::MenuEditHidden);

  connect(MenuNew, &QAction::triggered, this, &TFormMain::MenuNewClick);
  connect(MenuOpen, &QAction::triggered, this, &TFormMain::MenuOpenClick);
  connect(MenuSave, &QAction::triggered, this, &TFormMain::MenuSaveClick);
  connect(MenuSaveAs, &QAction::triggered, this, &TFormMain::MenuSaveAsClick);
  connect(Inport, &QAction::triggered, this, &TFormMain::InportClick);
  connect(MenuNewFile, &QAction::triggered, this, &TFormMain::MenuNewFileClick);
  connect(MenuOpenFile, &QAction::triggered, this, &TFormMain::MenuOpenFileClick);
  connect(MenuCloseFile, &QAction::triggered, this, &TFormMain::MenuCloseFileClick);
  connect(MenuSaveFile, &QAction::triggered, this, &TFormMain::MenuSaveFileClick);
  // Save Page and Save Page As both run MenuSaveFileClick, as do the two save items of the tab
  // menu below.
  connect(MenuSaveFileAs, &QAction::triggered, this, &TFormMain::MenuSaveFileClick);
  connect(MenuQuit, &QAction::triggered, this, &TFormMain::MenuQuitClick);
  connect(SaveKeyUnnamed, &QShortcut::activated, this, &TFormMain::MenuSaveAsClick);

  for (QAction* action : {MenuUndo, MenuRedo, MenuCut, MenuCopy, MenuPaste, MenuSelAll}) {
    // One handler serves all six edit actions; the command is not passed as an argument.
    connect(action, &QAction::triggered, this, &TFormMain::MenuUndoClick);
  }
  connect(MenuFind, &QAction::triggered, this, &TFormMain::MenuFindClick);
  connect(MenuReplace, &QAction::triggered, this, &TFormMain::MenuReplaceClick);
  connect(MenuViewError, &QAction::triggered, this, &TFormMain::ToolBtnMsgClick);
  connect(MenuFont, &QAction::triggered, this, &TFormMain::MenuFontClick);
  // The lambdas pass the chosen item, since MenuLanguageClick tells the two languages apart only
  // by which action it receives.
  connect(MenuLangJa, &QAction::triggered, this, [this] { MenuLanguageClick(MenuLangJa); });
  connect(MenuLangEn, &QAction::triggered, this, [this] { MenuLanguageClick(MenuLangEn); });
  connect(MenuExec, &QAction::triggered, this, &TFormMain::BtnGenClick);
  connect(MenuHowTo, &QAction::triggered, this, &TFormMain::MenuHowToClick);
  connect(MenuProgram, &QAction::triggered, this, &TFormMain::MenuProgramClick);
  connect(MenuAbout, &QAction::triggered, this, &TFormMain::MenuAboutClick);
  connect(MenuHome, &QAction::triggered, this, &TFormMain::MenuHomeClick);

  connect(MenuToRight, &QAction::triggered, this, &TFormMain::MenuToRightClick);
  connect(MenuToLeft, &QAction::triggered, this, &TFormMain::MenuToLeftClick);
  connect(MenuPopClose, &QAction::triggered, this, &TFormMain::MenuCloseFileClick);
  connect(MenuPopSave, &QAction::triggered, this, &TFormMain::MenuSaveFileClick);
  connect(MenuPopSaveAs, &QAction::triggered, this, &TFormMain::MenuSaveFileClick);
  // A right-click on a tab opens PopupMenu through PopupMenuPopup; the move and close items there
  // act on the pages.
  connect(Page->tabBar(), &QTabBar::customContextMenuRequested, this, &TFormMain::PopupMenuPopup);
  connect(Page, &QTabWidget::currentChanged, this, &TFormMain::PageChange);

  connect(ToolBtnExit, &QToolButton::clicked, this, &TFormMain::MenuQuitClick);
  connect(ToolBtnNew, &QToolButton::clicked, this, &TFormMain::MenuNewClick);
  connect(ToolBtnOpen, &QToolButton::clicked, this, &TFormMain::MenuOpenClick);
  connect(ToolBtnSave, &QToolButton::clicked, this, &TFormMain::MenuSaveClick);
  connect(ToolBtnSaveAs, &QToolButton::clicked, this, &TFormMain::MenuSaveAsClick);
  for (QToolButton* button : {ToolBtnUndo, ToolBtnRedo, ToolBtnCpy, ToolBtnCut, ToolBtnPaste}) {
    connect(button, &QToolButton::clicked, this, &TFormMain::MenuUndoClick);
  }
  connect(ToolBtnGen, &QToolButton::clicked, this, &TFormMain::BtnGenClick);
  connect(ToolBtnMsg, &QToolButton::clicked, this, &TFormMain::ToolBtnMsgClick);
  connect(ToolBtnHelp, &QToolButton::clicked, this, &TFormMain::MenuHowToClick);

  wireEditor(MemoSrc);
  connect(MemoErr, &QPlainTextEdit::textChanged, this, &TFormMain::MemoErrChange);
  // Key events go to the pane itself, but mouse events go to its viewport, so both need the
  // filter.
  MemoErr->installEventFilter(this);
  MemoErr->viewport()->installEventFilter(this);

  connect(TimerSim, &QTimer::timeout, this, &TFormMain::TimerSimTimer);
  connect(TimerUndo, &QTimer::timeout, this, &TFormMain::TimerUndoTimer);

  // Each request reads the dialog's search text and options at that moment, so a change in the
  // dialog applies at the next Find or Replace.
  connect(FindDialog, &FindReplaceDialog::findNextRequested, this,
          [this] { FindNext(FindDialog->findText(), FindDialog->options()); });
  connect(ReplaceDialog, &FindReplaceDialog::findNextRequested, this,
          [this] { FindNext(ReplaceDialog->findText(), ReplaceDialog->options()); });
  connect(ReplaceDialog, &FindReplaceDialog::replaceRequested, this, [this] {
    ReplaceOne(ReplaceDialog->findText(), ReplaceDialog->replaceText(), ReplaceDialog->options());
  });
  connect(ReplaceDialog, &FindReplaceDialog::replaceAllRequested, this, [this] {
    ReplaceAll(ReplaceDialog->findText(), ReplaceDialog->replaceText(), ReplaceDialog->options());
  });

  // What the other windows and the unit link change in this window.
  connect(&space, &Workspace::statusShown, this, [this](StatusWindow window, int panel, const QString& text) {
    // The workspace broadcasts status text for several windows; only the texts aimed at the main
    // window land in its panels.
    if (window == StatusWindow::main) setStatusText(panel, text);
  });
  connect(&space, &Workspace::deviceMenusChanged, this, &TFormMain::setDeviceMenus);
  // The workspace can press a tool button by its object name, the same names addToolButton gives.
  connect(&space, &Workspace::toolClickRequested, this, [this](const QString& name) { clickToolBarButton(*ToolBar, name); });
  connect(&space, &Workspace::messagesShown, this, [this](const QStringList& lines) {
    // Lines are appended before the pane is shown, so a hidden pane opens with the new messages
    // already in it.
    for (const QString& line : lines) MemoErr->appendPlainText(line);
    setMessagePaneVisible(true);
  });
  // Leaving from inside the first show or a timer: the close comes next.
  connect(&space, &Workspace::quitRequested, this, [this] { QTimer::singleShot(0, this, &QWidget::close); });
  connect(MenuInfo, &QAction::triggered, this, &TFormMain::MenuInfoClick);
  connect(MenuStdAlone, &QAction::triggered, this, &TFormMain::MenuStdAloneClick);
  connect(MenuWrite, &QAction::triggered, this, &TFormMain::MenuWriteClick);
  connect(MenuCmdFile, &QAction::triggered, this, &TFormMain::MenuCmdFileClick);
  connect(&space, &Workspace::infoReplied, this, [this](int purpose) {
    // Only a reply for the ROM write, arriving while that write is waiting, resumes it; replies
    // for other purposes are ignored here.
    if (purpose == device::kInfoPurposeRomWrite && romWriteWaiting) guarded([this] { continueRomWrite(); });
  });
  connect(&space, &Workspace::infoReplyMissing, this, &TFormMain::infoReplyMissing);
  connect(&space, &Workspace::programActionsChanged, this, [this](bool enabled) {
    // Writing to ROM and making the command file are enabled and disabled together.
    MenuWrite->setEnabled(enabled);
    MenuCmdFile->setEnabled(enabled);
  });
}

// Qt sends ShortcutOverride before KeyPress. Accepting the override keeps Qt's shortcut map from
// firing the action as well, so the KeyPress branch is the one place it triggers. Example: Ctrl+C
// in the message pane is claimed here and runs MenuCopy rather than the pane's own copy.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    // The editors and the message pane would take Ctrl+C, Ctrl+Z and the
    // like for themselves; the Edit menu's items act on the active editor,
    // whichever control has the focus. The key is claimed from the control
    // and its press runs the menu item.
    const auto* key = static_cast<QKeyEvent*>(event);
    // The combination includes the modifiers and must equal the shortcut exactly, so Ctrl+Shift+C
    // does not match Ctrl+C.
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : {MenuUndo, MenuRedo, MenuCut, MenuCopy, MenuPaste, MenuSelAll, MenuFind, MenuReplace}) {
      if (action->shortcut() != pressed) continue;
      if (event->type() == QEvent::KeyPress) action->trigger();
      event->accept();
      return true;
    }
  }
  if (watched == MemoErr->viewport() && event->type() == QEvent::MouseButtonRelease) {
    // The call is queued so that MemoErrClick runs after the viewport has handled the release and
    // the click's caret position is in place.
    QTimer::singleShot(0, this, &TFormMain::MemoErrClick);
  }
  // Everything not claimed above goes on to the control as usual.
  return QMainWindow::eventFilter(watched, event);
}

// --- life cycle ------------------------------------------------------------------

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Later shows, such as a restore after minimising, must not repeat the start-up.
  if (firstShowDone) return;
  firstShowDone = true;
  guarded([this] { FormShow(); });
}

void TFormMain::FormShow() {
  MemoSrc->applyTabStop();
  // ROM writing stays off until setDeviceMenus or the workspace's program actions turn it on.
  MenuWrite->setEnabled(false);

  // The settings object lives until FormClose writes through it and resets it.
  settingsKey = std::make_unique<QSettings>(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  settingsValues = readSettings(*settingsKey);
  // Damaged settings are reported, and start-up goes on with the values readSettings returned.
  if (settingsValues.damaged) dialogs_.inform(QTr(kSettingsDamagedMessage));
  lastOpened = settingsValues.CodeFile.toStdString();
  // The fixed-pitch flag and the typewriter hint steer font matching toward a monospace face when
  // the stored family is not installed.
  fontDialogFont = QFont(settingsValues.FontName, editorFontPoints(settingsValues));
  fontDialogFont.setFixedPitch(true);
  fontDialogFont.setStyleHint(QFont::TypeWriter);
  // The curve window's colour, the monitor's send history and its showing
  // under the access word.
  space.applySettings(settingsValues);
  accessMode = settingsValues.mode;
  revisionOverride = settingsValues.sNum;

  // The recent-file list is rebuilt from the history text stored in the settings.
  recent = std::make_unique<base::RecentFiles>(base::RecentFiles::kCapacity, settingsValues.History.toStdString());


  trackChanges = false;
  MenuCmdFile->setEnabled(false);

  // Replaces the history made in the constructor.
  mainUndo = std::make_unique<EditorWithHistory>(MemoSrc);

  emit companionsPlacing();
  // A project given at start-up takes the place of the last opened one from the settings.
  if (!startupProject.isEmpty()) lastOpened = startupProject.toStdString();
  OpenProject(lastOpened);

  // The unit link opens only after the project has been loaded, and the memory report is logged
  // after it.
  space.openUnit();
  appendMemoryReport();

  // The timers start last, so the automatic run is checked one second after the rest of the
  // start-up.
  TimerSim->start();
  TimerUndo->start();
}

void TFormMain::appendMemoryReport() {
  struct sysinfo info {};
  // If sysinfo fails, nothing is logged.
  if (::sysinfo(&info) != 0) return;
  // A mem_unit of zero is treated as 1 byte. Totals use decimal megabytes: 8,000,000,000 bytes of
  // RAM with unit 1 give 8000 MB. Available counts free plus buffer memory.
  const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
  const unsigned long long total = static_cast<unsigned long long>(info.totalram) * unit / 1000000ULL;
  const unsigned long long available =
      static_cast<unsigned long long>(info.freeram + info.bufferram) * unit / 1000000ULL;
  space.log(QStringLiteral(" "));
  space.log(QStringLiteral("memory total     %1 MB").arg(total));
  space.log(QStringLiteral("memory available %1 MB").arg(available));
  space.log(QStringLiteral(" "));
}

void TFormMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The title's path is shortened to the current width, so it is rebuilt on every resize.
  applyResizeRules();
}

void TFormMain::applyResizeRules() {
  if (projectFile.empty()) {
    setWindowTitle(designCaption + QTr(" 新規プロジェクト"));
  } else {
    const std::u16string path = QString::fromStdString(projectFile).toStdU16String();
    // Example: a long project path on a narrow window is cut by shortenPath to fit width(), then
    // appended after two spaces.
    setWindowTitle(designCaption + QStringLiteral("  ") + QString::fromStdU16String(base::shortenPath(path, width())));
  }
  showModifiedMarks();
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Once FormClose has succeeded, a later close event passes without asking again.
  if (closing) {
    event->accept();
    return;
  }
  bool proceed = true;
  guarded([&] { proceed = FormClose(); });
  if (!proceed) {
    // Ignoring the event keeps the window open, with the unit and the timers left running.
    event->ignore();
    return;
  }
  closing = true;
  event->accept();
}

bool TFormMain::FormClose() {
  // Cancel keeps the window, as it does for the quit command; so does a
  // save that was asked for and did not happen, so nothing is lost. The
  // unit runs on until the close is certain.
  if (AskSaveChanges(Buttons::YesNoCancel)) return false;
  // The stop notice is shown, if one is due, before the link is closed.
  if (space.unit().stopNoticeDue()) dialogs_.inform(QTr(device::kStopNotice));
  // A running unit is stopped, "#02g00" goes out and the link closes.
  space.unit().closeUnit();
  space.setRunState(RunState::idle);
  TimerSim->stop();
  TimerUndo->stop();

  // The settings object exists only after FormShow, so a window closed before its first show
  // writes no settings.
  if (settingsKey) {
    settingsValues.CodeFile = QString::fromStdString(projectFile);
    if (recent) {
      recent->Add("");
      // The recent-file list goes back into the settings as one history text.
      settingsValues.History = QString::fromStdString(recent->HistoryText());
    }
    // The curve window's colour and the monitor's send history.
    space.gatherSettings(settingsValues);
    settingsValues.FontName = fontDialogFont.family();
    settingsValues.FontSize = fontDialogFont.pointSize();
    // The charset is always stored as the fixed Shift-JIS value, whatever font was chosen.
    settingsValues.FontChar = kShiftJisCharset;
    // A failed write is only logged as a warning; the close continues.
    if (!writeSettings(*settingsKey, settingsValues, !projectFile.empty())) {
      qWarning("OrvexS: the settings could not be written to %s", qPrintable(settingsKey->fileName()));
    }
    // Resetting the object means a second pass through FormClose skips the settings.
    settingsKey.reset();
  }
  // The companion windows and both find dialogs close with the main window.
  space.closeWindows();
  FindDialog->close();
  ReplaceDialog->close();
  recent.reset();
  return true;
}

void TFormMain::MenuQuitClick() {
  guarded([this] {
    // Either question can cancel the quit: a running unit that is not to be stopped, or a Cancel
    // at the save question.
    if (ConfirmStopRunning()) return;
    if (AskSaveChanges(Buttons::YesNoCancel)) return;
    // The save question has just settled the changes; clearing both modified flags leaves nothing
    // marked unsaved when close runs FormClose.
    space.setModified(false);
    MemoSrc->setModified(false);
    close();
  });
}

bool TFormMain::ConfirmStopRunning() {
  // The pending automatic run is stopped first, so it cannot start while the question is open.
  TimerSim->stop();
  if (!space.unitBusy()) return false;
  const Answer answer = dialogs_.ask(
      kQuestionCaption,
      QTr("現在運転中です。\n停止しても良いですか？             \n\n｢はい｣を押すと運転停止します。"),
      Buttons::YesNo);
  // Any answer but Yes cancels: true tells the caller to stop. Yes requests the stop and returns
  // false so the caller goes on.
  if (answer != Answer::Yes) return true;
  space.requestUnitStop();
  return false;
}

void TFormMain::TimerSimTimer() {
  guarded([this] {
    // Stopping the single-shot timer again changes nothing; the run starts only when the project's
    // value for the key is exactly "1", with "0" assumed when the key is missing.
    TimerSim->stop();
    if (base::GetLineValue(space.projectLines(), base::projectkey::kViewSim, "0") == "1") BtnGenClick();
  });
}

// --- menus --------------------------------------------------------------------------

void TFormMain::MenuFileClick() {
  // The page commands are enabled only when activePageIndex reports a page, that is, a value of
  // zero or more.
  const bool onPage = activePageIndex() >= 0;
  MenuSaveFile->setEnabled(onPage);
  MenuSaveFileAs->setEnabled(onPage);
  MenuCloseFile->setEnabled(onPage);
}

void TFormMain::MenuEditClick() {
  // Cut and copy need a selection in the active editor, and paste needs clipboard text that is not
  // empty.
  const bool selection = ActiveEditor()->textCursor().hasSelection();
  MenuCut->setEnabled(selection);
  MenuCopy->setEnabled(selection);
  MenuPaste->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

void TFormMain::MenuEditHidden() {
  // The items' state is worked out each time the menu opens; in between the
  // shortcuts stay live and simply do nothing when there is nothing to do.
  QTimer::singleShot(0, this, [this] {
    MenuCut->setEnabled(true);
    MenuCopy->setEnabled(true);
    MenuPaste->setEnabled(true);
  });
}

void TFormMain::setDeviceMenus(const DeviceMenus& menus) {
  // Each optional field changes its item only when it is present; an empty caption keeps the
  // current one.
  if (menus.info) MenuInfo->setEnabled(*menus.info);
  if (menus.stdAlone) MenuStdAlone->setEnabled(*menus.stdAlone);
  if (menus.write) MenuWrite->setEnabled(*menus.write);
  if (!menus.stdAloneCaption.isEmpty()) setStdAloneCaption(menus.stdAloneCaption.toStdString());
}

void TFormMain::setStdAloneCaption(const std::string& id) {
  // The untranslated id is kept, and the text shown is its translation at this moment.
  stdAloneCaptionId = id;
  MenuStdAlone->setText(QTr(stdAloneCaptionId.c_str()));
}

void TFormMain::MenuLanguageClick(QAction* item) {
  const base::Language chosen = item == MenuLangEn ? base::Language::English : base::Language::Japanese;
  // The action group has already moved the check mark; if the choice cannot be stored, the mark
  // goes back to the language in use.
  if (!storeLanguage(chosen)) {
    dialogs_.showError(QTr("言語の設定を保存できません。"));
    (base::CurrentLanguage() == base::Language::English ? MenuLangEn : MenuLangJa)->setChecked(true);
    return;
  }
  // Example: while Japanese is in use, picking English stores it and shows the restart notice;
  // picking the current language shows nothing.
  if (chosen != base::CurrentLanguage()) dialogs_.inform(QTr("表示言語は次回の起動から切り替わります。"));
}



// --- status bar and message pane ---------------------------------------------------

void TFormMain::setStatusText(int panel, const QString& text) { (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(text); }

// Any panel number other than 0 means the second panel, both here and in setStatusText.
QString TFormMain::statusText(int panel) const { return (panel == 0 ? StatusPanel0 : StatusPanel1)->text(); }

void TFormMain::appendMessageLine(const QString& line) { MemoErr->appendPlainText(line); }

void TFormMain::setMessagePaneVisible(bool visible) {
  MemoErr->setVisible(visible);
  // The editor gets its new height now, not at the next layout pass: a jump
  // to an error line that follows scrolls within the height it really has.
  SplitErr->refresh();
}

// isHidden reads the pane's own flag, so the answer holds even while the main window itself is not
// shown.
bool TFormMain::messagePaneVisible() const { return !MemoErr->isHidden(); }

void TFormMain::ToolBtnMsgClick() {
  // Toggles the pane; the tool tip then becomes a show-or-hide hint.
  setMessagePaneVisible(!messagePaneVisible());
  ToolBtnMsg->setToolTip(QTr("メッセージを開閉します"));
}

// --- help -----------------------------------------------------------------------------

void TFormMain::openAddress(const QString& path) {
  // The path is appended to the site root as given, and the full address appears in the second
  // status panel.
  const QString address = kSiteRoot + path;
  QDesktopServices::openUrl(QUrl(address));  // a failure of the browser is not reported
  setStatusText(1, address);
}

// The manual is the reference page made from the compiler's own tables,
// written where the user's cache is and opened from there: it needs no
// network and always describes this program.
void TFormMain::openReference(const QString& anchor) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  // If there is no cache location, the temporary folder is used; mkpath creates the folder if
  // needed.
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(QStringLiteral("orvexs-reference.html"));
  // If the page cannot be written, the error is shown and no browser opens.
  if (const Status written = reference::writeReferencePage(path.toStdString()); !written) {
    dialogs_.showError(QString::fromStdString(written.message()));
    return;
  }
  QUrl address = QUrl::fromLocalFile(path);
  address.setFragment(anchor);
  QDesktopServices::openUrl(address);  // a failure of the browser is not reported
  setStatusText(1, address.toString());
}

void TFormMain::MenuHowToClick() { openReference(QString()); }

// The programming guide is the same page, opened at the "language" anchor.
void TFormMain::MenuProgramClick() { openReference(QStringLiteral("language")); }

void TFormMain::MenuHomeClick() { openAddress(kHomePage); }

void TFormMain::MenuAboutClick() {
  // The version window is not built here; whoever connects to the signal shows it.
  emit aboutRequested();
}

}  // namespace orvex::app
