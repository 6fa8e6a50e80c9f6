// One OrvexS (or its sibling OrvexR) at a time: both take the lock file
// "Unique_ID_String.lock" in the user's runtime folder. A lock left behind
// by a crashed instance does not block the next start: QLockFile sees that
// its owner is gone.
//
// A second start that names a project does not just give up: it hands the
// name to the running program over a local socket next to the lock, and
// the running program opens it.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QLocalServer;

namespace orvex::app {

class Dialogs;

class SingleInstanceGuard {
 public:
  enum class Outcome { First, AlreadyRunning, NoGuard };

  // The runtime folder, or the temporary folder when there is none.
  static QString defaultFolder();

  // Takes the lock in folder and holds it until the guard is destroyed.
  Outcome acquire(const QString& folder);

 private:
  std::unique_ptr<QLockFile> lock;
};

// The program entry's guard step: on AlreadyRunning hands `project` (when
// not empty) to the running program, or else shows the refusal, and gives
// the exit code (0); on NoGuard shows that the lock could not be made and
// lets the start go on; on First lets it go on silently.
std::optional<int> enterSingleInstance(SingleInstanceGuard& guard, const QString& folder, Dialogs& dialogs,
                                       const QString& project = QString());

// The running program's end of the hand-over: listens while it lives.
class OpenRequestServer : public QObject {
  Q_OBJECT
 public:
  explicit OpenRequestServer(const QString& folder, QObject* parent = nullptr);
  bool listening() const;

 signals:
  // An absolute project file name another start asked to be opened.
  void openRequested(const QString& project);

 private:
  QLocalServer* server;
};

// Sends `project` (made absolute) to a running program in `folder`; true
// once it has taken it.
bool handOverProject(const QString& folder, const QString& project);

}  // namespace orvex::app
