// One OrvexS (or its sibling OrvexR) at a time: both take the lock file
// "Unique_ID_String.lock" in the user's runtime folder. A lock left behind
// by a crashed instance does not block the next start: QLockFile sees that
// its owner is gone.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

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

// The program entry's guard step: on AlreadyRunning shows the refusal and
// gives the exit code (0); on NoGuard shows that the lock could not be made
// and lets the start go on; on First lets it go on silently.
std::optional<int> enterSingleInstance(SingleInstanceGuard& guard, const QString& folder, Dialogs& dialogs);

}  // namespace orvex::app
