/*
 * Builds the compiler input from files on disk. A path without ".wfp" is read as a single main
 * sheet. A project path reads its lines, the main sheet from SourceNameOf, its parameter names,
 * and then each "$" page in line order. Pages that are nameless or clash with another file go into
 * notes. An unreadable file stops the load with a Status that names it.
 */
#include "base/project_sources.h"

#include <algorithm>
#include <optional>

#include "base/file_names.h"
#include "base/i18n.h"
#include "base/project_keys.h"
#include "base/project_model.h"

namespace orvex::base {
namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  // The comparison is case-sensitive, so "x.WFP" is read as a single source file.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Keeps the kind of the failure and puts the subject in front of its message.
Status withSubject(const Status& status, const std::string& subject) {
  return Status::error(status.kind(), subject + ": " + status.message());
}

}  // namespace

Result<ProjectSources> loadProjectSources(const std::string& path) {
  ProjectSources sources;
  compiler::CompileInput& input = sources.input;
  input.projectFolder = FolderPart(path);

  if (!endsWith(path, ".wfp")) {
    Result<std::string> text = LoadSourceText(path);
    if (!text) return withSubject(text.status(), "source file");
    input.mainSheet = {FileNamePart(path), *text};
    return sources;
  }

  Result<ProjectLines> lines = LoadProjectLines(path);
  if (!lines) return withSubject(lines.status(), "project file");
  const std::string sourcePath = SourceNameOf(path);
  Result<std::string> mainText = LoadSourceText(sourcePath);
  if (!mainText) return withSubject(mainText.status(), "main source of the project");
  input.mainSheet = {FileNamePart(sourcePath), *mainText};
  // This must run before TakePageNames, which removes every line containing "$", including any "@"
  // line that happens to hold one.
  input.knownParameters = ParameterNames(*lines);

  for (const std::string& name : TakePageNames(*lines)) {
    if (name.empty()) {  // a bare "$" names no file; the folder itself is no page
      sources.notes.push_back("a page line \"$\" without a file name is left out");
      continue;
    }
    // The list is rebuilt from the pages accepted so far, so a second line naming the same page
    // clashes with the first and is noted.
    std::vector<std::string> open;
    for (const compiler::SourcePage& page : input.pageSheets) open.push_back(page.caption);
    if (std::optional<std::string> problem = pageNameProblem(path, open, name)) {
      sources.notes.push_back(name + ": " + *problem);
      continue;
    }
    Result<std::string> text = LoadSourceText(input.projectFolder + name);
    // One unreadable page fails the whole load, and the notes gathered so far are dropped.
    if (!text) return withSubject(text.status(), TrF("{0} を読めません", name));
    input.pageSheets.push_back({name, *text});
  }
  return sources;
}

}  // namespace orvex::base
