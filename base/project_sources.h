// Gathering what a compile reads from disk: the main sheet and the pages of a
// project file, or one source file on its own. Used where no editor holds the
// texts (the command-line program); the desktop program compiles what its
// editors show.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "compiler/compile_result.h"

namespace orvex::base {

struct ProjectSources {
  compiler::CompileInput input;    // captions, texts, the folder for includes, the parameters; no device
  std::vector<std::string> notes;  // pages left out, in the words the desktop program shows
};

// A path ending in ".wfp" is a project: its main sheet is SourceNameOf(path)
// and its pages are the files its "$" lines name, in the project's folder and
// in line order. A page named twice, named like the main sheet or naming the
// project file itself (under any spelling, see pageNameProblem) is left out
// with a note, as opening the project does; so is a "$" line without a
// name. The project's "@" lines give the known parameters. Any other path
// is a single
// source: the main sheet, no pages. The folder of the path is where included
// files are read from.
// A project file, main source or page that cannot be read is a failure whose
// Status names the file.
Result<ProjectSources> loadProjectSources(const std::string& path);

}  // namespace orvex::base
