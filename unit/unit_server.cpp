/*
 * Runs a VirtualUnit behind one Unix-domain stream socket: it checks and claims the socket path,
 * then loops on the monotonic clock until stopped. Each pass advances the unit, drains its output
 * toward the attached PC and polls the listener, the stop descriptor and the client. The poll
 * timeout comes from unit.nextDue and is capped at 50 ms. After the poll it handles the stop, a
 * new connection and incoming bytes, in that order. On every exit the descriptors are closed and
 * the socket file is unlinked.
 */
#include "unit/unit_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace orvex::unit {

namespace {

// Reads errno, so it must be called right after the failing call, before anything else can
// overwrite errno.
Status sysError(const std::string& what) {
  return Status::error(StatusKind::IoError, what + ": " + std::strerror(errno));
}

// The memset leaves sun_path zero-filled, so refusing a path of sizeof sun_path bytes or more
// keeps room for the terminating NUL.
bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Whether another process still listens on a socket file.
bool someoneListens(const sockaddr_un& address) {
  // A successful connect means a live listener. Any failure, including failing to create the
  // probe, is taken as a stale socket file.
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return live;
}

// Owns one descriptor. Both reset and destruction close the old one, and copying is deleted so the
// descriptor is never closed twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void reset(int next = -1) {
    if (fd >= 0) ::close(fd);
    fd = next;
  }
  int get() const { return fd; }

 private:
  int fd;
};

}  // namespace

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Status serveUnit(VirtualUnit& unit, const ServerOptions& options, const VirtualUnit::Log& log) {
  sockaddr_un address;
  if (!fillAddress(options.socketPath, address)) {
    return Status::error(StatusKind::BadData, "socket path '" + options.socketPath + "' is empty or longer than " +
                                                  std::to_string(sizeof address.sun_path - 1) + " bytes");
  }
  struct stat info;
  // lstat does not follow symlinks, so a symlink at the path is refused as not a socket.
  if (::lstat(options.socketPath.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      return Status::error(StatusKind::BadData, options.socketPath + " exists and is not a socket");
    }
    // A live listener is refused. Otherwise the stale file is unlinked so that bind can create the
    // socket again.
    if (someoneListens(address)) {
      return Status::error(StatusKind::IoError, "another unit already listens on " + options.socketPath);
    }
    ::unlink(options.socketPath.c_str());
  }
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return sysError("socket");
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return sysError("cannot listen on " + options.socketPath);
  }
  // A second PC is accepted and then closed at once, so a small backlog is enough.
  if (::listen(listener.get(), 4) != 0) return sysError("listen");
  // Non-blocking, so accept4 returns instead of stalling the loop if the queued connection has
  // already gone.
  setNonBlocking(listener.get());
  log("listening on " + options.socketPath);

  const double started = monotonicSeconds();
  Fd client;
  std::string pending;  // output not yet taken by the PC
  Status result;
  for (;;) {
    const double now = monotonicSeconds();
    // Unplugging is checked first in each pass, against the time read at the top of that pass.
    if (options.unplugAfter >= 0 && now - started >= options.unplugAfter) {
      log("unplugged (fault unplug)");
      break;
    }
    unit.advance(now);
    if (client.get() >= 0) {
      pending += unit.takeOutput();
      while (!pending.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. Sending repeats until the kernel
        // buffer is full or pending is empty.
        const ssize_t sent = ::send(client.get(), pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
          pending.erase(0, static_cast<std::size_t>(sent));
          continue;
        }
        // EAGAIN keeps the rest for the next pass. Any other error, or a send of zero bytes, drops
        // the client and its pending output.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        log("PC gone while sending");
        client.reset();
        pending.clear();
        break;
      }
      // The bridge keeps a bounded buffer; a PC that never reads loses the oldest.
      if (pending.size() > VirtualUnit::kOutputLimit) pending.erase(0, pending.size() - VirtualUnit::kOutputLimit);
    } else {
      // Draining here keeps the unit's own output buffer from growing while no PC is attached.
      unit.takeOutput();  // nobody attached: the bytes go nowhere
    }

    pollfd fds[3];
    nfds_t count = 0;
    // The listener is always at index 0 and the stop descriptor at 1 when present, so the client
    // is at clientAt, which is 1 or 2.
    fds[count++] = {listener.get(), POLLIN, 0};
    if (options.stopFd >= 0) fds[count++] = {options.stopFd, POLLIN, 0};
    const nfds_t clientAt = count;
    if (client.get() >= 0) {
      // POLLOUT is asked for only while output is pending, so poll wakes when the socket can take
      // more.
      fds[count++] = {client.get(), static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
    }
    double wait = unit.nextDue(monotonicSeconds());
    // Nothing due (negative) or more than 50 ms maps to 50 ms. For example, nextDue 0.2 becomes
    // 0.05.
    if (wait < 0 || wait > 0.05) wait = 0.05;
    if (options.unplugAfter >= 0) wait = std::min(wait, std::max(0.0, started + options.unplugAfter - now));
    // Rounding up turns a wait of 0.3 ms into 1 ms rather than a zero timeout that would spin.
    const int timeoutMs = static_cast<int>(std::ceil(wait * 1000.0));
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready < 0) {
      // EINTR restarts the pass from the top.
      if (errno == EINTR) continue;
      result = sysError("poll");
      break;
    }
    // A stop request wins over a connection or data that arrived in the same poll.
    if (options.stopFd >= 0 && (fds[1].revents & POLLIN)) {
      log("stopping");
      break;
    }
    if (fds[0].revents & POLLIN) {
      const int incoming = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (incoming >= 0) {
        if (client.get() >= 0) {
          log("second PC refused: the unit is in use");
          ::close(incoming);
        } else {
          // A new PC starts clean: stale pending bytes and unsent unit output are discarded, and
          // the parser forgets any half frame.
          client.reset(incoming);
          pending.clear();
          unit.takeOutput();
          unit.connectionChanged();
          log("PC attached");
        }
      }
    }
    // POLLHUP and POLLERR also lead to recv, which then returns 0 or an error and detaches the
    // client.
    if (client.get() >= 0 && (fds[clientAt].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[4096];
      const ssize_t got = ::recv(client.get(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        unit.receive(std::string_view(buffer, static_cast<std::size_t>(got)), monotonicSeconds());
      } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        log("PC detached");
        client.reset();
        pending.clear();
        unit.connectionChanged();
      }
    }
  }
  // Only a poll failure sets result. A stop or an unplug returns the default-constructed Status.
  client.reset();
  listener.reset();
  ::unlink(options.socketPath.c_str());
  return result;
}

}  // namespace orvex::unit
