// A write by an emulated program reaches the disk image file: a blank .dsk goes into drive
// 1 through the disk dialog (F9); a //e program finds the address field of track 0,
// sector 0 through the Disk II's switches, writes that sector's data field there (sync
// bytes, prologue, 6-and-2 encoded bytes, epilogue, one nibble every 32 cycles, as the
// hardware shifts them out) and turns the motor off. Once the drive has stopped, the file
// holds the 256 bytes at the sector's place and the track's other sectors as they were.
//
// A write still in the spinning drive when a SIGTERM (a logout) comes, its image file
// deleted meanwhile, is lost: the close says so on the screen once, naming the image, and
// with no one there to answer the boxes end by themselves, all within one while counted
// from the signal, and the program exits with a status that says so, naming the image. A
// second SIGTERM ends the boxes at once. A quit whose own retry gets the write to the disk
// shows no box.
//
// A write still in the spinning drive when the program quits and every sync takes 30 s: the
// close shows a small window while it waits for the disk, and a second SIGTERM (or the main
// window's close box, or that window's own) ends the program at once, the write already in
// the file, with a status and a line that say the image's sync had not ended.
//
// A write still in the spinning drive when the X server goes away lands in the file: the
// program stores its state, writes and syncs the disk, says what happened and ends by
// itself with a non-zero status.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

constexpr std::size_t kImageBytes = 35 * 16 * 256;

// The disk nibbles of the 64 six-bit values (the Disk II's 6-and-2 write table).
constexpr uint8_t kSixAndTwo[64] = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// Appended one by one (g++ 12 at -O3 warns falsely on a vector insert of a list).
void Put(std::vector<uint8_t>& v, std::initializer_list<uint8_t> bytes) {
  for (uint8_t x : bytes) v.push_back(x);
}

// A data field as a program writes it after the address field: five sync bytes, D5 AA AD,
// 86 values of low bit pairs (bits 0-1 reversed: byte k, k + 86, k + 172) and 256 of high
// six bits, each written XORed with the one before, the last value as checksum, DE AA EB.
std::vector<uint8_t> DataField(const std::vector<uint8_t>& b) {
  auto rev = [](uint8_t x) { return static_cast<uint8_t>(((x & 1) << 1) | ((x >> 1) & 1)); };
  std::vector<uint8_t> v;
  for (int k = 0; k < 86; ++k) {
    const uint8_t hi = k + 172 < 256 ? rev(b[k + 172]) : 0;
    v.push_back(static_cast<uint8_t>(hi << 4 | rev(b[k + 86]) << 2 | rev(b[k])));
  }
  for (int k = 0; k < 256; ++k) v.push_back(static_cast<uint8_t>(b[k] >> 2));
  std::vector<uint8_t> n = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD5, 0xAA, 0xAD};
  uint8_t prev = 0;
  for (uint8_t x : v) {
    n.push_back(kSixAndTwo[x ^ prev]);
    prev = x;
  }
  n.push_back(kSixAndTwo[prev]);
  Put(n, {0xDE, 0xAA, 0xEB, 0xFF});
  return n;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t x : bytes) {
    s += kDigits[x >> 4];
    s += kDigits[x & 15];
  }
  return s;
}

// At $4000, with X = $60 (slot 6): motor on, drive 1, read mode; wait for D5 AA 96, pass
// volume and track, want sector 0 (4-and-4: AA AA), pass the checksum and DE AA; sense
// write protection (Q6 on, Q7 off: bit 7); write mode with the first sync byte (Q7 on,
// Q6 off), then each further nibble as LDA #n, STA $C08D,X, ORA $C08C,X and 21 cycles of
// padding (32 cycles a nibble); read mode, motor off (or left on), $0380 = 1 (2: write
// protected).
std::vector<uint8_t> WriteProgram(const std::vector<uint8_t>& nibbles, bool bMotorOff = true) {
  std::vector<uint8_t> p = {
      0xA2, 0x60,        // 4000 LDX #$60
      0xBD, 0x89, 0xC0,  // 4002 LDA $C089,X   motor on
      0xBD, 0x8A, 0xC0,  // 4005 LDA $C08A,X   drive 1
      0xBD, 0x8E, 0xC0,  // 4008 LDA $C08E,X   read mode
      0xBD, 0x8C, 0xC0,  // 400B LDA $C08C,X
      0x10, 0xFB,        // 400E BPL $400B
      0xC9, 0xD5,        // 4010 CMP #$D5
      0xD0, 0xF7,        // 4012 BNE $400B
      0xBD, 0x8C, 0xC0,  // 4014 LDA $C08C,X
      0x10, 0xFB,        // 4017 BPL $4014
      0xC9, 0xAA,        // 4019 CMP #$AA
      0xD0, 0xEE,        // 401B BNE $400B
      0xBD, 0x8C, 0xC0,  // 401D LDA $C08C,X
      0x10, 0xFB,        // 4020 BPL $401D
      0xC9, 0x96,        // 4022 CMP #$96
      0xD0, 0xE5,        // 4024 BNE $400B
      0xA0, 0x04,        // 4026 LDY #4        volume, track
      0xBD, 0x8C, 0xC0,  // 4028 LDA $C08C,X
      0x10, 0xFB,        // 402B BPL $4028
      0x88,              // 402D DEY
      0xD0, 0xF8,        // 402E BNE $4028
      0xBD, 0x8C, 0xC0,  // 4030 LDA $C08C,X   sector, odd bits
      0x10, 0xFB,        // 4033 BPL $4030
      0xC9, 0xAA,        // 4035 CMP #$AA
      0xD0, 0xD2,        // 4037 BNE $400B
      0xBD, 0x8C, 0xC0,  // 4039 LDA $C08C,X   sector, even bits
      0x10, 0xFB,        // 403C BPL $4039
      0xC9, 0xAA,        // 403E CMP #$AA
      0xD0, 0xC9,        // 4040 BNE $400B
      0xA0, 0x04,        // 4042 LDY #4        checksum, DE AA
      0xBD, 0x8C, 0xC0,  // 4044 LDA $C08C,X
      0x10, 0xFB,        // 4047 BPL $4044
      0x88,              // 4049 DEY
      0xD0, 0xF8,        // 404A BNE $4044
      0xBD, 0x8D, 0xC0,  // 404C LDA $C08D,X   Q6 on
      0xBD, 0x8E, 0xC0,  // 404F LDA $C08E,X   Q7 off: write protection in bit 7
      0x10, 0x0A,        // 4052 BPL $405E
      0xA9, 0x02,        // 4054 LDA #2
      0x8D, 0x80, 0x03,  // 4056 STA $0380
      0xBD, 0x88, 0xC0,  // 4059 LDA $C088,X   motor off
      0x80, 0xFE,        // 405C BRA *
  };
  Put(p, {0xA9, nibbles[0],                        // 405E LDA #$FF
          0x9D, 0x8F, 0xC0,                        //      STA $C08F,X   Q7 on
          0x1D, 0x8C, 0xC0});                      //      ORA $C08C,X   Q6 off: written
  for (int i = 0; i < 13; ++i) p.push_back(0xEA);  // a first gap of at least 32 cycles
  for (std::size_t i = 1; i < nibbles.size(); ++i) {
    Put(p, {0xA9, nibbles[i], 0x9D, 0x8D, 0xC0, 0x1D, 0x8C, 0xC0, 0xA5, 0x00});
    for (int k = 0; k < 9; ++k) p.push_back(0xEA);
  }
  Put(p, {0xBD, 0x8E, 0xC0,    // LDA $C08E,X   Q7 off
          0xBD, 0x8C, 0xC0});  // LDA $C08C,X   read mode
  if (bMotorOff)
    Put(p, {0xBD, 0x88, 0xC0});  // LDA $C088,X   motor off
  else
    Put(p, {0xEA, 0xEA, 0xEA});
  Put(p, {0xA9, 0x01,        // LDA #1
          0x8D, 0x80, 0x03,  // STA $0380
          0x80, 0xFE});      // BRA *
  return p;
}

// How many times text occurs in s.
std::size_t Count(const std::string& s, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = s.find(text, at)) != std::string::npos; at += text.size()) ++n;
  return n;
}

// The result lines of a display loss: the save's (or the close's) and the watchdog's.
constexpr char kSavedLine[] = "Brimwick: saved without the display: ";
constexpr char kLateLine[] = "Brimwick: the save did not end in time: ";

std::vector<uint8_t> ReadImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// A blank image named name in Folder(), put into drive 1 of a powered-on machine through
// the disk dialog (F9).
class DiskWriteRigTest : public RigTest {
 protected:
  void InsertBlankImage(const std::string& name) {
    std::ofstream(Folder() + "/" + name, std::ios::binary) << std::string(kImageBytes, '\0');
    Start();
    PowerOnToBanner();
    Focus();
    Key("F9");
    const RigDialog d = WaitForDialog(IDD_CONFIG_DISK);
    ASSERT_NE(d.xid, 0u);
    ClickControl(d, IDC_DISK1_PATH);
    Type(name, 20, 20);
    ClickControl(d, IDOK);
    ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the disk dialog stayed open";
  }

  // The sector-writing program run on the machine (it writes one sector of track 0 and,
  // with bMotorOff, stops the drive), awaited to its end.
  void RunWriteProgram(const std::vector<uint8_t>& sector, bool bMotorOff = true) {
    Query("poke 380 00");
    Query("poke 4000 " + Hex(WriteProgram(DataField(sector), bMotorOff)));
    Query("jump 4000");
    ASSERT_TRUE(WaitFor([&] { return Peek(0x380, 1).at(0) != 0; }, 20s)) << "the program did not end";
    ASSERT_EQ(Peek(0x380, 1).at(0), 1) << "the disk is write protected";
  }
  // True once the image file starts with sector (10 s at most); file: what it held last.
  bool WaitForTheSectorInTheFile(const std::string& path, const std::vector<uint8_t>& sector,
                                 std::vector<uint8_t>& file) {
    return WaitFor(
        [&] {
          file = ReadImage(path);
          return file.size() == kImageBytes && std::equal(sector.begin(), sector.end(), file.begin());
        },
        10s);
  }

  // The display going away: a blank image "gone.dsk" in drive 1 and a sector written into it
  // by a program that leaves the motor on, so the track is in the drive, not in the file.
  std::string GoneImage() const { return Folder() + "/gone.dsk"; }
  std::string StatusFile() const { return Folder() + "/status.dat"; }

  void WriteLeftInTheDrive() {
    InsertBlankImage("gone.dsk");
    if (HasFatalFailure()) return;
    for (int k = 0; k < 256; ++k) m_goneSector[k] = static_cast<uint8_t>(k * 5 + 1);
    ASSERT_NO_FATAL_FAILURE(RunWriteProgram(m_goneSector, false));
    const std::vector<uint8_t> file = ReadImage(GoneImage());
    ASSERT_TRUE(file.size() == kImageBytes &&
                std::all_of(file.begin(), file.end(), [](uint8_t x) { return x == 0; }))
        << "the write is in the file: the drive stopped";
    ASSERT_FALSE(std::filesystem::exists(StatusFile()));
  }

  // Then, the X server gone: status 1 within moments (no signal, no core), the line, the
  // state stored and the sector in the file.
  void ExpectStoredWrittenAndEnded() {
    EXPECT_EQ(WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
    EXPECT_NE(ProgramErrors().find("Brimwick: the X display :"), std::string::npos) << ProgramErrors();
    EXPECT_NE(ProgramErrors().find(" went away; saving and ending.\n"), std::string::npos) << ProgramErrors();
    // One line says what was saved: here everything.
    EXPECT_EQ(Count(ProgramErrors(), kSavedLine) + Count(ProgramErrors(), kLateLine), 1u) << ProgramErrors();
    EXPECT_EQ(Count(ProgramErrors(),
                    std::string(kSavedLine) +
                        "the disk images' tracks written, the state stored, the disk images synced.\n"),
              1u)
        << ProgramErrors();
    std::error_code ec;
    const auto size = std::filesystem::file_size(StatusFile(), ec);
    EXPECT_TRUE(!ec && size > 131072u) << "status.dat not stored";
    const std::vector<uint8_t> file = ReadImage(GoneImage());
    ASSERT_EQ(file.size(), kImageBytes);
    EXPECT_TRUE(std::equal(m_goneSector.begin(), m_goneSector.end(), file.begin()))
        << "the sector is not in the file";
    EXPECT_TRUE(std::all_of(file.begin() + 256, file.end(), [](uint8_t x) { return x == 0; }))
        << "other bytes of the image changed";
  }

  std::vector<uint8_t> m_goneSector = std::vector<uint8_t>(256);
};

TEST_F(DiskWriteRigTest, AProgramsSectorWriteIsInTheImageFileOnceTheMotorStops) {
  const std::string image = Folder() + "/write.dsk";
  InsertBlankImage("write.dsk");
  if (HasFatalFailure()) return;

  std::vector<uint8_t> sector(256);
  for (int k = 0; k < 256; ++k) sector[k] = static_cast<uint8_t>(k * 7 + 3);
  ASSERT_NO_FATAL_FAILURE(RunWriteProgram(sector));
  // The drive spins down, its light goes out.
  EXPECT_TRUE(WaitFor([&] { return Query("leds") == "0 0 0 0"; }, 10s)) << "lights " << Query("leds");
  std::vector<uint8_t> file;
  EXPECT_TRUE(WaitForTheSectorInTheFile(image, sector, file)) << "the sector is not in the file";
  ASSERT_EQ(file.size(), kImageBytes);
  EXPECT_TRUE(std::all_of(file.begin() + 256, file.end(), [](uint8_t x) { return x == 0; }))
      << "other bytes of the image changed";
}

// The sync after a program's sector write fails once (a medium failing for a moment): a box
// names the image; about a second later, with nothing more written, the image's writer
// writes and syncs the sector again by itself, the status bar's message line says the image
// is written again, and the sector is in the file. No other box comes.
TEST_F(DiskWriteRigTest, AFailedSyncIsRetriedByItselfAndTheStatusBarSaysSo) {
  const std::string image = Folder() + "/retried.dsk";
  InsertBlankImage("retried.dsk");
  if (HasFatalFailure()) return;
  Query("fail-syncs 1");
  std::vector<uint8_t> sector(256);
  for (int k = 0; k < 256; ++k) sector[k] = static_cast<uint8_t>(k * 11 + 5);
  ASSERT_NO_FATAL_FAILURE(RunWriteProgram(sector));
  EXPECT_TRUE(AnswerMessageBox(10s)) << "no box for the failed sync";
  std::vector<Box> boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string("Could not write to the disk image.\nretried.dsk\n") +
                               std::strerror(EIO) + "\nThe changes are kept and tried again.");
  std::string line;
  EXPECT_TRUE(WaitFor(
      [&] {
        const RigStatus status = Status();
        line = status.panes.empty() ? "" : status.panes[0];
        return line == "Disk written again: retried.dsk";
      },
      10s))
      << "the message line reads \"" << line << "\"";
  std::vector<uint8_t> file;
  EXPECT_TRUE(WaitForTheSectorInTheFile(image, sector, file)) << "the sector is not in the file";
  EXPECT_EQ(MessageBoxes().size(), 1u);
  // The line stays past the few seconds other messages stay.
  std::this_thread::sleep_for(7s);
  const RigStatus status = Status();
  EXPECT_EQ(status.panes.empty() ? "" : status.panes[0], "Disk written again: retried.dsk");
}

// The main window's close box with a sector in the spinning drive, the quit's first sync
// failing (a medium failing for a moment): the close's own retry writes and syncs it, so no
// box shows, and the program ends by itself with every image saved.
TEST_F(DiskWriteRigTest, AQuitWhoseRetryWritesTheDiskShowsNoBox) {
  const std::string image = Folder() + "/fixed.dsk";
  InsertBlankImage("fixed.dsk");
  if (HasFatalFailure()) return;
  std::vector<uint8_t> sector(256);
  for (int k = 0; k < 256; ++k) sector[k] = static_cast<uint8_t>(k * 13 + 7);
  ASSERT_NO_FATAL_FAILURE(RunWriteProgram(sector, false));
  Query("fail-syncs 1");
  CloseWindow();
  EXPECT_EQ(WaitForExit(10s * BRIMWICK_RIG_SLOWDOWN), 0) << ProgramErrors();
  EXPECT_TRUE(MessageBoxes().empty()) << MessageBoxes().front().text;
  EXPECT_EQ(ProgramErrors().find("not saved"), std::string::npos) << ProgramErrors();
  const std::vector<uint8_t> file = ReadImage(image);
  ASSERT_EQ(file.size(), kImageBytes);
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), file.begin())) << "the sector is not in the file";
}

// The same with every sync failing: what is not on the medium when the quit ends is told
// once, naming the image, in one box the user answers; the line names it too and the status
// says a disk image was not saved.
TEST_F(DiskWriteRigTest, AQuitWhoseSyncsKeepFailingTellsTheLossOnce) {
  InsertBlankImage("failing.dsk");
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(RunWriteProgram(std::vector<uint8_t>(256, 0x3C), false));
  Query("fail-syncs 1000");
  CloseWindow();
  EXPECT_TRUE(AnswerMessageBox(10s * BRIMWICK_RIG_SLOWDOWN)) << "no box: " << ProgramErrors();
  EXPECT_EQ(WaitForExit(10s * BRIMWICK_RIG_SLOWDOWN), 3) << ProgramErrors();
  std::vector<std::string> texts;
  for (const Box& b : MessageBoxes()) texts.push_back(b.text);
  EXPECT_EQ(texts,
            std::vector<std::string>{
                std::string("Changes to the disk image could not be written and are lost.\nfailing.dsk\n") +
                std::strerror(EIO)});
  const std::string line =
      "Brimwick: not saved: disk image failing.dsk (its changes may not be on the disk).\n";
  const std::string errors = ProgramErrors();
  const std::size_t at = errors.find(line);
  EXPECT_NE(at, std::string::npos) << errors;
  EXPECT_EQ(errors.find(line, at + 1), std::string::npos) << "named twice: " << errors;
}

// The two disks swapped in the disk dialog while the sync of one fails (its medium failing):
// the swap closes neither image, so nothing is told lost; once the medium works, the motor
// stop of the drive that image is in now writes and syncs it, and the status bar says so.
TEST_F(DiskWriteRigTest, ASwapWhileASyncFailsLosesNothing) {
  const std::string image = Folder() + "/swap1.dsk";
  std::ofstream(Folder() + "/swap2.dsk", std::ios::binary) << std::string(kImageBytes, '\0');
  InsertBlankImage("swap1.dsk");
  if (HasFatalFailure()) return;
  Focus();
  Key("F9");
  RigDialog d = WaitForDialog(IDD_CONFIG_DISK);
  ASSERT_NE(d.xid, 0u);
  ClickControl(d, IDC_DISK2_PATH);
  Type("swap2.dsk", 20, 20);
  ClickControl(d, IDOK);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the disk dialog stayed open";

  Query("fail-syncs 1000");
  std::vector<uint8_t> sector(256);
  for (int k = 0; k < 256; ++k) sector[k] = static_cast<uint8_t>(k * 13 + 7);
  ASSERT_NO_FATAL_FAILURE(RunWriteProgram(sector));
  EXPECT_TRUE(AnswerMessageBox(10s)) << "no box for the failed sync";
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, std::string("Could not write to the disk image.\nswap1.dsk\n") +
                                        std::strerror(EIO) + "\nThe changes are kept and tried again.");

  // The paths exchanged by hand, each box's text selected and typed over.
  Focus();
  Key("F9");
  d = WaitForDialog(IDD_CONFIG_DISK);
  ASSERT_NE(d.xid, 0u);
  auto stateOf = [&](unsigned id) {
    for (const RigDialog& dlg : Dialogs())
      for (const RigControl& c : dlg.controls)
        if (c.id == id) return c.state;
    return std::string();
  };
  ClickControl(d, IDC_DISK1_PATH);
  Key("ctrl+a");
  Type("swap2.dsk", 20, 20);
  ClickControl(d, IDC_DISK2_PATH);
  Key("ctrl+a");
  Type("swap1.dsk", 20, 20);
  EXPECT_TRUE(WaitFor(
      [&] { return stateOf(IDC_DISK1_PATH) == "swap2.dsk" && stateOf(IDC_DISK2_PATH) == "swap1.dsk"; }, 5s))
      << stateOf(IDC_DISK1_PATH) << " " << stateOf(IDC_DISK2_PATH);
  ClickControl(d, IDOK);
  EXPECT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "a box came at the swap";
  ASSERT_EQ(MessageBoxes().size(), 1u) << MessageBoxes().back().text;

  // The medium works again; drive 2's motor on and off (the image's next chance).
  Query("fail-syncs 0");
  Query("poke 380 00");
  Query("poke 4100 a260bd8bc0bd89c0bd88c0bd8ac0a9018d800380fe");
  Query("jump 4100");
  ASSERT_TRUE(WaitFor([&] { return Peek(0x380, 1).at(0) == 1; }, 20s)) << "the program did not end";
  std::string line;
  EXPECT_TRUE(WaitFor(
      [&] {
        const RigStatus status = Status();
        line = status.panes.empty() ? "" : status.panes[0];
        return line == "Disk written again: swap1.dsk";
      },
      10s))
      << "the message line reads \"" << line << "\"";
  std::vector<uint8_t> file;
  EXPECT_TRUE(WaitForTheSectorInTheFile(image, sector, file)) << "the sector is not in the file";
  EXPECT_EQ(MessageBoxes().size(), 1u);
}

// ---- A quit from a signal with a write lost ----------------------------------------------

class DiskQuitRigTest : public DiskWriteRigTest {
 protected:
  // How long a box shown while the program closes after a quit request waits for an
  // answer (real time in every build).
  static constexpr auto kGrace = 10s;

  std::string Image() const { return Folder() + "/lost.dsk"; }
  // The line that names the image at the end.
  static std::string NotSavedLine() {
    return "Brimwick: not saved: disk image lost.dsk (its changes may not be on the disk).\n";
  }
  static std::string LostText() {
    return std::string("Changes to the disk image could not be written and are lost.\nlost.dsk\n") +
           std::strerror(ENOENT);
  }

  // A blank image into drive 1 through the disk dialog (F9), a sector written by a program
  // that leaves the motor on (the track stays in the drive, not in the file), the file
  // deleted, then SIGTERM.
  void WriteDeleteAndSignal() {
    InsertBlankImage("lost.dsk");
    if (HasFatalFailure()) return;
    std::vector<uint8_t> sector(256, 0xA5);
    ASSERT_NO_FATAL_FAILURE(RunWriteProgram(sector, false));
    const std::vector<uint8_t> file = ReadImage(Image());
    ASSERT_TRUE(file.size() == kImageBytes &&
                std::all_of(file.begin(), file.end(), [](uint8_t x) { return x == 0; }))
        << "the write is in the file: the drive stopped";
    ASSERT_TRUE(std::filesystem::remove(Image()));
    Signal(SIGTERM);
  }

  // The message box on the screen, once the last one the program raised is the one whose
  // text is wanted (any: empty); its X id, 0 when the program ended or timeout passed first.
  unsigned long WaitForBox(const std::string& text, std::chrono::milliseconds timeout) {
    unsigned long xid = 0;
    WaitFor(
        [&] {
          const std::vector<Box> boxes = MessageBoxes();
          if (!IsRunning()) return true;
          if (boxes.empty() || (!text.empty() && boxes.back().text != text)) return false;
          // The boxes run one after the other: the open one is the last raised.
          const std::string reply = Request("dialogs");  // "err ending" once the program ends
          if (reply.rfind("ok ", 0) != 0) return false;
          const std::vector<RigDialog> d = ParseRigDialogs(reply.substr(3));
          if (d.empty() || d.back().tmpl != 0) return false;
          const std::vector<unsigned long> shown = ShownWindows();
          if (std::find(shown.begin(), shown.end(), d.back().xid) == shown.end()) return false;
          xid = d.back().xid;
          return true;
        },
        timeout);
    return xid;
  }
};

// The program tells the lost changes once (not the failed write before them): the box waits
// for the while, no one answers it, and the program ends as after any quit.
TEST_F(DiskQuitRigTest, TheLostWriteIsShownAfterASignalAndTheProgramEndsByItself) {
  ASSERT_NO_FATAL_FAILURE(WriteDeleteAndSignal());
  const unsigned long xid = WaitForBox(LostText(), kGrace);
  ASSERT_NE(xid, 0u) << "no box about the lost changes on the screen: " << ProgramErrors();
  EXPECT_EQ(Xdotool({"getwindowname", std::to_string(xid)}), MessageBoxes().back().caption + "\n");
  // It waits for the user...
  EXPECT_EQ(WaitForExit(1s), INT_MIN) << "the box did not wait";
  // ...for a while only, and the log has it. The status says a disk image was not saved
  // (the state was), and a line names it.
  EXPECT_EQ(WaitForExit(kGrace + 5s * BRIMWICK_RIG_SLOWDOWN), 3) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find("] " + LostText() + "\n"), std::string::npos) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find(NotSavedLine()), std::string::npos) << ProgramErrors();
  EXPECT_EQ(MessageBoxes().size(), 1u) << "the loss was not told once";
}

// A second SIGTERM while the close shows its first box: that box ends, the others are only
// written to the log, and the program ends at once.
TEST_F(DiskQuitRigTest, ASecondSignalEndsTheBoxesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(WriteDeleteAndSignal());
  ASSERT_NE(WaitForBox("", kGrace), 0u) << "no box on the screen: " << ProgramErrors();
  Signal(SIGTERM);
  // Well within one box's while, in every build.
  EXPECT_EQ(WaitForExit(kGrace / 2), 3) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find("] " + LostText() + "\n"), std::string::npos) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find(NotSavedLine()), std::string::npos) << ProgramErrors();
}

// The state's store fails as well (its temporary file's name is taken by a folder): two
// boxes, and still no one answers. The first waits; all of them together end within one
// while of the signal, and each was raised and logged.
TEST_F(DiskQuitRigTest, TheBoxesOfOneQuitShareOneWhile) {
  std::filesystem::create_directories(Folder() + "/status.dat.tmp/taken");
  ASSERT_NO_FATAL_FAILURE(WriteDeleteAndSignal());
  ASSERT_NE(WaitForBox("Fail to store current state", kGrace), 0u)
      << "no box on the screen: " << ProgramErrors();
  EXPECT_EQ(WaitForExit(1s), INT_MIN) << "the box did not wait";
  // One while from the signal, with room for a slow host, well short of a while per box.
  // Neither the state nor the disk image was saved: the status says both.
  EXPECT_EQ(WaitForExit(kGrace + 5s * BRIMWICK_RIG_SLOWDOWN), 4) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find("Brimwick: not saved: the state ("), std::string::npos) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find(NotSavedLine()), std::string::npos) << ProgramErrors();
  std::vector<std::string> texts;
  for (const Box& b : MessageBoxes()) texts.push_back(b.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Fail to store current state", LostText()}));
  for (const std::string& text : texts)
    EXPECT_NE(ProgramErrors().find("] " + text + "\n"), std::string::npos) << text << " not logged";
}

// ---- A quit while the disks take long to write ---------------------------------------------

// Every sync of the image takes 30 s (a slow disk) and a sector is written into the spinning
// drive before the quit: the close shows that the disks are being written, a further quit
// ends the program at once (status 0, saying so), and the sector is in the file all the same.
class DiskSlowSyncRigTest : public DiskWriteRigTest {
 protected:
  std::string Image() const { return Folder() + "/slow.dsk"; }
  void WriteWithSlowSyncs(int nSyncMs = 30000) {
    InsertBlankImage("slow.dsk");
    if (HasFatalFailure()) return;
    Query("slow-sync " + std::to_string(nSyncMs));
    Query("poke 380 00");
    Query("poke 4000 " + Hex(WriteProgram(DataField(Sector()), false)));
    Query("jump 4000");
    ASSERT_TRUE(WaitFor([&] { return Peek(0x380, 1).at(0) != 0; }, 20s)) << "the program did not end";
  }
  void ExpectTheWindowWhileTheDisksAreWritten() {
    const RigDialog d = WaitForDialog(IDD_DISKSYNCWAIT);
    ASSERT_NE(d.xid, 0u) << ProgramErrors();
    EXPECT_EQ(Xdotool({"getwindowname", std::to_string(d.xid)}), "Brimwick\n");
  }
  void ExpectEndedAtOnce() {
    // Long before the sync could end: with the second quit's status, naming the image whose
    // sync had not ended.
    EXPECT_EQ(WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN), 5) << ProgramErrors();
    EXPECT_NE(ProgramErrors().find("quit while the disk images were being written"), std::string::npos)
        << ProgramErrors();
    EXPECT_NE(ProgramErrors().find(
                  "Brimwick: not saved: disk image slow.dsk (its changes may not be on the disk).\n"),
              std::string::npos)
        << ProgramErrors();
    const std::vector<uint8_t> file = ReadImage(Image());
    const std::vector<uint8_t> sector = Sector();
    ASSERT_EQ(file.size(), kImageBytes);
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), file.begin())) << "the sector is not in the file";
  }
  static std::vector<uint8_t> Sector() { return std::vector<uint8_t>(256, 0x5A); }
};

TEST_F(DiskSlowSyncRigTest, ASecondSignalWhileTheDisksAreWrittenEndsTheProgramAtOnce) {
  ASSERT_NO_FATAL_FAILURE(WriteWithSlowSyncs());
  Signal(SIGTERM);
  ASSERT_NO_FATAL_FAILURE(ExpectTheWindowWhileTheDisksAreWritten());
  Signal(SIGTERM);
  ExpectEndedAtOnce();
}

// File > Exit, then the main window's close box.
TEST_F(DiskSlowSyncRigTest, ClosingTheWindowWhileTheDisksAreWrittenEndsTheProgramAtOnce) {
  ASSERT_NO_FATAL_FAILURE(WriteWithSlowSyncs());
  Command(ID_APP_EXIT);
  ASSERT_NO_FATAL_FAILURE(ExpectTheWindowWhileTheDisksAreWritten());
  CloseWindow();
  ExpectEndedAtOnce();
}

// File > Exit, then the close box of the window that shows while the disks are written (what
// the window manager sends for it): as the window says, a further quit.
TEST_F(DiskSlowSyncRigTest, TheWaitWindowsCloseBoxEndsTheProgramAtOnce) {
  ASSERT_NO_FATAL_FAILURE(WriteWithSlowSyncs());
  Command(ID_APP_EXIT);
  const RigDialog d = WaitForDialog(IDD_DISKSYNCWAIT);
  ASSERT_NE(d.xid, 0u) << ProgramErrors();
  CloseWindow(d.xid);
  ExpectEndedAtOnce();
}

// The X server killed while the window shows: the save made without the display waits for
// the close's own sync (3.5 s, within the bound on that save) before the program ends.
TEST_F(DiskSlowSyncRigTest, TheDisplayGoingAwayWhileTheDisksAreWrittenWaitsForTheirSync) {
  ASSERT_NO_FATAL_FAILURE(WriteWithSlowSyncs(3500));
  Command(ID_APP_EXIT);
  ASSERT_NO_FATAL_FAILURE(ExpectTheWindowWhileTheDisksAreWritten());
  KillXServer();
  EXPECT_EQ(WaitForExit(10s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
  const std::string errors = ProgramErrors();
  EXPECT_NE(errors.find(" went away; saving and ending.\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("rig: a slow sync ended\n"), std::string::npos)
      << "ended before the sync: " << errors;
  EXPECT_EQ(Count(errors, std::string(kSavedLine) +
                              "the disk images' tracks written, the state stored, the disk images synced.\n"),
            1u)
      << errors;
  EXPECT_EQ(Count(errors, kSavedLine) + Count(errors, kLateLine), 1u) << errors;
  const std::vector<uint8_t> file = ReadImage(Image());
  const std::vector<uint8_t> sector = Sector();
  ASSERT_EQ(file.size(), kImageBytes);
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), file.begin())) << "the sector is not in the file";
}

// Every sync takes 8 s and the X server goes while a dialog is drawn: the save writes the
// track into the file first, stores the state, and is still in the disk's sync when the
// bound on it ends the process; the line says exactly that.
TEST_F(DiskSlowSyncRigTest, TheDisplayGoingAwayWithASlowSyncSaysWhatWasSaved) {
  ASSERT_NO_FATAL_FAILURE(WriteWithSlowSyncs(8000));
  // Met inside a window-system call: the user-interface thread held drawing the control panel.
  Query("hold dialog-draw");
  Focus();
  Key("F10", 10);
  ASSERT_TRUE(WaitFor([&] { return Query("held") == "dialog-draw"; }, 10s)) << "not held";
  KillXServer(SIGKILL);
  Request("release");
  EXPECT_EQ(WaitForExit(10s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
  const std::string errors = ProgramErrors();
  // Once: the timer's watchdog and the thread's come at the same moment.
  EXPECT_EQ(Count(errors, std::string(kLateLine) +
                              "the disk images' tracks were written, the state was stored, the disk images' "
                              "sync had not ended; ended without the rest.\n"),
            1u)
      << errors;
  EXPECT_EQ(Count(errors, kSavedLine) + Count(errors, kLateLine), 1u) << errors;
  std::error_code ec;
  const auto size = std::filesystem::file_size(StatusFile(), ec);
  EXPECT_TRUE(!ec && size > 131072u) << "status.dat not stored";
  const std::vector<uint8_t> file = ReadImage(Image());
  const std::vector<uint8_t> sector = Sector();
  ASSERT_EQ(file.size(), kImageBytes);
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), file.begin())) << "the sector is not in the file";
}

// ---- The display going away ----------------------------------------------------------------

// A sector written into the spinning drive of a running machine (not yet in the file), then
// the X server ends: the program ends by itself within moments, with status 1 (no signal,
// no core) and a line saying why, the state stored and the sector in the image file.
TEST_F(DiskWriteRigTest, TheDisplayGoingAwayStoresTheStateWritesTheDiskAndEnds) {
  ASSERT_NO_FATAL_FAILURE(WriteLeftInTheDrive());
  ASSERT_TRUE(MachineRuns());
  KillXServer();
  ExpectStoredWrittenAndEnded();
}

// The X server gone while the main window's picture is about to go to it: the program is
// held there (the control's "main-present"), so the loss is found by the check of the
// connection before the picture is sent, between window-system calls, and the program's
// ordinary close saves. It ends as a loss met inside a call does: status 1, and one line
// that says what was saved, here everything; with every sync failing, that the disk images
// were not all written and synced, naming the image.
class DisplayGoneBetweenCallsRigTest : public DiskWriteRigTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DisplayGoneBetweenCallsRigTest, EndsWithOneLineSayingWhatWasSaved) {
  const bool bFailingSyncs = GetParam();
  ASSERT_NO_FATAL_FAILURE(WriteLeftInTheDrive());
  if (bFailingSyncs) Query("fail-syncs 1000");
  Query("hold main-present");
  ASSERT_TRUE(WaitFor([&] { return Query("held") == "main-present"; }, 10s)) << "not held";
  KillXServer(SIGKILL);
  Request("release");
  EXPECT_EQ(WaitForExit(10s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
  const std::string errors = ProgramErrors();
  EXPECT_EQ(Count(errors, " went away; saving and ending.\n"), 1u) << errors;
  EXPECT_EQ(Count(errors, kSavedLine) + Count(errors, kLateLine), 1u) << errors;
  std::error_code ec;
  const auto size = std::filesystem::file_size(StatusFile(), ec);
  EXPECT_TRUE(!ec && size > 131072u) << "status.dat not stored";
  if (!bFailingSyncs) {
    EXPECT_EQ(
        Count(errors, std::string(kSavedLine) +
                          "the disk images' tracks written, the state stored, the disk images synced.\n"),
        1u)
        << errors;
    EXPECT_EQ(errors.find("not saved"), std::string::npos) << errors;
    const std::vector<uint8_t> file = ReadImage(GoneImage());
    ASSERT_EQ(file.size(), kImageBytes);
    EXPECT_TRUE(std::equal(m_goneSector.begin(), m_goneSector.end(), file.begin()))
        << "the sector is not in the file";
  } else {
    EXPECT_EQ(
        Count(errors, std::string(kSavedLine) +
                          "the disk images' tracks not all written, the state stored, the disk images not "
                          "all synced.\n"),
        1u)
        << errors;
    EXPECT_NE(errors.find("Brimwick: not saved: disk image gone.dsk (its changes may not be on the disk).\n"),
              std::string::npos)
        << errors;
  }
}

INSTANTIATE_TEST_SUITE_P(Rig, DisplayGoneBetweenCallsRigTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "FailingSyncs" : "GoodSyncs";
                         });

// The X server killed while a dialog opens (the window made, its renderer made, the window
// mapped: a few moments after the key) or while the control panel is shown; or, for each
// step of a dialog's making and drawing, with the program held at that step (the control's
// "hold") while the server goes, so that the step itself meets the loss.
struct GoneMoment {
  const char* pszName;
  const char* pszKey;
  unsigned tmpl;  // the dialog the key opens
  int nDelayMs;   // after the key; -1: once the dialog is shown
  const char* pszHold = nullptr;
};

// Named in test listings by its name, not its bytes.
void PrintTo(const GoneMoment& m, std::ostream* os) { *os << m.pszName; }

class DisplayGoneAtRigTest : public DiskWriteRigTest, public ::testing::WithParamInterface<GoneMoment> {};

TEST_P(DisplayGoneAtRigTest, StoresTheStateWritesTheDiskAndEnds) {
  ASSERT_NO_FATAL_FAILURE(WriteLeftInTheDrive());
  const GoneMoment& m = GetParam();
  if (m.pszHold) Query(std::string("hold ") + m.pszHold);
  Focus();
  Key(m.pszKey, 10);
  if (m.pszHold) {
    ASSERT_TRUE(WaitFor([&] { return Query("held") == m.pszHold; }, 10s)) << "not held at " << m.pszHold;
  } else if (m.nDelayMs < 0) {
    ASSERT_NE(WaitForDialog(m.tmpl).xid, 0u);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(m.nDelayMs));
  }
  KillXServer(SIGKILL);
  if (m.pszHold) Request("release");  // the program may have met the loss already and ended
  ExpectStoredWrittenAndEnded();
}

INSTANTIATE_TEST_SUITE_P(
    Rig, DisplayGoneAtRigTest,
    ::testing::Values(GoneMoment{"DiskDialogAt0ms", "F9", IDD_CONFIG_DISK, 0},
                      GoneMoment{"DiskDialogAt150ms", "F9", IDD_CONFIG_DISK, 150},
                      GoneMoment{"ControlPanelShown", "F10", IDD_CONFIGURE, -1},
                      GoneMoment{"DiskDialogsWindow", "F9", IDD_CONFIG_DISK, 0, "dialog-window"},
                      GoneMoment{"DiskDialogsRenderer", "F9", IDD_CONFIG_DISK, 0, "dialog-renderer"},
                      GoneMoment{"DiskDialogShown", "F9", IDD_CONFIG_DISK, 0, "dialog-show"},
                      GoneMoment{"ControlPanelDrawn", "F10", IDD_CONFIGURE, 0, "dialog-draw"}),
    [](const ::testing::TestParamInfo<GoneMoment>& info) { return info.param.pszName; });

// ---- Quit signals at any moment ------------------------------------------------------------

// SIGTERM (kill, a logout), SIGINT (Ctrl+C) and SIGHUP (the terminal closed) are each a quit,
// whenever they come: with a sector written into the spinning drive (the track in the drive,
// not in the file), with the control panel open, or a moment (0-300 ms, drawn anew each
// run) after File > Exit, while the close stores and writes. Each ends with status 0, the
// state stored and the sector in the file. A signal in the close's short wait for the
// disks' sync, before its window shows, is the quit under way, not a further one. Every
// signal reaches a program that still runs (checked): after File > Exit the disk's syncs
// are slowed by 2 s, so the close outlasts the moment drawn on any host, and the moment
// lies well before the wait's window would show (SHOW_AFTER_MS, 500 ms).
enum class SignalMoment { Writing, DialogOpen, AfterExit };

struct SignalCase {
  int nSignal;
  SignalMoment moment;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << (c.nSignal == SIGTERM  ? "SIGTERM"
          : c.nSignal == SIGINT ? "SIGINT"
                                : "SIGHUP")
      << "/"
      << (c.moment == SignalMoment::Writing      ? "Writing"
          : c.moment == SignalMoment::DialogOpen ? "DialogOpen"
                                                 : "AfterExit");
}

class QuitSignalRigTest : public DiskWriteRigTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(QuitSignalRigTest, StoresTheStateWritesTheDiskAndEnds) {
  ASSERT_NO_FATAL_FAILURE(WriteLeftInTheDrive());
  const SignalCase& c = GetParam();
  switch (c.moment) {
    case SignalMoment::Writing:
      break;
    case SignalMoment::DialogOpen:
      Focus();
      Key("F10");
      ASSERT_NE(WaitForDialog(IDD_CONFIGURE).xid, 0u);
      break;
    case SignalMoment::AfterExit: {
      std::random_device random;
      const int nDelayMs = std::uniform_int_distribution<int>(0, 300)(random);
      std::printf("rig: the signal %d ms after File > Exit\n", nDelayMs);
      Query("slow-sync 2000");
      Command(ID_APP_EXIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
      break;
    }
  }
  ASSERT_TRUE(SignalWhileRunning(c.nSignal))
      << "the program had ended before the signal: " << ProgramErrors();
  const int nStatus = WaitForExit(15s * BRIMWICK_RIG_SLOWDOWN);
  const std::string errors = ProgramErrors();
  EXPECT_EQ(nStatus, 0) << errors;
  EXPECT_EQ(errors.find("not saved"), std::string::npos) << errors;
  std::error_code ec;
  const auto size = std::filesystem::file_size(StatusFile(), ec);
  EXPECT_TRUE(!ec && size > 131072u) << "status.dat not stored";
  const std::vector<uint8_t> file = ReadImage(GoneImage());
  ASSERT_EQ(file.size(), kImageBytes);
  EXPECT_TRUE(std::equal(m_goneSector.begin(), m_goneSector.end(), file.begin()))
      << "the sector is not in the file";
}

INSTANTIATE_TEST_SUITE_P(Rig, QuitSignalRigTest,
                         ::testing::Values(SignalCase{SIGTERM, SignalMoment::Writing},
                                           SignalCase{SIGINT, SignalMoment::Writing},
                                           SignalCase{SIGHUP, SignalMoment::Writing},
                                           SignalCase{SIGTERM, SignalMoment::DialogOpen},
                                           SignalCase{SIGINT, SignalMoment::DialogOpen},
                                           SignalCase{SIGHUP, SignalMoment::DialogOpen},
                                           SignalCase{SIGTERM, SignalMoment::AfterExit},
                                           SignalCase{SIGINT, SignalMoment::AfterExit},
                                           SignalCase{SIGHUP, SignalMoment::AfterExit}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           std::ostringstream os;
                           PrintTo(info.param, &os);
                           std::string s = os.str();
                           s.erase(std::remove(s.begin(), s.end(), '/'), s.end());
                           return s;
                         });
