/*
 * Splits paths at the last "/" through nameStart, so each edit touches only the file-name part and
 * copies the folder text unchanged. AbsolutePath alone works on whole paths, by std::filesystem's
 * lexical rules.
 */
#include "base/file_names.h"

#include <filesystem>

namespace orvex::base {

namespace {

// Index where the file-name part begins.
std::size_t nameStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string FileNamePart(std::string_view path) { return std::string(path.substr(nameStart(path))); }

std::string FolderPart(std::string_view path) { return std::string(path.substr(0, nameStart(path))); }

std::string SourceNameOf(std::string_view projectPath) {
  const std::size_t start = nameStart(projectPath);
  std::string result(projectPath);
  // The first ".wfp" in the name is replaced wherever it stands, so "a.wfp.bak" becomes
  // "a.txt.bak".
  const std::size_t hit = result.find(".wfp", start);
  if (hit == std::string::npos) return result + ".txt";
  result.replace(hit, 4, ".txt");
  return result;
}

std::string EnsureExtension(std::string_view path, std::string_view ext) {
  const std::size_t start = nameStart(path);
  std::string result(path);
  const std::string dotted = "." + std::string(ext);
  if (result.find(dotted, start) != std::string::npos) return result;
  const std::size_t dot = result.find('.', start);
  if (dot == std::string::npos) return result + dotted;
  // Keeps the dot and drops the rest: "d.v/a.b.c" with "txt" gives "d.v/a.txt".
  result.erase(dot + 1);
  result += ext;
  return result;
}

std::string AbsolutePath(std::string_view path, std::string_view base) {
  if (path.empty()) return {};
  std::filesystem::path full(path);
  if (!full.is_absolute()) full = std::filesystem::path(base) / full;
  // Base "/a/b" and path "../x/./y" give "/a/x/y". The size test below leaves the root "/" whole.
  std::string text = full.lexically_normal().string();
  // "/a/b/" from a path that named a folder: the entry names the folder itself
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace orvex::base
