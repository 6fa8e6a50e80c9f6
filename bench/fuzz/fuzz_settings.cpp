// The settings store: the input is the bytes of the INI file that
// QSettings("Kelmar", "OrvexS") keeps on Linux. Reads the values as the
// first show does and uses them as it does (recent list, monitor commands,
// editor font size, maintenance word, revision override), then writes them
// back as the close does and checks that a second start reads the same.
// Qt's GUI layer runs offscreen, as the program has it while it reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSettings>
#include <QtGlobal>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "base/recent_files.h"
#include "base/text_helpers.h"
#include "device/device_info.h"

namespace {

// The folder goes when the process ends, so neither a fuzzing session nor
// a test run leaves it behind. It lies in memory where there is such a
// place: every settings write ends in an fsync.
struct TempFolder {
  std::string path;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::string& folder() {
  static const TempFolder temp{[] {
    std::error_code ec;
    const std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string templ = base + "/orvex-fuzzs-XXXXXX";
    const char* made = mkdtemp(templ.data());
    if (!made) std::abort();
    return std::string(made) + "/";
  }()};
  return temp.path;
}

void writeFile(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// QSettings caches a file by name, size and modification time. The names
// stay the same (a new name per input would grow the cache without end);
// a time of its own for every input makes each one read from its bytes.
void writeInput(const std::string& path, const uint8_t* data, std::size_t size) {
  static long counter = 0;
  writeFile(path, data, size);
  const timespec times[2] = {{1000000000L + ++counter, 0}, {1000000000L + counter, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();
}

// What the first show does with the values, without the windows.
void useAtStart(const orvex::app::AppSettings& s) {
  using namespace orvex;
  base::RecentFiles recent(base::RecentFiles::kCapacity, s.History.toStdString());
  recent.trimToCapacity();
  for (std::size_t j = 0; j < recent.entries().size(); ++j) {
    (void)base::recentEntryCaption(static_cast<int>(j), recent.entries()[j]);
  }
  recent.Add(s.CodeFile.toStdString());
  recent.Add("");
  (void)recent.HistoryText();
  std::vector<std::string> commands;
  base::CommaSplit(s.CmdMon.toStdString(), commands);
  const int points = app::editorFontPoints(s);
  if (points < 1 || points > 72) __builtin_trap();
  (void)(s.mode == app::kAccessWord);
  const std::string reply = std::string(1, '\0') +
                            "Orvex-1 V 010040 EXID=0000 gMode=0 addrSW=08010000 addrTBL=08013FFC addrCMD=08020000";
  if (const Result<device::InfoReply> info = device::decodeInfoReply(reply, s.sNum)) {
    (void)device::infoSummaryLines(*info);
  }
}

// The program reads its settings with its application object in place, so
// a stored value of a GUI type ("@Variant(...)" naming a pixmap, say) is
// made as it would be there. Offscreen: no display is needed.
void ensureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "fuzz_settings";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
}

// Qt warns about every stored value it cannot make a type of; that is the
// input's damage, not a finding.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvex::app;
  ensureApplication();
  const QtMessageHandler previous = qInstallMessageHandler(quiet);
  const std::string first = folder() + "in.conf";
  writeInput(first, data, size);
  AppSettings read;
  {
    QSettings store(QString::fromStdString(first), QSettings::IniFormat);
    read = readSettings(store);
  }
  useAtStart(read);

  // The close writes what it read, the font at the size the editors got
  // (into a store of its own, so the input's damage plays no part); the next
  // start reads it back unchanged and finds nothing damaged.
  AppSettings closing = read;
  closing.FontSize = editorFontPoints(read);
  const std::string second = folder() + "out.conf";
  {
    QSettings store(QString::fromStdString(second), QSettings::IniFormat);
    store.clear();
    if (!writeSettings(store, closing, true)) __builtin_trap();
  }
  AppSettings again;
  {
    QSettings store(QString::fromStdString(second), QSettings::IniFormat);
    again = readSettings(store);
  }
  if (again.damaged || again.CodeFile != closing.CodeFile || again.History != closing.History ||
      again.CmdMon != closing.CmdMon || again.FontName != closing.FontName || again.FontSize != closing.FontSize ||
      again.FontChar != closing.FontChar || again.Color != closing.Color) {
    __builtin_trap();
  }
  std::remove(first.c_str());
  std::remove((first + ".damaged").c_str());
  std::remove(second.c_str());
  qInstallMessageHandler(previous);
  return 0;
}
