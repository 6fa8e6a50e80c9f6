// The desktop windows in English: no Japanese caption, hint, title or status
// text is left, messages put their arguments where English wants them, and
// the language menu stores the choice for the next start.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "tests/language_support.h"
#include "app/editor_font_dialog.h"
#include "app/find_replace_dialog.h"
#include "app/qt_tr.h"
#include "app/settings.h"
#include "app/window_placement.h"
#include "base/edit_rules.h"
#include "base/i18n.h"
#include "base/project_keys.h"
#include "desktop_fixture.h"
#include "device/frames.h"
#include "device/unit_session.h"

namespace orvex::app::testing {
namespace {

bool hasJapanese(const QString& text) { return orvex::test::hasJapanese(text.toStdString()); }

// Every text a user reads on a window apart from the contents of its text
// panes: titles, captions, hints, menus and their items, tabs, status texts.
// Each entry says where the text was found.
QStringList shownTexts(QWidget* window) {
  QStringList texts;
  auto add = [&](const QObject* where, const QString& what, const QString& text) {
    if (!text.isEmpty()) texts << where->metaObject()->className() + QStringLiteral(" ") + where->objectName() + " " + what + ": " + text;
  };
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* widget : widgets) {
    add(widget, "title", widget->windowTitle());
    add(widget, "tooltip", widget->toolTip());
    add(widget, "status tip", widget->statusTip());
    if (auto* label = qobject_cast<QLabel*>(widget)) add(label, "text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button, "text", button->text());
    if (auto* box = qobject_cast<QGroupBox*>(widget)) add(box, "title", box->title());
    if (auto* line = qobject_cast<QLineEdit*>(widget)) add(line, "placeholder", line->placeholderText());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) add(edit, "placeholder", edit->placeholderText());
    if (auto* menu = qobject_cast<QMenu*>(widget)) add(menu, "title", menu->title());
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i) {
        add(tabs, "tab", tabs->tabText(i));
        add(tabs, "tab tooltip", tabs->tabToolTip(i));
      }
    }
    for (QAction* action : widget->actions()) {
      add(action, "item", action->text());
      add(action, "item tooltip", action->toolTip());
      add(action, "item status tip", action->statusTip());
    }
  }
  for (QAction* action : window->findChildren<QAction*>()) {
    add(action, "item", action->text());
    add(action, "item tooltip", action->toolTip());
  }
  return texts;
}

class EnglishMainWindow : public EnglishDesktop {
 protected:
  // The Japanese texts left on `window`, apart from the Japanese language
  // item (named in its own language) and the texts other parts of the
  // program make: they are translated where they are made, so here they
  // only have to be what that part gives in this language.
  std::string japaneseLeft(QWidget* window) const {
    const QStringList othersTexts = {
        QString::fromStdU16String(base::caretText(0, 0)),
        QString::fromUtf8(base::Tr(device::kSimulationModeStatus)),
    };
    QStringList left;
    for (const QString& entry : shownTexts(window)) {
      if (!hasJapanese(entry)) continue;
      const QString text = entry.section(QStringLiteral(": "), 1);
      if (entry.contains(QStringLiteral(" MenuLangJa ")) && text == QStringLiteral("日本語")) continue;
      if (othersTexts.contains(text)) continue;
      left << entry;
    }
    return left.join('\n').toStdString();
  }
};

TEST_F(EnglishMainWindow, NoJapaneseIsLeftOnTheMainWindowTheMonitorAndTheDialogs) {
  start(copyProject("pid_demo"));
  mon->show();
  ver->show();
  // The find and replace dialogs are the main window's children.
  ASSERT_EQ(main->findChildren<FindReplaceDialog*>().size(), 2);
  EXPECT_EQ(japaneseLeft(main), "");
  EXPECT_EQ(japaneseLeft(mon), "");
  EXPECT_EQ(japaneseLeft(ver), "");
  // The version window has a fixed size: the English lines must fit in it.
  for (const QLabel* label : ver->findChildren<QLabel*>()) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->objectName().toStdString();
  }
  EXPECT_TRUE(shownTexts(main).contains(QStringLiteral("QAction MenuLangJa item: 日本語")));
  EXPECT_EQ(control<QMenu>("MenuFile")->title(), "&File");

  EditorFontDialog fontDialog(main->font(), main);
  EXPECT_EQ(japaneseLeft(&fontDialog), "");

  // The file dialogs' titles and filters (each dialog is cancelled).
  control<QTabWidget>("Page")->setCurrentIndex(1);
  for (const char* item : {"MenuOpen", "Inport", "MenuSaveAs", "MenuOpenFile", "MenuSaveFileAs"}) {
    control<QAction>(item)->trigger();
  }
  ASSERT_EQ(dialogs.fileDialogs.size(), 5u);
  for (const FileDialogSetup& setup : dialogs.fileDialogs) {
    EXPECT_FALSE(hasJapanese(setup.title + setup.filters.join(' '))) << setup.title.toStdString();
  }
  EXPECT_EQ(dialogs.fileDialogs[0].filters.first(), "Projects (*.wfp)");
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // The message pane's button changes its hint; a new project its title.
  control<QToolButton>("ToolBtnMsg")->click();
  control<QAction>("MenuNew")->trigger();
  EXPECT_TRUE(main->windowTitle().endsWith(" New project")) << main->windowTitle().toStdString();
  EXPECT_EQ(japaneseLeft(main), "");

  // The real question box: its buttons are the program's own.
  QStringList boxTexts;
  std::string boxJapanese = "no box";
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    boxJapanese = japaneseLeft(box);
    for (QAbstractButton* button : box->buttons()) boxTexts << button->text();
    box->reject();
  });
  QtDialogs real(main);
  EXPECT_EQ(real.ask(kQuestionCaption, QTr("変更点を保存しますか?"), Buttons::YesNoCancel), Answer::Cancel);
  EXPECT_EQ(boxJapanese, "");
  boxTexts.sort();
  EXPECT_EQ(boxTexts, (QStringList{"&No", "&Yes", "Cancel"}));
}

TEST_F(EnglishMainWindow, MessagesPutTheirArgumentsInEnglishOrder) {
  const QString missing = folder.filePath("gone/gone.wfp");
  start(missing);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.front(), "Project file " + missing + " not found");

  base::ProjectLines lines = {"#topMain=abc"};
  QWidget window;
  placeFromProject(window, lines, {base::projectkey::kTopMain, "", "", ""}, dialogs);
  ASSERT_FALSE(dialogs.errors.isEmpty());
  EXPECT_EQ(dialogs.errors.back(), "'abc' cannot be read as an integer (#topMain=)");

  // A changed text asks before a new project, in English.
  main->findChild<QPlainTextEdit*>("MemoSrc")->insertPlainText("x");
  control<QAction>("MenuNew")->trigger();
  ASSERT_FALSE(dialogs.questions.empty());
  EXPECT_EQ(dialogs.questions.back().text, "Save the changes?");
}

// The stand-alone item is shown translated, but the unit session decides
// from the untranslated caption: in English it still switches on, then off.
TEST_F(EnglishMainWindow, StandAloneSwitchesOnAndOffWhateverTheCaptionSays) {
  device::FakeUnit* unit = restartWithUnit();
  start();
  cmd->findChild<QTimer*>("Timer")->stop();
  cmd->TimerTimer();
  auto* item = control<QAction>("MenuStdAlone");
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  EXPECT_EQ(unit->frames().back(), device::frames::kStandAloneOn);
  EXPECT_EQ(item->text(), QTr(device::kStdAloneOnCaption));
  item->trigger();
  EXPECT_EQ(unit->frames().back(), device::frames::kStandAloneOff);
  EXPECT_EQ(item->text(), QTr(device::kStdAloneOffCaption));
  item->trigger();
  EXPECT_EQ(unit->frames().back(), device::frames::kStandAloneOn);
}

using LanguageMenu = Desktop;

TEST_F(LanguageMenu, StoresTheChoiceAndSaysItAppliesAtTheNextStart) {
  start();
  auto* menu = control<QMenu>("MenuLanguage");
  EXPECT_EQ(menu->title(), "言語 (&Language)");
  EXPECT_TRUE(control<QMenu>("MenuView")->actions().contains(menu->menuAction()));
  auto* japanese = control<QAction>("MenuLangJa");
  auto* english = control<QAction>("MenuLangEn");
  EXPECT_EQ(japanese->text(), "日本語");
  EXPECT_EQ(english->text(), "English");
  EXPECT_TRUE(japanese->isChecked());
  EXPECT_FALSE(english->isChecked());
  EXPECT_EQ(storedLanguage(), std::nullopt);

  english->trigger();
  EXPECT_TRUE(english->isChecked());
  EXPECT_FALSE(japanese->isChecked());
  EXPECT_EQ(storedLanguage(), base::Language::English);
  EXPECT_EQ(dialogs.messages, QStringList{"表示言語は次回の起動から切り替わります。"});

  // Back to the language shown: stored, nothing to announce.
  japanese->trigger();
  EXPECT_TRUE(japanese->isChecked());
  EXPECT_EQ(storedLanguage(), base::Language::Japanese);
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(LanguageMenu, AChoiceThatCannotBeStoredIsReportedAndNotShownAsMade) {
  // A store below a file can be neither read nor written.
  QFile blocker(folder.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath("blocker/settings"));
  start();
  control<QAction>("MenuLangEn")->trigger();
  EXPECT_EQ(dialogs.errors, QStringList{"言語の設定を保存できません。"});
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(control<QAction>("MenuLangJa")->isChecked());
  EXPECT_FALSE(control<QAction>("MenuLangEn")->isChecked());
}

TEST_F(EnglishMainWindow, TheLanguageMenuShowsEnglishAsChosen) {
  start();
  EXPECT_EQ(control<QMenu>("MenuLanguage")->title(), "&Language");
  EXPECT_TRUE(control<QAction>("MenuLangEn")->isChecked());
  control<QAction>("MenuLangJa")->trigger();
  EXPECT_EQ(storedLanguage(), base::Language::Japanese);
  EXPECT_EQ(dialogs.messages, QStringList{"The language changes at the next start of the program."});
}

}  // namespace
}  // namespace orvex::app::testing
