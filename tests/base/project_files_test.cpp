#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/project_model.h"
#include "base/project_sources.h"
#include "base/safe_write.h"

namespace orvex::base {
namespace {

namespace fs = std::filesystem;

class ProjectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("orvex_project_files_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string path(const std::string& name) const { return (folder / name).string(); }
  static std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::size_t fileCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  fs::path folder;
};

TEST_F(ProjectFiles, TwoPageProjectRoundTripsInCp932) {
  ProjectLines lines = NewProjectLines();
  SetLineValue(lines, "#viewSim=", "0");
  lines.push_back("@ゲイン=1.5,0.0,2.0");
  const PageText mainSheet{"demo.txt", "// 制御の実験\nvar y;\nproc{\n\ty = 1;\n}\n"};
  const std::vector<PageText> pages{{"sub.txt", "// 副ページ\nvar z;"}, {"フィルタ.txt", ""}};

  ASSERT_TRUE(SaveProjectFiles(path("demo.wfp"), lines, mainSheet, pages).isOk());

  // On disk: CP932 bytes, CR LF after every line, page lines last.
  const std::string wfp = bytesOf(path("demo.wfp"));
  EXPECT_NE(wfp.find("#conChk=\r\n#viewSim=0\r\n"), std::string::npos);
  EXPECT_TRUE(wfp.ends_with("$sub.txt\r\n$\x83t\x83\x42\x83\x8b\x83^.txt\r\n")) << wfp;
  EXPECT_EQ(bytesOf(path("sub.txt")), "// \x95\x9b\x83y\x81[\x83W\r\nvar z;\r\n");
  EXPECT_TRUE(bytesOf(path("demo.txt")).starts_with("// \x90\xa7\x8c\xe4\x82\xcc\x8e\xc0\x8c\xb1\r\n"));
  EXPECT_EQ(bytesOf(path("フィルタ.txt")), "");

  // And back.
  Result<ProjectLines> loaded = LoadProjectLines(path("demo.wfp"));
  ASSERT_TRUE(loaded.isOk()) << loaded.status().toString();
  EXPECT_EQ(TakePageNames(*loaded), (std::vector<std::string>{"sub.txt", "フィルタ.txt"}));
  EXPECT_EQ(*loaded, ProjectLines(lines.begin(), lines.end() - 2));  // all but the page lines
  EXPECT_EQ(GetLineValue(*loaded, "@ゲイン=", ""), "1.5,0.0,2.0");

  Result<std::string> mainText = LoadSourceText(path("demo.txt"));
  ASSERT_TRUE(mainText.isOk());
  EXPECT_EQ(*mainText, mainSheet.text);
  EXPECT_EQ(*LoadSourceText(path("sub.txt")), pages[0].text);
  EXPECT_EQ(*LoadSourceText(path("フィルタ.txt")), "");
}

TEST_F(ProjectFiles, FailedSaveLeavesTheOldFileAndNoLeftovers) {
  const std::string file = path("keep.txt");
  ASSERT_TRUE(SaveSourceText(file, "old text").isOk());

  // A character CP932 cannot hold fails before anything is written.
  const Status bad = SaveSourceText(file, "line one\nsmile \xF0\x9F\x98\x80");
  EXPECT_EQ(bad.kind(), StatusKind::BadData);
  EXPECT_NE(bad.message().find("line 2"), std::string::npos) << bad.message();
  EXPECT_EQ(bytesOf(file), "old text\r\n");
  EXPECT_EQ(fileCount(), 1u);

  // A folder in the way of the target is refused without touching anything.
  fs::create_directories(folder / "dir.txt");
  EXPECT_EQ(SaveSourceText(path("dir.txt"), "x").kind(), StatusKind::IoError);
  EXPECT_EQ(fileCount(), 2u);

  // A missing folder is an I/O error, not a crash.
  EXPECT_EQ(SaveProjectLines(path("no/such/folder.wfp"), {"#a=1"}).kind(), StatusKind::IoError);
}

TEST_F(ProjectFiles, ReplacingKeepsPermissionBits) {
  const std::string file = path("mode.txt");
  ASSERT_TRUE(writeFileReplacing(file, "a").isOk());
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(writeFileReplacing(file, "b").isOk());
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(bytesOf(file), "b");
}

TEST_F(ProjectFiles, ReplacingFollowsLinksAndLeavesPipesInPlace) {
  // A link keeps pointing at its file, which gets the new bytes.
  const std::string real = path("real.csv");
  ASSERT_TRUE(writeFileReplacing(real, "old").isOk());
  fs::create_symlink(real, path("link.csv"));
  ASSERT_TRUE(writeFileReplacing(path("link.csv"), "new").isOk());
  EXPECT_TRUE(fs::is_symlink(path("link.csv")));
  EXPECT_EQ(bytesOf(real), "new");

  // A FIFO (like /dev/null or /dev/stdout) is written, never replaced by a file.
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // so the writer's open does not wait
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(writeFileReplacing(fifo, "through the pipe").isOk());
  char got[64] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 16);
  ::close(reader);
  EXPECT_STREQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(fileCount(), 3u);  // no temporary left behind
}

TEST_F(ProjectFiles, UnreadableFilesAreReportedNotGuessed) {
  EXPECT_EQ(LoadProjectLines(path("missing.wfp")).status().kind(), StatusKind::NotFound);
  std::ofstream(path("bad.txt"), std::ios::binary) << "ok\r\n\x81\r\n";  // a lead byte with no trail
  EXPECT_EQ(LoadSourceText(path("bad.txt")).status().kind(), StatusKind::BadData);
}

// Page lines that name the project itself, its main sheet or one page twice,
// under any spelling, and links that point at each other: each is left out
// with a note or reported, and nothing is ever saved over the project.
TEST_F(ProjectFiles, PageLinesThatNameTheProjectOrLoopAreRefused) {
  ProjectLines lines = NewProjectLines();
  ASSERT_TRUE(SaveProjectFiles(path("p.wfp"), lines, {"p.txt", "var y;\nproc{ y = 1; }"}, {{"a.txt", "var a;"}}).isOk());
  fs::create_symlink("p.wfp", folder / "link.wfp");
  fs::create_directories(folder / "sub");
  struct Row {
    const char* page;
    std::vector<std::string> open;
    std::optional<std::string> problem;
  };
  const Row rows[] = {
      {"p.wfp", {}, kPageIsProjectMessage},
      {"./p.wfp", {}, kPageIsProjectMessage},
      {"sub/../p.wfp", {}, kPageIsProjectMessage},
      {"link.wfp", {}, kPageIsProjectMessage},
      {"p.txt", {}, kPageShownMessage},
      {"./p.txt", {}, kPageShownMessage},
      {"a.txt", {"a.txt"}, kPageShownMessage},
      {"./a.txt", {"a.txt"}, kPageShownMessage},
      {"a.txt", {}, std::nullopt},
      {"new.txt", {"a.txt"}, std::nullopt},  // not there yet: a page saved later
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    EXPECT_EQ(pageNameProblem(path("p.wfp"), row.open, row.page), row.problem);
  }

  // Opened for a compile: every such line is a note, the project stays usable.
  ProjectLines named = *LoadProjectLines(path("p.wfp"));
  RemoveLinesWithPrefix(named, "$");
  for (const char* page : {"$p.wfp", "$a.txt", "$./a.txt", "$link.wfp", "$./p.txt"}) named.push_back(page);
  ASSERT_TRUE(SaveProjectLines(path("p.wfp"), named).isOk());
  Result<ProjectSources> sources = loadProjectSources(path("p.wfp"));
  ASSERT_TRUE(sources) << sources.status().message();
  ASSERT_EQ(sources->input.pageSheets.size(), 1u);
  EXPECT_EQ(sources->input.pageSheets[0].caption, "a.txt");
  EXPECT_EQ(sources->notes.size(), 4u);
  EXPECT_EQ(sources->notes[0], std::string("p.wfp: ") + kPageIsProjectMessage);

  // Links that name each other in a loop cannot be read: a clear failure,
  // at once.
  fs::create_symlink("loop2.txt", folder / "loop1.txt");
  fs::create_symlink("loop1.txt", folder / "loop2.txt");
  named.push_back("$loop1.txt");
  ASSERT_TRUE(SaveProjectLines(path("p.wfp"), named).isOk());
  Result<ProjectSources> looped = loadProjectSources(path("p.wfp"));
  ASSERT_FALSE(looped);
  EXPECT_NE(looped.status().message().find("loop1.txt"), std::string::npos) << looped.status().message();

  // A save with a page that is the project file writes nothing at all.
  const std::string before = bytesOf(path("p.wfp"));
  for (const char* page : {"p.wfp", "./p.wfp", "link.wfp", "p.txt"}) {
    SCOPED_TRACE(page);
    ProjectLines again = named;
    const Status saved = SaveProjectFiles(path("p.wfp"), again, {"p.txt", "changed"}, {{page, "page text"}});
    EXPECT_EQ(saved.kind(), StatusKind::BadData);
    EXPECT_EQ(bytesOf(path("p.wfp")), before);
    EXPECT_EQ(bytesOf(path("p.txt")), "var y;\r\nproc{ y = 1; }\r\n");
  }
}

}  // namespace
}  // namespace orvex::base
