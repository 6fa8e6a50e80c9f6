/*
 * Keeps a project file as a vector of text lines and finds settings by substring search through
 * findKey, so only the first line holding a key counts. GetLineValue, TakeLineValue and
 * SetLineValue share that search. Page lines are taken out when a project is read and are appended
 * again at the end when it is saved. The file functions pass through to the text reader and the
 * replacing writer. SaveProjectFiles checks every page path before it writes anything, then writes
 * the project lines, the main sheet and the pages, in that order.
 */
#include "base/project_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>

#include "base/file_names.h"
#include "base/project_keys.h"
#include "base/safe_write.h"
#include "base/text_file.h"

namespace orvex::base {

namespace {

// Index of the first line containing key, or lines.size().
std::size_t findKey(const ProjectLines& lines, std::string_view key) {
  // The key may stand anywhere in a line, not only at its start, and the scan stops at the first
  // line that holds it.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(key) != std::string::npos) return i;
  }
  return lines.size();
}

// Only called on a line where find succeeded. Text before the key is dropped: with key "#thin=",
// the line "x#thin=3" gives "3".
std::string valueAfterKey(const std::string& line, std::string_view key) {
  return line.substr(line.find(key) + key.size());
}

}  // namespace

std::string GetLineValue(ProjectLines& lines, std::string_view key, std::string_view defaultValue,
                         bool consume) {
  const std::size_t i = findKey(lines, key);
  if (i == lines.size()) {
    // Only a plain read adds the missing setting. A consuming read leaves the list as it was,
    // instead of appending a line and removing it again.
    if (!consume) lines.push_back(std::string(key) + std::string(defaultValue));
    return std::string(defaultValue);
  }
  std::string value = valueAfterKey(lines[i], key);
  if (consume) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  return value;
}

std::optional<std::string> TakeLineValue(ProjectLines& lines, std::string_view key) {
  const std::size_t i = findKey(lines, key);
  if (i == lines.size()) return std::nullopt;
  std::string value = valueAfterKey(lines[i], key);
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  return value;
}

void SetLineValue(ProjectLines& lines, std::string_view key, std::string_view value) {
  // The whole line is rebuilt, so any text that stood before the key on the old line is lost.
  std::string line = std::string(key) + std::string(value);
  const std::size_t i = findKey(lines, key);
  if (i == lines.size()) {
    lines.push_back(std::move(line));
  } else {
    lines[i] = std::move(line);
  }
}

void RemoveLinesWithPrefix(ProjectLines& lines, std::string_view prefix) {
  // Unlike findKey, this matches only at the start of a line, so a "$" inside some value does not
  // remove that line.
  std::erase_if(lines, [prefix](const std::string& line) { return line.starts_with(prefix); });
}

ProjectLines NewProjectLines() {
  using namespace projectkey;
  auto line = [](std::string_view key, std::string_view value) { return std::string(key) + std::string(value); };
  // "#conChk=" is written with an empty value, giving seven lines in all.
  return {line(kDtMsec, "1"), line(kTStop, "1"),  line(kTDisp, "1"), line(kTRec, "2"),
          line(kRecTime, "4"), line(kThin, "1"), line(kConChk, "")};
}

std::vector<std::string> TakePageNames(ProjectLines& lines) {
  std::vector<std::string> names;
  while (auto name = TakeLineValue(lines, projectkey::kPagePrefix)) names.push_back(std::move(*name));
  return names;
}

void WritePageLines(ProjectLines& lines, const std::vector<std::string>& captions) {
  RemoveLinesWithPrefix(lines, projectkey::kPagePrefix);
  // Appended rather than looked up: a caption could occur inside some other
  // kept line, which a key search would then overwrite.
  for (const std::string& caption : captions) lines.push_back(std::string(projectkey::kPagePrefix) + caption);
}

std::optional<int> PlacementValue(std::string_view text) {
  // from_chars takes a leading "-" but not a "+", so the "+" is removed by hand. "+-5" is refused,
  // because from_chars would otherwise read "-5".
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  long long value = 0;
  // "12px" fails because end stops at "p". "3000000000" parses as a long long but fails the range
  // check below.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  // Any text that is not empty gives at least one line. The piece after the last "\n" is always
  // kept, so "a\n" gives {"a", ""}, and JoinTextLines turns that back into "a\n".
  if (text.empty()) return lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Only a "\r" right before a "\n", or at the very end of the text, is dropped. A "\r" anywhere
    // else stays in the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

Result<ProjectLines> LoadProjectLines(const std::string& path) { return readTextLines(path); }

Status SaveProjectLines(const std::string& path, const ProjectLines& lines) {
  return writeCp932LinesReplacing(path, lines);
}

Result<std::string> LoadSourceText(const std::string& path) { return readText(path); }

// Each split line is written followed by CR LF, so "a\nb" is saved as "a\r\nb\r\n".
Status SaveSourceText(const std::string& path, std::string_view text) {
  return writeCp932LinesReplacing(path, SplitTextLines(text));
}

namespace {

// The same file: by identity when both are there, else by the path with
// "." and ".." taken out.
bool sameFile(const std::string& a, const std::string& b) {
  // File identity is compared only when both stat calls succeed, so hard links and symbolic links
  // to one file match. When either path is missing, "dir/./a.txt" and "dir/a.txt" still match by
  // their normalized spelling.
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace

std::optional<std::string> pageNameProblem(const std::string& projectPath, const std::vector<std::string>& openPages,
                                           const std::string& name) {
  const std::string folder = FolderPart(projectPath);
  const std::string page = folder + name;
  // The project file is checked first, then the main sheet, then each open page.
  if (sameFile(page, projectPath)) return std::string(Tr(kPageIsProjectMessage));
  if (sameFile(page, SourceNameOf(projectPath))) return std::string(Tr(kPageShownMessage));
  for (const std::string& open : openPages) {
    // An equal name matches at once. sameFile catches the same file under another spelling or
    // through a link.
    if (open == name || sameFile(page, folder + open)) return std::string(Tr(kPageShownMessage));
  }
  return std::nullopt;
}

Status SaveProjectFiles(const std::string& projectPath, ProjectLines& lines, const PageText& mainSheet,
                        const std::vector<PageText>& pages) {
  const std::string folder = FolderPart(projectPath);
  for (const PageText& page : pages) {
    const std::string path = folder + page.caption;
    // Every page is checked before any file is written, so a bad caption leaves all files on disk
    // untouched.
    if (sameFile(path, projectPath) || sameFile(path, folder + mainSheet.caption)) {
      return Status::error(StatusKind::BadData, path + ": a page may not be saved over the project file or its main sheet");
    }
  }
  std::vector<std::string> captions;
  for (const PageText& page : pages) captions.push_back(page.caption);
  // The caller's lines are changed here even if one of the writes below fails.
  WritePageLines(lines, captions);
  // Each write stops the save at its first failure. Files written before it stay written.
  if (Status status = SaveProjectLines(projectPath, lines); !status) return status;
  if (Status status = SaveSourceText(folder + mainSheet.caption, mainSheet.text); !status) return status;
  for (const PageText& page : pages) {
    if (Status status = SaveSourceText(folder + page.caption, page.text); !status) return status;
  }
  return Status::ok();
}

}  // namespace orvex::base
