// The hard-disk dialog as the user meets it: the Quillon card comes only from a saved
// "status.dat" (no slot list offers it), Ctrl+F9 opens its dialog while the machine runs,
// OK opens the typed image in its unit, Cancel leaves the units as they were, and an image
// that cannot be opened for reading and writing gives the message and keeps the dialog open.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

void PutInt(std::vector<char>& out, int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);  // little-endian, as "status.dat" holds it
  out.insert(out.end(), b, b + 4);
}

void PutString(std::vector<char>& out, const std::string& s) {
  out.push_back(static_cast<char>(s.size()));  // below 255 characters: one length byte
  out.insert(out.end(), s.begin(), s.end());
}

// A Quillon card's slot record: its card type, then its section (card name, type, mode,
// the two units' paths, the 512-byte buffer, 3 + 2 reserved bytes, five ints), all empty.
std::vector<char> QuillonSlotRecord() {
  constexpr int32_t kCardHdd = 4;
  std::vector<char> r;
  PutInt(r, kCardHdd);
  PutString(r, "Quillon HDD");
  PutInt(r, kCardHdd);
  PutInt(r, 0);
  PutString(r, "");
  PutString(r, "");
  r.insert(r.end(), 512 + 3 + 2, '\0');
  for (int i = 0; i < 5; ++i) PutInt(r, 0);
  return r;
}

class HardDiskRigTest : public RigTest {
 protected:
  // A "status.dat" of the default machine as the program stores it, with the Quillon card
  // put into slot 5, the empty slot just before the Disk II card of slot 6.
  void WriteStatusWithTheCard() {
    Start();
    Command(ID_APP_EXIT);
    ASSERT_EQ(WaitForExit(30s), 0) << ProgramErrors();
    const std::string path = Folder() + "/status.dat";
    std::vector<char> bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<char> diskII;
    PutInt(diskII, 2);  // CARD_DISK2: slot 6's type, then its card's name and type
    PutString(diskII, "Apple DISK II");
    PutInt(diskII, 2);
    const auto at = std::search(bytes.begin(), bytes.end(), diskII.begin(), diskII.end());
    ASSERT_NE(at, bytes.end()) << "no Disk II card in the stored file";
    const std::ptrdiff_t slot5 = (at - bytes.begin()) - 4;
    ASSERT_GE(slot5, 0);
    ASSERT_TRUE(std::all_of(bytes.begin() + slot5, at, [](char c) { return c == 0; })) << "slot 5 not empty";
    const std::vector<char> card = QuillonSlotRecord();
    bytes.erase(bytes.begin() + slot5, at);
    bytes.insert(bytes.begin() + slot5, card.begin(), card.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  RigDialog OpenDialog() {
    Focus();
    Key("ctrl+F9");
    return WaitForDialog(IDD_CONFIG_QUILLON);
  }
  static std::string StateOf(const RigDialog& d, unsigned id) {
    const RigControl* c = d.Find(id);
    return c ? c->state : "(none)";
  }
  // A control's state in the innermost open window now.
  std::string StateNow(unsigned id) {
    const std::vector<RigDialog> open = Dialogs();
    return open.empty() ? "(no dialog)" : StateOf(open.back(), id);
  }
  void TypeInto(const RigDialog& d, unsigned id, const std::string& text) {
    ClickControl(d, id);
    Type(text, 20, 20);
    EXPECT_TRUE(WaitFor([&] { return StateNow(id) == text; }, 5s)) << "typed " << text;
  }
  void Close(const RigDialog& d, unsigned id) {
    ClickControl(d, id);
    ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the dialog stayed open";
  }
  static void MakeImage(const std::string& path) {
    std::ofstream(path, std::ios::binary) << std::string(32768, '\0');
  }
};

TEST_F(HardDiskRigTest, CtrlF9OkOpensTheTypedImageCancelKeepsTheUnitsARefusedImageGivesTheMessage) {
  ASSERT_NO_FATAL_FAILURE(WriteStatusWithTheCard());
  MakeImage(Folder() + "/unit1.hdv");
  Start();
  Command(ID_POWER_ON);
  ASSERT_TRUE(WaitFor([&] { return Query("state") == "4"; }, 10s));

  RigDialog d = OpenDialog();
  EXPECT_EQ(StateOf(d, IDC_DISK1), "1");
  EXPECT_EQ(StateOf(d, IDC_DISK1_PATH), "");
  TypeInto(d, IDC_DISK1_PATH, "unit1.hdv");
  Close(d, IDOK);
  // The unit holds the image: the dialog shows the open unit's path.
  d = OpenDialog();
  EXPECT_EQ(StateOf(d, IDC_DISK1_PATH), "unit1.hdv");
  EXPECT_EQ(StateOf(d, IDC_DISK2_PATH), "");

  // Cancel after unit 1 unchecked and a path typed for unit 2: nothing changes.
  ClickControl(d, IDC_DISK1);
  EXPECT_TRUE(WaitFor([&] { return StateNow(IDC_DISK1) == "0"; }, 5s));
  MakeImage(Folder() + "/unit2.hdv");
  TypeInto(d, IDC_DISK2_PATH, "unit2.hdv");
  Close(d, IDCANCEL);

  // Images that cannot be opened for reading and writing, in unit 2.
  std::filesystem::create_directory(Folder() + "/folder.hdv");
  ASSERT_EQ(::mkfifo((Folder() + "/pipe.hdv").c_str(), 0600), 0);
  // Each with the reason it is refused.
  std::vector<std::pair<std::string, std::string>> refused = {
      {"missing.hdv", "The file is missing."},
      {"folder.hdv", "It is a folder."},
      {"pipe.hdv", "It is a special file, not a regular one."},
  };
  if (::geteuid() != 0) {  // root opens a read-only file for writing all the same
    MakeImage(Folder() + "/readonly.hdv");
    ::chmod((Folder() + "/readonly.hdv").c_str(), 0444);
    refused.emplace_back("readonly.hdv", "Permission denied.");
  }
  for (const auto& refusal : refused) {
    const std::string& image = refusal.first;  // a name, not a binding: the lambdas below take it
    const std::string& reason = refusal.second;
    SCOPED_TRACE(image);
    d = OpenDialog();
    // As the last Cancel or refusal left them: unit 1 holds its image, unit 2 none.
    EXPECT_EQ(StateOf(d, IDC_DISK1), "1");
    EXPECT_EQ(StateOf(d, IDC_DISK1_PATH), "unit1.hdv");
    EXPECT_EQ(StateOf(d, IDC_DISK2_PATH), "");
    TypeInto(d, IDC_DISK2_PATH, image);
    const std::size_t nBoxes = MessageBoxes().size();
    ClickControl(d, IDOK);
    RigDialog box;
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::vector<RigDialog> open = Dialogs();
          if (open.size() != 2 || open.back().tmpl != 0) return false;
          box = open.back();
          return true;
        },
        10s))
        << "no message box";
    const std::vector<Box> boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), nBoxes + 1);
    EXPECT_EQ(boxes.back().caption, "zelt information");
    EXPECT_EQ(boxes.back().text, "Could not open the image.\n" + reason + "\nDisk2: " + image);
    Focus(box.xid);
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return Dialogs().size() == 1 && StateNow(IDC_DISK2_PATH) == image; }, 10s))
        << "the dialog did not stay open";
    Close(d, IDCANCEL);
  }
  d = OpenDialog();
  EXPECT_EQ(StateOf(d, IDC_DISK1_PATH), "unit1.hdv");
  EXPECT_EQ(StateOf(d, IDC_DISK2_PATH), "");
  Close(d, IDCANCEL);
}

}  // namespace
