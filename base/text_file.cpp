/*
 * Converts between CP932 bytes and UTF-8 text through iconv, and reads and writes whole text files
 * with that conversion. A read takes the raw bytes under a size limit, splits them into lines and
 * converts each line alone, so a failure names its line. A write converts every line first and
 * opens the file only after that. The pure conversions report a byte offset instead, and UTF-8
 * input is checked with utf8SequenceLength before iconv sees it.
 */
#include "base/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace orvex::base {
namespace {

std::string hexByte(unsigned char b) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", b);
  return buffer;
}

}  // namespace

// Masks the payload bits from the lead byte, then shifts in six bits from each continuation byte:
// E2 82 AC gives 0x20AC with length 3. Leads 0xC0 and 0xC1 could only begin overlong two-byte
// forms, so they are refused up front and only lengths 3 and 4 need the overlong test. F4 90 80 80
// still fails, since it decodes to 0x110000.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length;
  uint32_t code;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

namespace {

// Why the text at `at` could not be converted, in words for the message.
std::string describeFailure(std::string_view input, std::size_t at, bool fromCp932, bool incomplete) {
  // For CP932 the byte at the offset is shown together with the next one when there is one, as a
  // two-byte character may be rejected for either byte. Incomplete means iconv found a character
  // cut off by the end of the input.
  if (fromCp932) {
    std::string bytes = hexByte(static_cast<unsigned char>(input[at]));
    if (incomplete) return "byte " + bytes + " at the end is an incomplete CP932 (Shift-JIS) character";
    if (at + 1 < input.size()) bytes += " " + hexByte(static_cast<unsigned char>(input[at + 1]));
    return "bytes " + bytes + " are not CP932 (Shift-JIS) text";
  }
  // From convert, a length of 0 means the validation pass failed. Otherwise iconv rejected a valid
  // character that has no CP932 form, and it is quoted whole.
  std::size_t length = utf8SequenceLength(input, at);
  if (length == 0) return "byte " + hexByte(static_cast<unsigned char>(input[at])) + " is not UTF-8 text";
  return "the character \"" + std::string(input.substr(at, length)) + "\" has no CP932 (Shift-JIS) form";
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts the whole input. On failure `failedAt` gets the input offset and
// the Status says what was wrong there.
Result<std::string> convert(std::string_view input, bool fromCp932, std::size_t& failedAt) {
  iconv_t raw = fromCp932 ? iconv_open("UTF-8", "CP932") : iconv_open("CP932", "UTF-8");
  if (raw == reinterpret_cast<iconv_t>(-1)) {
    return Status::error(StatusKind::Unsupported, "this system's iconv has no CP932 conversion");
  }
  std::unique_ptr<void, IconvCloser> cd(raw);
  // Also checks UTF-8 ourselves: iconv implementations differ on surrogates and overlong forms.
  if (!fromCp932) {
    for (std::size_t at = 0; at < input.size();) {
      std::size_t length = utf8SequenceLength(input, at);
      if (length == 0) {
        failedAt = at;
        return Status::error(StatusKind::BadData, describeFailure(input, at, false, false));
      }
      at += length;
    }
  }
  // Twice the input plus 16 bytes is a first guess. On E2BIG the buffer doubles and the loop
  // resumes where iconv stopped.
  std::string out(input.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(input.data());  // iconv's signature; it never writes the input
  std::size_t inLeft = input.size();
  std::size_t outUsed = 0;
  while (inLeft > 0) {
    char* outPtr = out.data() + outUsed;
    std::size_t outLeft = out.size() - outUsed;
    // iconv advances in, inLeft, outPtr and outLeft past what it converted even when it fails, so
    // outUsed is recomputed on every pass.
    std::size_t rc = iconv(raw, &in, &inLeft, &outPtr, &outLeft);
    outUsed = out.size() - outLeft;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // On failure, in points at the start of the rejected sequence, so the count of bytes consumed
    // is its offset. errno still holds iconv's code here, because nothing since the call sets it.
    failedAt = input.size() - inLeft;
    return Status::error(StatusKind::BadData, describeFailure(input, failedAt, fromCp932, errno == EINVAL));
  }
  out.resize(outUsed);
  return out;
}

Result<std::string> convertAt(std::string_view input, bool fromCp932) {
  std::size_t failedAt = 0;
  Result<std::string> result = convert(input, fromCp932, failedAt);
  // Only BadData gets the byte offset; an Unsupported status passes through unchanged.
  if (!result && result.status().kind() == StatusKind::BadData) {
    return Status::error(StatusKind::BadData,
                         "at byte " + std::to_string(failedAt) + ": " + result.status().message());
  }
  return result;
}

Status lineFailure(const std::string& path, std::size_t lineIndex, const Status& status) {
  if (status.kind() != StatusKind::BadData) return status;
  return Status::error(StatusKind::BadData,
                       path + " line " + std::to_string(lineIndex + 1) + ": " + status.message());
}

Result<std::string> readBytes(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    return Status::error(StatusKind::IoError, path + " is a folder, not a file");
  }
  // A pipe that nobody writes would hold the open forever; opened without
  // waiting it reads as empty. Reads wait as usual after that.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::FILE* file = nullptr;
  if (fd >= 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = ::fdopen(fd, "rb");
    if (file == nullptr) {
      const int error = errno;
      ::close(fd);
      // close may change errno, so the fdopen error is restored for the message below.
      errno = error;
    }
  }
  if (file == nullptr) {
    int error = errno;
    // A missing file or a path through a non-folder is NotFound; any other open failure is
    // IoError.
    StatusKind kind = (error == ENOENT || error == ENOTDIR) ? StatusKind::NotFound : StatusKind::IoError;
    return Status::error(kind, path + ": " + std::strerror(error));
  }
  std::string bytes;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, n);
    // The size is checked after each append, so up to one 64 KiB buffer past kMaxTextFileBytes is
    // read before refusing. A file of exactly kMaxTextFileBytes is accepted.
    if (bytes.size() > kMaxTextFileBytes) {
      std::fclose(file);
      return Status::error(StatusKind::IoError, path + " is larger than 16 MiB: not a text file this program reads");
    }
  }
  // A 0 from fread means either end of file or an error; ferror tells them apart, and errno is
  // saved before fclose can change it.
  bool failed = std::ferror(file) != 0;
  int error = errno;
  std::fclose(file);
  if (failed) return Status::error(StatusKind::IoError, path + ": " + std::strerror(error));
  return bytes;
}

}  // namespace

Result<std::string> cp932ToUtf8(std::string_view bytes) { return convertAt(bytes, true); }

Result<std::string> utf8ToCp932(std::string_view text) { return convertAt(text, false); }

// Each CR or LF ends a line, and an LF right after a CR is consumed with it. "a\rb\n\nc" gives
// "a", "b", "" and "c": the text after the last break becomes a final line.
std::vector<std::string> splitLineEnds(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Whether bytes are UTF-8 with at least one character beyond ASCII: a file
// saved by an editor set to UTF-8, the commonest reason a source fails here.
bool looksLikeUtf8(std::string_view bytes) {
  bool beyondAscii = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8SequenceLength(bytes, at);
    // Any invalid sequence means the bytes are not UTF-8. Pure ASCII also returns false, so the
    // hint below appears only when a non-ASCII character decoded.
    if (length == 0) return false;
    beyondAscii = beyondAscii || length > 1;
    at += length;
  }
  return beyondAscii;
}

Result<std::vector<std::string>> readTextLines(const std::string& path) {
  Result<std::string> bytes = readBytes(path);
  if (!bytes) return bytes.status();
  std::vector<std::string> lines = splitLineEnds(*bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t failedAt = 0;
    // convert is used rather than convertAt, so the message names the file and line but no byte
    // offset. The first bad line ends the read.
    Result<std::string> utf8 = convert(lines[i], true, failedAt);
    if (!utf8) {
      const Status failure = lineFailure(path, i, utf8.status());
      if (!looksLikeUtf8(*bytes)) return failure;
      return Status::error(failure.kind(), failure.message() + " (the file looks like UTF-8: save it as Shift-JIS)");
    }
    lines[i] = std::move(*utf8);
  }
  return lines;
}

Result<std::string> readText(const std::string& path) {
  Result<std::vector<std::string>> lines = readTextLines(path);
  if (!lines) return lines.status();
  std::string text;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    // "\n" goes only between lines, so an empty file and a file holding just "\r\n" both read as
    // "".
    if (i > 0) text += '\n';
    text += (*lines)[i];
  }
  return text;
}

Status writeTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t failedAt = 0;
    Result<std::string> cp932 = convert(lines[i], false, failedAt);
    if (!cp932) return lineFailure(path, i, cp932.status());
    bytes += *cp932;
    bytes += "\r\n";
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Status::error(StatusKind::IoError, path + ": " + std::strerror(errno));
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int error = errno;
  // fclose runs even after a short write, but it replaces the saved errno only when the write
  // succeeded, so the first failure is the one reported.
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) return Status::error(StatusKind::IoError, path + ": " + std::strerror(error));
  return Status::ok();
}

Status writeText(const std::string& path, std::string_view text) {
  std::vector<std::string> lines;
  if (!text.empty()) {
    std::size_t start = 0;
    while (true) {
      std::size_t end = text.find('\n', start);
      std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      // A CR is dropped only before an LF. "a\r\nb" becomes "a" and "b", is written as
      // "a\r\nb\r\n" and reads back as "a\nb".
      if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.emplace_back(line);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  return writeTextLines(path, lines);
}

}  // namespace orvex::base
