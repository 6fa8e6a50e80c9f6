// The recent-projects list behind the File menu, kept in the settings value
// "History". The project that is open now is `current` and never listed; it
// joins the top of the list when another project replaces it or when the
// program closes (Add with an empty path). The menu itself is built by the
// main window from entries().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvex::base {

class RecentFiles {
 public:
  static constexpr int kCapacity = 16;

  // Entries are read from the "History" text: each ends at a ","; a last
  // piece without "," is ignored; ",," gives an empty entry.
  RecentFiles(int capacity, std::string_view historyText);

  // Pushes `current` (if any) to the top, removes the first entry equal to
  // path (ignoring letter case), makes path current and trims the list to
  // capacity. A relative path is stored made absolute against the working
  // folder: an entry must open the same file from wherever the program is
  // started next time.
  void Add(const std::string& path);

  // The same, a relative path taken against `folder`.
  void Add(const std::string& path, std::string_view folder);

  // Every entry followed by ",".
  std::string HistoryText() const;

  // Drops the entries beyond capacity (the menu rebuild does this).
  void trimToCapacity();

  const std::vector<std::string>& entries() const { return list; }
  const std::string& current() const { return currentPath; }

 private:
  static std::string workingFolder();  // "/" when it cannot be found out

  int capacity;
  std::string currentPath;
  std::vector<std::string> list;  // most recent first
};

// Caption of the menu item for entry j (0-based): "&1 /path/a.wfp".
std::string recentEntryCaption(int j, const std::string& path);

}  // namespace orvex::base
