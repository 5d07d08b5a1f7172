// The README's first steps typed as they are written, in folders laid out as `make run` lays
// them out (its own script, scripts/run-folder.sh, run in a copy of the repository's root
// after a build): with no apple2e.rom of one's own, where the program starts in build/run,
// and with one, where it starts in the root. Ctrl+F11, F9, the path the README gives for
// "Disk 1" typed into its field, OK, Esc: the demo boots and shows its picture.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

// Every path the README tells the user to put in "Disk 1" (its lines joined as read).
std::vector<std::string> ReadmeDisk1Paths() {
  std::ifstream in(BRIMWICK_RIG_SOURCE_DIR "/README.md");
  const std::string text =
      std::regex_replace(std::string(std::istreambuf_iterator<char>(in), {}), std::regex("\\s+"), " ");
  const std::regex put("put `([^`]+)` in \"Disk 1\"");
  std::vector<std::string> paths;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), put); it != std::sregex_iterator(); ++it)
    paths.push_back((*it)[1]);
  return paths;
}

// `make run`'s layout made in root with build/ as the build folder: the folder it starts the
// program in, "" when the script failed.
std::string MakeRunFolder(const std::string& root) {
  const std::string command = "cd '" + root +
                              "' && '" BRIMWICK_RIG_SOURCE_DIR "/scripts/run-folder.sh' build 2>>'" + root +
                              "/run-folder.err'";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  if (::pclose(p) != 0) return "";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

// The parameter: a ROM of one's own in the root (ours stands in for it).
class FirstStepsRigTest : public RigTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstStepsRigTest, TheReadmesStepsTypedAsWrittenBootTheDemo) {
  const std::vector<std::string> paths = ReadmeDisk1Paths();
  ASSERT_FALSE(paths.empty()) << "the README puts no path in \"Disk 1\"";
  for (const std::string& p : paths) EXPECT_EQ(p, paths[0]) << "the README gives two paths for the demo disk";

  // The repository's root after a build: build/ holds the test ROM and the demo disk.
  namespace fs = std::filesystem;
  const std::string root = Folder() + "/repo";
  fs::create_directories(root + "/build");
  fs::copy_file(BRIMWICK_RIG_ROM, root + "/build/test-apple2e.rom");
  fs::copy_file(BRIMWICK_RIG_DEMO_DISK, root + "/build/demo.dsk");
  if (GetParam()) fs::copy_file(BRIMWICK_RIG_ROM, root + "/apple2e.rom");
  const std::string dir = MakeRunFolder(root);
  ASSERT_FALSE(dir.empty()) << "scripts/run-folder.sh failed (" << root << "/run-folder.err)";
  EXPECT_EQ(fs::weakly_canonical(dir), fs::weakly_canonical(GetParam() ? root : root + "/build/run"));
  SetStartFolder(dir);

  // 1. Power on (Ctrl+F11); 2. the test ROM's banner and its note on the empty drive.
  Start();
  Focus();
  Key("ctrl+F11");
  ASSERT_TRUE(WaitFor([&] { return TextRow(2).rfind("PRESS ESC TO BOOT IT.", 0) == 0; }, 20s))
      << "rows: \"" << TextRow(0) << "\" \"" << TextRow(1) << "\" \"" << TextRow(2) << "\"";
  // 3. Diskette (F9), the README's path in "Disk 1", OK: no box, the dialog closed.
  ASSERT_NO_FATAL_FAILURE(InsertDisk1(paths[0]));
  // The keyboard is the //e's again; Esc boots the demo.
  EscBootsTheDemo();
}

INSTANTIATE_TEST_SUITE_P(Rig, FirstStepsRigTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OwnRomInTheRoot" : "TestRomInBuildRun";
                         });
