/*
 * Gives the programs a UsbLink that talks to the virtual unit over a Unix-domain stream socket
 * instead of the bridge. The socket is non-blocking, and every byte taken from it is kept in
 * received until read hands it out; write, read, queueStatus and purge all refill that buffer
 * through fillReceived. A peer that closes or errors marks the link closed by setting fd to -1,
 * and open, close and a failed send all clear the buffer.
 */
#include "device/socket_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvex::device {

namespace {
constexpr int kWriteWaitMs = 3000;

// The address is zeroed first and paths as long as sun_path are refused, so at least one zero byte
// always ends the copied path.
bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}
}  // namespace

SocketLink::SocketLink(std::string path) : socketPath(std::move(path)) {}

SocketLink::~SocketLink() { close(); }

Status SocketLink::notOpen() const {
  return Status::error(StatusKind::IoError, "the virtual unit at " + socketPath + " is not connected");
}

// Any earlier connection and its buffered bytes are dropped first, so a refused open leaves the
// link closed.
Status SocketLink::open(std::string_view description) {
  close();
  if (description != kUnitDescription) {
    return Status::error(StatusKind::NotFound, "USB device \"" + std::string(description) + "\" not found");
  }
  sockaddr_un address;
  if (!fillAddress(socketPath, address)) {
    return Status::error(StatusKind::BadData, "socket path '" + socketPath + "' is empty or too long");
  }
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return Status::error(StatusKind::IoError, std::string("socket: ") + std::strerror(errno));
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const std::string why = std::strerror(errno);
    ::close(s);
    return Status::error(StatusKind::NotFound, "no virtual unit at " + socketPath + " (" + why + ")");
  }
  fd = s;
  received.clear();
  return Status::ok();
}

Result<std::vector<DeviceNode>> SocketLink::listDevices() {
  std::vector<DeviceNode> nodes;
  struct stat info;
  // The unit is listed while the link is open, or when a socket file exists at the path; a plain
  // file there lists nothing.
  if (isOpen() || (::stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))) {
    DeviceNode node;
    node.flags = isOpen() ? 0x1 : 0x0;  // opened by us, as the bridge library reports it
    node.type = 8;
    node.id = 0x04036001;
    node.locId = 0;
    node.serialNumber = "VIRTUAL";
    node.description = std::string(kUnitDescription);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// Loops until every byte is accepted, resuming after partial sends, so a success always equals
// bytes.size().
Result<std::size_t> SocketLink::write(std::string_view bytes) {
  if (!isOpen()) return notOpen();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The unit is not reading; take what it sends meanwhile so neither side waits on the other.
      if (Status s = fillReceived(); !s) return s;
      pollfd p{fd, POLLOUT, 0};
      // A timeout and a poll error both end the write here, leaving the link open, with the count
      // already sent in the message.
      if (::poll(&p, 1, kWriteWaitMs) <= 0) {
        return Status::error(StatusKind::IoError, "the virtual unit takes no data (" + std::to_string(done) + " of " +
                                                      std::to_string(bytes.size()) + " bytes sent)");
      }
      continue;
    }
    const std::string why = std::strerror(errno);
    // Any other send error closes the link, which also drops the buffered bytes.
    close();
    return Status::error(StatusKind::IoError, "the virtual unit went away: " + why);
  }
  return done;
}

// Drains until the socket would block, so one call takes everything the peer has sent so far.
Status SocketLink::fillReceived() {
  if (!isOpen()) return notOpen();
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      received.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Status::ok();
    const std::string why = got == 0 ? std::string("connection closed") : std::strerror(errno);
    ::close(fd);
    fd = -1;
    return Status::error(StatusKind::IoError, "the virtual unit went away (" + why + ")");
  }
}

// Never waits: with 4 bytes buffered, 3 on the socket and count 10, it returns 7 bytes, and it
// returns an empty string when nothing has arrived.
Result<std::string> SocketLink::read(std::size_t count) {
  if (!isOpen()) return notOpen();
  if (received.size() < count) {
    if (Status s = fillReceived(); !s) return s;
  }
  const std::size_t n = std::min(count, received.size());
  std::string out = received.substr(0, n);
  received.erase(0, n);
  return out;
}

Result<std::size_t> SocketLink::queueStatus() {
  if (!isOpen()) return notOpen();
  if (Status s = fillReceived(); !s) return s;
  return received.size();
}

// A receive purge takes what is on the socket before clearing, so bytes already sent by the unit
// are dropped too; the clear happens even when the refill failed.
Status SocketLink::purge(unsigned mask) {
  if (!isOpen()) return notOpen();
  if (mask & kPurgeReceive) {
    Status s = fillReceived();
    received.clear();
    return s;
  }
  return Status::ok();
}

void SocketLink::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  received.clear();
}

}  // namespace orvex::device
