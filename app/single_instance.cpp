/*
 * Keeps one instance at a time and lets a later start hand a project to the running one.
 * SingleInstanceGuard::acquire takes a QLockFile in a shared folder. The first holder builds an
 * OpenRequestServer on a local socket in that same folder, and a later start calls handOverProject
 * against it. enterSingleInstance ties these together for the program entry and turns each outcome
 * into "go on" or an exit code.
 */
#include "app/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "app/dialogs.h"
#include "app/qt_tr.h"

namespace orvex::app {

QString SingleInstanceGuard::defaultFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  // The runtime location can be reported yet not exist, so both conditions are checked before it
  // is used.
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QDir::tempPath();
}

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire(const QString& folder) {
  auto candidate = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("Unique_ID_String.lock")));
  candidate->setStaleLockTime(0);  // only a dead owner makes a lock stale, never its age
  // A wait of 0 makes tryLock return at once instead of blocking the start.
  if (candidate->tryLock(0)) {
    lock = std::move(candidate);
    return Outcome::First;
  }
  // Only LockFailedError means another live process holds the lock; any other error (no
  // permission, say) gives NoGuard. In both cases `lock` stays empty.
  return candidate->error() == QLockFile::LockFailedError ? Outcome::AlreadyRunning : Outcome::NoGuard;
}

namespace {

// Both ends derive the socket's name from the same folder as the lock, so a second start finds the
// server of whoever holds the lock.
QString socketPath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("Unique_ID_String.open")); }

constexpr int kHandOverWaitMs = 3000;
constexpr qint64 kLongestRequest = 64 * 1024;

}  // namespace

OpenRequestServer::OpenRequestServer(const QString& folder, QObject* parent)
    : QObject(parent), server(new QLocalServer(this)) {
  // We hold the lock: a socket file left there belongs to a program that died.
  QLocalServer::removeServer(socketPath(folder));
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // When listening fails, no handler is connected, and listening() reports false.
  if (!server->listen(socketPath(folder))) return;
  connect(server, &QLocalServer::newConnection, this, [this] {
    // Drains every pending connection, because one newConnection signal can stand for several
    // clients.
    while (QLocalSocket* client = server->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        // Bounds the buffer: a client that sends more than 64 KiB without a line end is cut off.
        if (client->bytesAvailable() > kLongestRequest) {
          client->abort();
          return;
        }
        // A partial line waits for the next readyRead.
        if (!client->canReadLine()) return;
        const QString project = QString::fromUtf8(client->readLine()).trimmed();
        // The reply is sent before the signal, so the sender's wait for "ok" does not depend on
        // how long opening the project takes.
        client->write("ok\n");
        client->flush();
        client->disconnectFromServer();
        if (!project.isEmpty()) emit openRequested(project);
      });
    }
  });
}

bool OpenRequestServer::listening() const { return server->isListening(); }

bool handOverProject(const QString& folder, const QString& project) {
  QLocalSocket socket;
  socket.connectToServer(socketPath(folder));
  if (!socket.waitForConnected(kHandOverWaitMs)) return false;
  // Made absolute so the name does not depend on the receiving program's working folder.
  socket.write(QFileInfo(project).absoluteFilePath().toUtf8() + "\n");
  if (!socket.waitForBytesWritten(kHandOverWaitMs)) return false;
  // Each wait allows up to 3 s, and the reply may arrive in pieces.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(kHandOverWaitMs)) return false;
  }
  return socket.readLine().trimmed() == "ok";
}

std::optional<int> enterSingleInstance(SingleInstanceGuard& guard, const QString& folder, Dialogs& dialogs,
                                       const QString& project) {
  switch (guard.acquire(folder)) {
    case SingleInstanceGuard::Outcome::First:
      return std::nullopt;
    case SingleInstanceGuard::Outcome::NoGuard:
      dialogs.inform(QTr("MUTEXを作成できません"));
      return std::nullopt;
    case SingleInstanceGuard::Outcome::AlreadyRunning:
      // A successful hand-over ends the start silently with 0.
      if (!project.isEmpty() && handOverProject(folder, project)) return 0;
      dialogs.inform(QTr("OrvexS または OrvexR は既に起動されています"));
      return 0;
  }
  // Reached only for a value outside the three enumerators.
  return std::nullopt;
}

}  // namespace orvex::app
