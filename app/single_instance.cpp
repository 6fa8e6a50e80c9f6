#include "app/single_instance.h"

#include <QDir>
#include <QStandardPaths>

#include "app/dialogs.h"

namespace orvex::app {

QString SingleInstanceGuard::defaultFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QDir::tempPath();
}

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire(const QString& folder) {
  auto candidate = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("Unique_ID_String.lock")));
  candidate->setStaleLockTime(0);  // only a dead owner makes a lock stale, never its age
  if (candidate->tryLock(0)) {
    lock = std::move(candidate);
    return Outcome::First;
  }
  return candidate->error() == QLockFile::LockFailedError ? Outcome::AlreadyRunning : Outcome::NoGuard;
}

std::optional<int> enterSingleInstance(SingleInstanceGuard& guard, const QString& folder, Dialogs& dialogs) {
  switch (guard.acquire(folder)) {
    case SingleInstanceGuard::Outcome::First:
      return std::nullopt;
    case SingleInstanceGuard::Outcome::NoGuard:
      dialogs.inform(QStringLiteral("MUTEXを作成できません"));
      return std::nullopt;
    case SingleInstanceGuard::Outcome::AlreadyRunning:
      dialogs.inform(QStringLiteral("OrvexS または OrvexR は既に起動されています"));
      return 0;
  }
  return std::nullopt;
}

}  // namespace orvex::app
