/*
 * Keeps the recent-projects list and the project that is open now. Add first moves the current
 * path to the top of the list. It then removes an entry that matches the new path, ignoring case,
 * makes the new path current and trims the list to capacity. The history text is split into
 * entries when the object is built and joined again on request.
 */
#include "base/recent_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/file_names.h"
#include "base/text_helpers.h"

namespace orvex::base {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

}  // namespace

RecentFiles::RecentFiles(int capacity, std::string_view historyText) : capacity(capacity) {
  CommaSplit(historyText, list);
}

void RecentFiles::Add(const std::string& path) {
  Add(path, workingFolder());
}

void RecentFiles::Add(const std::string& relativeOrAbsolute, std::string_view folder) {
  const std::string path = AbsolutePath(relativeOrAbsolute, folder);
  // Example: current "/a", list ["/b"], then Add("/b"). The list becomes ["/a","/b"], the "/b"
  // entry is removed, and current becomes "/b". With an empty path, only the push happens.
  if (!currentPath.empty()) list.insert(list.begin(), currentPath);
  if (!path.empty()) {
    auto same = std::find_if(list.begin(), list.end(), [&](const std::string& e) { return sameIgnoringCase(e, path); });
    if (same != list.end()) list.erase(same);
  }
  currentPath = path;
  trimToCapacity();
}

std::string RecentFiles::workingFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string("/") : folder.string();
}

void RecentFiles::trimToCapacity() {
  // A negative capacity empties the list.
  if (static_cast<int>(list.size()) > capacity) list.resize(static_cast<std::size_t>(std::max(capacity, 0)));
}

std::string RecentFiles::HistoryText() const { return CommaJoin(list); }

// j=0 with "/p/a.wfp" gives "&1 /p/a.wfp".
std::string recentEntryCaption(int j, const std::string& path) { return "&" + std::to_string(j + 1) + " " + path; }

}  // namespace orvex::base
