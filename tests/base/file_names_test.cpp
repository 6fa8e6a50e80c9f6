/*
 * Checks the path-text helpers by running tables of rows, each under SCOPED_TRACE or a streamed
 * message so a failure names its input. Covers splitting a path at its last slash, turning a
 * project name into its source name, forcing an extension, and making a path absolute by text
 * alone.
 */
#include "base/file_names.h"

#include <gtest/gtest.h>

namespace orvex::base {
namespace {

TEST(FileNames, SplitAtLastSlash) {
  struct Row {
    const char* path;
    const char* name;
    const char* folder;
  };
  const Row rows[] = {
      {"/work/demo.wfp", "demo.wfp", "/work/"},
      {"demo.wfp", "demo.wfp", ""},
      {"/work/sub/", "", "/work/sub/"},
      {"/", "", "/"},
      {"", "", ""},
      {"/my.dir/x", "x", "/my.dir/"},
      {"a\\b.txt", "a\\b.txt", ""},  // a backslash is an ordinary character here
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(FileNamePart(row.path), row.name);
    EXPECT_EQ(FolderPart(row.path), row.folder);
    // The folder part followed by the name part must give back the whole path, so no character is
    // lost or added; for example, "/work/sub/" splits into "/work/sub/" and "".
    EXPECT_EQ(FolderPart(row.path) + FileNamePart(row.path), row.path);
  }
}

TEST(FileNames, SourceNameOf) {
  struct Row {
    const char* project;
    const char* source;
  };
  // The rows expect the first ".wfp" in the name part to become ".txt", and a name with no exact
  // ".wfp" to gain ".txt" at its end.
  const Row rows[] = {
      {"/w/demo.wfp", "/w/demo.txt"},
      {"/w/demo", "/w/demo.txt"},
      {"/w/a.wfp.wfp", "/w/a.txt.wfp"},  // only the first ".wfp" changes
      {"/x.wfp/demo", "/x.wfp/demo.txt"},  // the folder is never touched
      {"/w/demo.WFP", "/w/demo.WFP.txt"},  // exact comparison
      {"demo.wfp", "demo.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.project);
    EXPECT_EQ(SourceNameOf(row.project), row.source);
  }
}

TEST(FileNames, EnsureExtensionThenSourceName) {
  // Saving as <chosen> gives <project> and <source>.
  struct Row {
    const char* chosen;
    const char* project;
    const char* source;
  };
  // The rows expect the text from the name's first dot on to be replaced by ".wfp", so "a.b.c"
  // becomes "a.wfp" and "abc." becomes "abc.wfp". A name that already holds ".wfp" is kept whole.
  const Row rows[] = {
      {"/w/abc", "/w/abc.wfp", "/w/abc.txt"},
      {"/w/abc.dat", "/w/abc.wfp", "/w/abc.txt"},
      {"/w/a.b.c", "/w/a.wfp", "/w/a.txt"},
      {"/w/abc.wfp", "/w/abc.wfp", "/w/abc.txt"},
      {"/my.dir/x", "/my.dir/x.wfp", "/my.dir/x.txt"},
      {"/w/abc.", "/w/abc.wfp", "/w/abc.txt"},
      {"/w/x.wfpold", "/w/x.wfpold", "/w/x.txtold"},  // holds ".wfp": kept as it is
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chosen);
    const std::string project = EnsureExtension(row.chosen, "wfp");
    EXPECT_EQ(project, row.project);
    EXPECT_EQ(SourceNameOf(project), row.source);
  }
  // The same rules hold for an extension other than "wfp".
  EXPECT_EQ(EnsureExtension("/w/page", "txt"), "/w/page.txt");
  EXPECT_EQ(EnsureExtension("/w/page.txt", "txt"), "/w/page.txt");
  EXPECT_EQ(EnsureExtension("/w/page.c", "txt"), "/w/page.txt");
}

TEST(FileNames, AbsolutePathByTextAlone) {
  struct Row {
    const char* path;
    const char* base;
    const char* absolute;
  };
  // Expected: "." and empty steps are dropped, ".." removes the step before it, a trailing slash
  // goes, and an empty path stays empty instead of becoming the base.
  const Row rows[] = {
      {"a.wfp", "/w", "/w/a.wfp"},
      {"sub/../a.wfp", "/w/", "/w/a.wfp"},
      {"./x/./a.wfp", "/w", "/w/x/a.wfp"},
      {"../../../a.wfp", "/w", "/a.wfp"},  // no step above the root
      {"/p//q/a.wfp", "/w", "/p/q/a.wfp"},
      {"/p/q/", "/w", "/p/q"},
      {"", "/w", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(AbsolutePath(row.path, row.base), row.absolute) << row.path;
}

}  // namespace
}  // namespace orvex::base
