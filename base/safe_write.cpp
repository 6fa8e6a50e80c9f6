/*
 * Replaces a file whole by writing a temporary file and renaming it over the target. A folder is
 * refused. A device or a pipe is written in place. A symbolic link is followed to its final file,
 * so the link itself stays. The temporary file gets the old file's permission bits, or umask-based
 * ones for a new file, and is synced before the rename. writeCp932LinesReplacing converts every
 * line before anything is written.
 */
#include "base/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/file_names.h"
#include "base/text_file.h"

namespace orvex::base {

namespace {

Status ioError(const std::string& path, int error) {
  return Status::error(StatusKind::IoError, path + ": " + std::strerror(error));
}

// Permission bits for a new file: what open() with 0666 would give.
mode_t newFileMode() {
  // umask can only be read by setting it, so the old mask is put back at once. With a mask of 022
  // the result is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A device or a pipe (/dev/null, /dev/stdout, a FIFO) is no file to replace:
// renaming over it would put a plain file where the device node was.
Status writeInPlace(const std::string& path, std::string_view bytes) {
  // There is no O_CREAT here: this is only reached for a path that already exists.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return ioError(path, errno);
  std::size_t written = 0;
  // write may write fewer bytes than asked. The loop goes on from the written count and retries
  // when a signal interrupts the call.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return ioError(path, error);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return ioError(path, errno);
  return Status::ok();
}

}  // namespace

Status writeFileReplacing(const std::string& path, std::string_view bytes) {
  struct stat existing {};
  // stat follows links, so exists and the mode describe the link's target. A link whose target is
  // missing counts as not existing.
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    return Status::error(StatusKind::IoError, path + " is a folder, not a file");
  }
  if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(path, bytes);

  // Through a symbolic link the file it names is replaced and the link stays.
  std::string target = path;
  struct stat link {};
  // canonical resolves every link down to the final file. If it fails, target stays as the given
  // path.
  if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (!ec) target = resolved.string();
  }
  const std::string folder = FolderPart(target);
  // The temporary file lies in the target's folder, so the rename stays on one filesystem. mkstemp
  // replaces the six X's with a unique name.
  std::string temporary = (folder.empty() ? std::string("./") : folder) + "." + FileNamePart(target) + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return ioError(path, errno);

  // Errors are reported under the caller's path, not the temporary name.
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return ioError(path, error);
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file as 0600, so the bits are set before the rename. The new file
  // therefore never appears with the wrong permissions. The mask 07777 keeps the setuid, setgid
  // and sticky bits.
  if (::fchmod(fd, exists ? (existing.st_mode & 07777) : newFileMode()) != 0) return fail(errno);
  // The data must be on disk before the name switches. Without this, a crash could leave the
  // target name on an empty or partial file.
  if (::fsync(fd) != 0) return fail(errno);
  // After a failed close the descriptor is no longer valid, so fail, which closes it again, is not
  // used here.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return ioError(path, error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return ioError(path, error);
  }
  return Status::ok();
}

Status writeCp932LinesReplacing(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The whole text is built before the write, so a line CP932 cannot hold stops everything
    // before any file is touched. The line number in the error counts from 1.
    Result<std::string> converted = utf8ToCp932(lines[i]);
    if (!converted) {
      return Status::error(converted.status().kind(),
                           path + " line " + std::to_string(i + 1) + ": " + converted.status().message());
    }
    bytes += *converted;
    // Every line, the last included, is followed by CR LF: {"a","b"} becomes "a\r\nb\r\n", and an
    // empty list gives an empty file.
    bytes += "\r\n";
  }
  return writeFileReplacing(path, bytes);
}

}  // namespace orvex::base
