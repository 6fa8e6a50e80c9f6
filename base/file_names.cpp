#include "base/file_names.h"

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
  result.erase(dot + 1);
  result += ext;
  return result;
}

}  // namespace orvex::base
