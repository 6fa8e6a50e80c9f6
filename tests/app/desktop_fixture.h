// A desktop program in a test: the workspace and the six windows wired as main() wires them,
// a settings store in a temporary folder, and Dialogs that answer from a
// script and remember what they were asked.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <memory>

#include "base/i18n.h"
#include "app/desktop.h"
#include "device/fake_unit.h"
#include "app/dialogs.h"
#include "app/tform_main.h"
#include "app/tform_ver.h"
#include "device/tform_cmd.h"
#include "device/tform_mon.h"
#include "ui/tform_curve.h"
#include "ui/tform_sim.h"

namespace orvex::app::testing {

class ScriptedDialogs : public Dialogs {
 public:
  struct Question {
    QString caption;
    QString text;
    Buttons buttons;
  };

  Answer ask(const QString& caption, const QString& text, Buttons buttons) override {
    questions.push_back({caption, text, buttons});
    if (answers.empty()) return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void inform(const QString& text) override { messages << text; }
  void showError(const QString& text) override { errors << text; }
  std::optional<FileChoice> openFile(const FileDialogSetup& setup) override { return nextFile(setup); }
  std::optional<FileChoice> saveFile(const FileDialogSetup& setup) override { return nextFile(setup); }
  std::optional<QFont> chooseFont(const QFont&) override { return font; }

  std::deque<Answer> answers;           // for ask(), in order; when empty: No or Cancel
  std::deque<QString> files;            // for the file dialogs; an empty entry cancels
  std::optional<QFont> font;            // for the font dialog
  std::vector<Question> questions;
  std::vector<FileDialogSetup> fileDialogs;
  QStringList messages;
  QStringList errors;

 private:
  std::optional<FileChoice> nextFile(const FileDialogSetup& setup) {
    fileDialogs.push_back(setup);
    if (files.empty() || files.front().isEmpty()) {
      if (!files.empty()) files.pop_front();
      return std::nullopt;
    }
    FileChoice choice{files.front(), setup.filterIndex};
    files.pop_front();
    return choice;
  }
};

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkpath("settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath("settings"));
    QSettings(QStringLiteral("Kelmar"), QStringLiteral("OrvexS")).clear();
    createWindows();
  }

  void TearDown() override { destroyWindows(); }

  // Without a link the program runs in simulation mode, as "--unit none".
  void createWindows(std::unique_ptr<device::UsbLink> link = nullptr, bool askWhenNoUnit = false) {
    desktop = std::make_unique<app::Desktop>(dialogs, std::move(link), askWhenNoUnit);
    space = &desktop->workspace();
    main = &desktop->main();
    sim = &desktop->sim();
    curve = &desktop->curve();
    cmd = &desktop->cmd();
    ver = &desktop->ver();
    mon = &desktop->mon();
  }

  // Closes the main window the way the user does (answering any question
  // No) and destroys the windows in reverse order, as the program ends.
  void destroyWindows() {
    if (main && main->isVisible()) main->close();
    desktop.reset();
    space = nullptr;
    main = nullptr;
    sim = nullptr;
    curve = nullptr;
    cmd = nullptr;
    ver = nullptr;
    mon = nullptr;
  }

  void restart() {
    destroyWindows();
    createWindows();
  }

  // The program again, with an in-memory unit attached (owned by the link).
  device::FakeUnit* restartWithUnit(bool attached = true, bool askWhenNoUnit = true) {
    destroyWindows();
    auto fake = std::make_unique<device::FakeUnit>();
    fake->setAttached(attached);
    device::FakeUnit* unit = fake.get();
    createWindows(std::move(fake), askWhenNoUnit);
    return unit;
  }

  // The first show; the timers are stopped so the tests tick them.
  void start(const QString& project = QString()) {
    if (!project.isEmpty()) main->setStartupProject(project);
    main->show();
    main->findChild<QTimer*>("TimerUndo")->stop();
    main->findChild<QTimer*>("TimerSim")->stop();
  }

  // Copies a project from the test data into the temporary folder.
  QString copyProject(const QString& name) {
    const QDir source(QStringLiteral(ORVEX_TEST_DATA "/app/") + name);
    QDir(folder.path()).mkpath(name);
    for (const QString& file : source.entryList(QDir::Files)) {
      QFile::copy(source.filePath(file), folder.filePath(name + "/" + file));
    }
    return folder.filePath(name + "/" + name + ".wfp");
  }

  QByteArray fileBytes(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  template <typename T>
  T* control(const char* name) const {
    T* found = main->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QTemporaryDir folder;
  ScriptedDialogs dialogs;
  std::unique_ptr<app::Desktop> desktop;
  Workspace* space = nullptr;
  TFormMain* main = nullptr;
  ui::TFormSim* sim = nullptr;
  ui::TFormCurve* curve = nullptr;
  device::TFormCmd* cmd = nullptr;
  TFormVer* ver = nullptr;
  device::TFormMon* mon = nullptr;
};

// The same desktop with every text in English; Japanese again afterwards.
class EnglishDesktop : public Desktop {
 protected:
  void SetUp() override {
    ASSERT_EQ(base::ChooseLanguage(base::Language::English), "");
    Desktop::SetUp();
  }
  void TearDown() override {
    Desktop::TearDown();
    base::ChooseLanguage(base::Language::Japanese);
  }
};

}  // namespace orvex::app::testing
