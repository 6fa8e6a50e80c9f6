#include "base/recent_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvex::base {
namespace {

using List = std::vector<std::string>;

TEST(RecentFiles, HistoryTextIsReadPieceByPiece) {
  struct Row {
    const char* history;
    List entries;
  };
  const Row rows[] = {
      {"", {}},
      {"/a.wfp,/b.wfp,", {"/a.wfp", "/b.wfp"}},
      {"/a.wfp,/b.wfp", {"/a.wfp"}},  // a last piece without "," is ignored
      {",,", {"", ""}},
      {"/x,y.wfp,", {"/x", "y.wfp"}},  // a path holding "," comes back as two
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.history);
    RecentFiles recent(RecentFiles::kCapacity, row.history);
    EXPECT_EQ(recent.entries(), row.entries);
  }
}

TEST(RecentFiles, OpeningMovesProjectsThroughTheList) {
  RecentFiles recent(16, "");
  recent.Add("/p/A.wfp");
  recent.Add("/p/B.wfp");
  recent.Add("/p/C.wfp");
  EXPECT_EQ(recent.entries(), (List{"/p/B.wfp", "/p/A.wfp"}));
  EXPECT_EQ(recent.current(), "/p/C.wfp");

  recent.Add("/p/C.wfp");  // reopening the current project leaves the entries as they were
  EXPECT_EQ(recent.entries(), (List{"/p/B.wfp", "/p/A.wfp"}));

  recent.Add("/P/a.WFP");  // an entry, spelled in other letter case, leaves the list
  EXPECT_EQ(recent.entries(), (List{"/p/C.wfp", "/p/B.wfp"}));

  recent.Add("");  // the close pushes the current project to the top
  EXPECT_EQ(recent.HistoryText(), "/P/a.WFP,/p/C.wfp,/p/B.wfp,");
  EXPECT_EQ(recent.current(), "");
}

TEST(RecentFiles, CurrentProjectIsNotListed) {
  RecentFiles recent(16, "/a.wfp,");
  recent.Add("/a.wfp");  // start-up opens the "CodeFile" project, which is the only entry
  EXPECT_TRUE(recent.entries().empty());
}

TEST(RecentFiles, EntriesAreStoredAsAbsolutePaths) {
  RecentFiles recent(16, "");
  recent.Add("examples/pid_loop/pid_loop.wfp", "/home/u/orvexs");
  EXPECT_EQ(recent.current(), "/home/u/orvexs/examples/pid_loop/pid_loop.wfp");
  recent.Add("../other/./b.wfp", "/home/u/orvexs");
  EXPECT_EQ(recent.current(), "/home/u/other/b.wfp");
  EXPECT_EQ(recent.entries(), (List{"/home/u/orvexs/examples/pid_loop/pid_loop.wfp"}));
  // the same file reached from another folder is the same entry
  recent.Add("pid_loop.wfp", "/home/u/orvexs/examples/pid_loop/");
  EXPECT_EQ(recent.entries(), (List{"/home/u/other/b.wfp"}));
  recent.Add("/abs//c.wfp", "/ignored");
  EXPECT_EQ(recent.current(), "/abs/c.wfp");
  // without a folder given, the working folder counts
  recent.Add("d.wfp");
  EXPECT_EQ(recent.current(), std::filesystem::current_path().string() + "/d.wfp");
  recent.Add("");
  EXPECT_EQ(recent.current(), "");
}

TEST(RecentFiles, CapacityKeepsTheFirstSixteen) {
  std::string history;
  for (int i = 0; i < 20; ++i) history += "/p" + std::to_string(i) + ".wfp,";
  RecentFiles recent(16, history);
  recent.trimToCapacity();
  ASSERT_EQ(recent.entries().size(), 16u);
  EXPECT_EQ(recent.entries().back(), "/p15.wfp");
  recent.Add("/new.wfp");
  recent.Add("");
  EXPECT_EQ(recent.entries().size(), 16u);
  EXPECT_EQ(recent.entries().front(), "/new.wfp");
  EXPECT_EQ(recentEntryCaption(0, "/new.wfp"), "&1 /new.wfp");
  EXPECT_EQ(recentEntryCaption(15, "/x"), "&16 /x");
}

}  // namespace
}  // namespace orvex::base
