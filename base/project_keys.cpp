/*
 * Builds and reads the project file's keyed lines. Parameter lines are the prefix, a name and "=",
 * with a value of up to three comma-separated fields. Graph lines are the graph prefix, one digit
 * and "=". ParameterLineName recognises parameter lines for both the listing and the pruning
 * functions.
 */
#include "base/project_keys.h"

#include <algorithm>

namespace orvex::base {

ParameterFields SplitParameterFields(std::string_view text) {
  ParameterFields fields;
  const std::size_t first = text.find(',');
  // "5,0,10" splits into value, lower and upper. "5" leaves lower and upper at the struct's
  // defaults, and "1,2,3,4" puts "3,4" in upper.
  fields.value = std::string(text.substr(0, first));
  if (first == std::string_view::npos) return fields;
  const std::size_t second = text.find(',', first + 1);
  fields.lower = std::string(text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                      : second - first - 1));
  if (second != std::string_view::npos) fields.upper = std::string(text.substr(second + 1));
  return fields;
}

std::string JoinParameterFields(std::string_view value, std::string_view lower, std::string_view upper) {
  std::string text(value);
  text += ',';
  text += lower;
  text += ',';
  text += upper;
  return text;
}

std::string ParameterKey(std::string_view name) {
  std::string key(projectkey::kParameterPrefix);
  key += name;
  key += '=';
  return key;
}

std::optional<std::string> ParameterLineName(std::string_view line) {
  if (!line.starts_with(projectkey::kParameterPrefix)) return std::nullopt;
  const std::size_t equals = line.find('=');
  const std::size_t start = projectkey::kParameterPrefix.size();
  // The line needs a non-empty name before its first "=", so a "=" right after the prefix gives
  // nothing.
  if (equals == std::string_view::npos || equals == start) return std::nullopt;
  return std::string(line.substr(start, equals - start));
}

std::vector<std::string> ParameterNames(const ProjectLines& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    std::optional<std::string> name = ParameterLineName(line);
    // Names keep the order of their first appearance, and duplicates are dropped.
    if (name && std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(std::move(*name));
  }
  return names;
}

void RemoveParameterLinesExcept(ProjectLines& lines, const std::vector<std::string>& parameters) {
  std::erase_if(lines, [&](const std::string& line) {
    const std::optional<std::string> name = ParameterLineName(line);
    // Lines that are not parameter lines always stay.
    return name && std::find(parameters.begin(), parameters.end(), *name) == parameters.end();
  });
}

std::string GraphKey(int k) { return std::string(projectkey::kGraphPrefix) + std::to_string(k) + "="; }

std::optional<std::string_view> GraphLineValue(std::string_view line) {
  const std::size_t prefix = projectkey::kGraphPrefix.size();
  if (!line.starts_with(projectkey::kGraphPrefix) || line.size() < prefix + 2) return std::nullopt;
  // Accepts one digit followed by "=", so "3=" passes and "12=" does not.
  if (line[prefix] < '0' || line[prefix] > '9' || line[prefix + 1] != '=') return std::nullopt;
  return line.substr(prefix + 2);
}

}  // namespace orvex::base
