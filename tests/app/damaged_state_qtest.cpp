// State on disk that the program did not leave that way: a close killed
// while it writes the settings, a settings store damaged in any way (the
// program starts with defaults and one message, and writes it clean at the
// close), and a project whose page lines name the project itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>

#include "app/fonts.h"
#include "app/settings.h"
#include "base/project_model.h"
#include "desktop_fixture.h"
#include "tests/base/kill_harness.h"

namespace orvex::app::testing {
namespace {

// version(0) and version(1) differ in every field, so a reader can tell which write it saw. Each
// History holds 16 comma-ended paths: p0 to p45 in steps of 3 for version 0, and p0 to p60 in
// steps of 4 for version 1.
AppSettings version(int which) {
  AppSettings v;
  v.CodeFile = QStringLiteral("/home/user/版%1/p.wfp").arg(which);
  for (int i = 0; i < 16; ++i) v.History += QStringLiteral("/home/user/p%1/%2.wfp,").arg(i * (which + 3)).arg(which);
  v.CmdMon = which ? QStringLiteral("#01?,#02g00,#45z001,") : QStringLiteral("#01?,");
  v.FontName = which ? QStringLiteral("Noto Sans Mono CJK JP") : kEditorFontName;
  v.FontSize = which ? 12 : 9;
  v.Color = which ? 0x123456 : 0xA0A0A0;
  return v;
}

TEST(SettingsStore, WriteIsOldOrNewAfterSigkill) {
  const orvex::testing::ScratchFolder folder("orvex_kill_settings");
  // The native user-scope store is pointed at the scratch folder, so kills and reads touch only
  // files made here.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder.path.string()));
  const AppSettings versions[2] = {version(0), version(1)};
  orvex::testing::KillPlan plan;
  // Each save writes one whole version. After each kill, check requires an undamaged read whose
  // History matches one of the two versions, never a mix.
  plan.save = [&](int which) {
    QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
    return writeSettings(store, versions[which], true);
  };
  // Qt's save file and its lock file.
  plan.temporary = [](const std::string& name) { return name.rfind("OrvexS.conf.", 0) == 0 || name[0] == '.'; };
  plan.check = [&] {
    QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
    const AppSettings read = readSettings(store);
    EXPECT_FALSE(read.damaged);
    EXPECT_TRUE(read.History == versions[0].History || read.History == versions[1].History);
  };
  ASSERT_TRUE(plan.save(0));  // makes the folder
  const orvex::testing::KillTally tally = orvex::testing::killWhileSaving(folder.path / "Kelmar", plan);
  // At least 30 kills must have happened, and at least one of them must have cut a write short;
  // otherwise the test proves nothing.
  EXPECT_GE(tally.kills, 30);
  EXPECT_GT(tally.cutShort, 0) << "no kill landed inside a write";
}

// What the close writes, the next start reads without calling it damaged,
// whatever the texts hold: the reader's own markers included.
TEST(SettingsStore, TextsThatLookLikeStoredValuesComeBackAsWritten) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  AppSettings values;
  // The texts contain QSettings' INI markers for encoded values, plus escapes, quotes and leading
  // spaces. All of them must come back as plain strings, and no .damaged copy may appear.
  values.History = QStringLiteral("/p/@DateTime(1).wfp,@Variant(2).wfp, @Variant(3)");
  values.CmdMon = QStringLiteral("@Variant(4),\"@DateTime(5)\"=@Variant(6)");
  values.CodeFile = QStringLiteral(" @Variant(7)\\z\\");
  const QString path = folder.filePath(QStringLiteral("s.conf"));
  {
    QSettings store(path, QSettings::IniFormat);
    ASSERT_TRUE(writeSettings(store, values, true));
  }
  QSettings store(path, QSettings::IniFormat);
  const AppSettings read = readSettings(store);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.History, values.History);
  EXPECT_EQ(read.CmdMon, values.CmdMon);
  EXPECT_EQ(read.CodeFile, values.CodeFile);
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
}

using DamagedSettings = Desktop;

TEST_F(DamagedSettings, StartWithDefaultsTellOnceAndCloseClean) {
  const QString pipe = folder.filePath("pipe.wfp");
  // A FIFO with no writer is used for the last row, which still expects the start to finish with
  // the window shown.
  ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
  QByteArray manyEntries = "History=";
  // There are 400 entries of about 210 bytes each, with backslash escapes. The close must cut the
  // history to at most 16 entries.
  for (int i = 0; i < 400; ++i) manyEntries += "/nowhere/" + QByteArray::number(i) + QByteArray(200, 'x') + "\\x1\\t,";
  struct Row {
    const char* name;
    QByteArray file;
    bool told;       // the damage message
    int fontPoints;  // of the editors
    bool setAside = false;  // kept as OrvexS.conf.damaged
  };
  // told means the damage message is shown. A font size inside 8 to 14 is kept; one outside it, or
  // one that is not a number, falls back to the default and triggers the message. Only the rows
  // with an encoded value are set aside.
  const Row rows[] = {
      {"empty file", "", false, kEditorFontPoints},
      {"binary garbage", QByteArray("\x01\x02[unclosed\n=\n\xff\xfe\x00\x80=\x81", 18), true, kEditorFontPoints},
      {"font size in the millions", "[General]\nFontSize=2000000\n", true, kEditorFontPoints},
      {"font size not a number", "[General]\nFontSize=huge\n", true, kEditorFontPoints},
      {"font size the dialog offers", "[General]\nFontSize=12\n", false, 12},
      {"a value of another type", "[General]\nHistory=@Rect(1 2 3 4)\n", true, kEditorFontPoints},
      {"a streamed value that asks for gigabytes",
       "[General]\nFontSize=11\nHistory=@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xf0)\n", true, kEditorFontPoints, true},
      {"the same behind an escape and a list", "[General]\nCmdMon=a, \\x40Variant(\\0\\0\\0\\x7f\\0)\n", true,
       kEditorFontPoints, true},
      {"the same after a quoted key", "[General]\n\"k=\"y=@Var\"iant(\\0\\0\\0\\n\\xff\\xff\\xff\\xf0)\"\n", true,
       kEditorFontPoints, true},
      {"the same with an escape the reader drops", "[General]\nHistory=@Var\\ziant(\\0\\0\\0\\n\\xff\\xff\\xff\\xf0)\n",
       true, kEditorFontPoints, true},
      {"such a text further into a value is a plain string",
       "[General]\nHistory=\"/p/@DateTime(1).wfp,x @Variant(2)\"\nCmdMon=@@Variant(3),#02g00 @Variant(\n", false,
       kEditorFontPoints},
      {"hundreds of recent entries with control characters", "[General]\n" + manyEntries + "\n", false,
       kEditorFontPoints},
      {"last project a file that never ends", "[General]\nCodeFile=/dev/zero\n", false, kEditorFontPoints},
      {"last project a pipe nobody writes", "[General]\nCodeFile=" + pipe.toUtf8() + "\n", false,
       kEditorFontPoints},
  };
  const QString store = folder.filePath("settings/Kelmar/OrvexS.conf");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh program, and the store file is overwritten with the row's raw bytes
    // before start().
    restart();
    QDir().mkpath(QFileInfo(store).path());
    // The previous row's set-aside copy is removed, so the check after the close sees only this
    // row's.
    QFile::remove(store + ".damaged");
    {
      QFile file(store);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(row.file);
    }
    dialogs.messages.clear();
    start();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(dialogs.messages.contains(QString::fromUtf8(kSettingsDamagedMessage)), row.told) << dialogs.messages.join(" | ").toStdString();
    EXPECT_EQ(main->editorFont().pointSize(), row.fontPoints);
    main->close();
    // The file with a streamed value is kept aside, not lost.
    EXPECT_EQ(QFile::exists(store + ".damaged"), row.setAside);

    // Whatever was on disk, the store written at the close must read back undamaged.
    QSettings written(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
    const AppSettings again = readSettings(written);
    EXPECT_FALSE(again.damaged);
    EXPECT_LE(again.History.count(u','), 16);

    // Read and written again directly: the write over the damage succeeds.
    const QString copy = folder.filePath("copy.conf");
    QFile::remove(copy);
    {
      QFile file(copy);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(row.file);
    }
    QSettings direct(copy, QSettings::IniFormat);
    EXPECT_EQ(readSettings(direct).damaged, row.told);
    EXPECT_TRUE(writeSettings(direct, AppSettings(), true));
  }
}

using DamagedProject = Desktop;

// Page lines naming the project file or the main sheet (under another
// spelling too) are refused with a message; the save that follows keeps the
// project file a project file.
TEST_F(DamagedProject, PageLinesNamingTheProjectItselfAreRefused) {
  const QString project = copyProject("pid_demo");
  {
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The first two lines name the project file under two spellings. The last two name smooth.txt
    // and the main sheet, pid_demo.txt, and both get the already-shown message.
    file.write("$pid_demo.wfp\r\n$./pid_demo.wfp\r\n$./smooth.txt\r\n$./pid_demo.txt\r\n");
  }
  start(project);
  EXPECT_EQ(main->pageCaptions(), QStringList{"smooth.txt"});
  const QString itself = QStringLiteral(": ") + QString::fromUtf8(base::kPageIsProjectMessage);
  const QString shown = QStringLiteral(": ") + QString::fromUtf8(base::kPageShownMessage);
  EXPECT_EQ(dialogs.messages, (QStringList{"pid_demo.wfp" + itself, "./pid_demo.wfp" + itself,
                                           "./smooth.txt" + shown, "./pid_demo.txt" + shown}));

  // After an edit and a save, the main sheet starts with the new line in CRLF form. The project
  // file keeps its header and ends with the single smooth.txt page line, so none of the refused
  // lines were written back.
  main->mainEditor()->textCursor().insertText("// x\n");
  control<QToolButton>("ToolBtnSave")->click();
  EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
  const QByteArray wfp = fileBytes(project);
  EXPECT_TRUE(wfp.startsWith("#dtMsec=1\r\n")) << wfp.left(200).toStdString();
  EXPECT_TRUE(wfp.endsWith("$smooth.txt\r\n")) << wfp.right(200).toStdString();
  EXPECT_TRUE(fileBytes(QFileInfo(project).path() + "/pid_demo.txt").startsWith("// x\r\n"));
}

}  // namespace
}  // namespace orvex::app::testing
