// CDiskDrive: one 5.25-inch drive of a Disk II card.
//
// It holds the inserted disk (a CDiskImage of the kind the file calls for), moves its head
// in quarter tracks (0-319, tracks 0-79) as the card's four stepper phases change, and
// hands the card the nibble under the head:
//   timed     the disk turns one nibble every 31 cycles; a nibble reads with bit 7 set only
//             during the first 8 cycles after it arrives;
//   Enhanced  (m_bEnhanced, on by default) time is ignored: when the code at the program
//             counter is a loop waiting for $D5 (BPL back to the read, then EOR/CMP #$D5 +
//             BNE or AND #imm + CMP #$D5 + BNE) the head jumps to the next $D5; otherwise
//             a new nibble comes on every second read. A track without $D5 switches the
//             option off for the drive.
// Writes are always placed by time; a write 23 or more cycles into a nibble also clears the
// next one.
//
// Driven by CDiskInterface (SetMotor, Step, Access, IsWriteMode, IsEnhancedReady, Reset)
// on the emulation thread and by the disk dialog (OpenImage, Eject, GetFileName,
// IsWriteProtected, m_bEnhanced) on the user-interface thread; m_lock serialises them.
// Time, the program counter and the code bytes come from the machine (MachineServices()).
//
// Written tracks are handed to the image's writer at the latest when the motor stops (the
// card's motor-off switch, the end of its spin-down, a drive change or a reset, and so
// power-off), and the image's sync is asked for then; both run behind, so nothing here
// makes a write or sync of the file or waits for the disk. An
// eject (or an insert) takes the image out under the lock and closes it, waiting for its
// sync, without the lock: the machine's accesses never wait for the disk. The card pairs
// its two drives (SetPeer), and a drive refuses the image file the other drive holds (same
// device and inode), since each would keep its own copy of the track under the head. The
// disk dialog's swap moves the two image objects between the drives (SwapImages), so a
// swap closes nothing.
#pragma once

#include <atomic>

#include "base/CSWrapper.h"
#include "cards/DiskImage.h"
#include "core/MachineServices.h"
#include "platform/Object.h"
#include "platform/String.h"
#include "platform/types.h"

class CArchive;
class IDiskFileIo;

constexpr int CYCLES_PER_NIBBLE = 31;
constexpr int NIBBLE_BIT7_CYCLES = 8;  // a nibble shows bit 7 for this long
constexpr int LATE_WRITE_CYCLES = 23;  // a write this late also clears the next nibble
constexpr int MAX_QUARTER_TRACK = 4 * DISK_MAX_TRACKS - 1;

// m_wFlags
constexpr WORD DRIVE_MOTOR = 0x1;
constexpr WORD DRIVE_WRITE = 0x2;

// Head move in quarter tracks, by the phases on (bit n = phase n) and quarter track mod 8.
extern const int g_nStepDelta[16][8];

class CDiskDrive : public CObject {
 public:
  CDiskDrive() = default;
  ~CDiskDrive() override;
  CDiskDrive(const CDiskDrive&) = delete;
  CDiskDrive& operator=(const CDiskDrive&) = delete;

  // Inserts a disk; returns an OpenResult (OPEN_IN_OTHER_DRIVE for the file the peer
  // drive holds, OPEN_IN_USE for one another card or program holds). On failure the former
  // disk stays, and so does the name to be saved.
  int OpenImage(const char* pszPath);
  // The same, with the errno of an OPEN_CANNOT_OPEN in nError.
  int OpenImage(const char* pszPath, int& nError);
  // What OpenImage would answer, changing nothing: the file is opened as a disk of its kind
  // and let go again (a file this drive or the other one holds only has its kind tested).
  int CheckImage(const char* pszPath, int& nError);
  void Eject();
  // Exchanges the inserted disks (either may be none) with the other drive of the card: each
  // image goes over open, as it is, with its tracks not yet written or held after a failed
  // write, and takes the head of its new drive; nothing is closed. Each drive's lock is
  // taken on its own, so for a moment both drives are empty. Called on the thread that
  // inserts and ejects.
  void SwapImages(CDiskDrive& other);
  // The inserted image's path, empty when no image is open: the name the file goes by now,
  // so a disk renamed while inserted is followed (and saved) under its new name.
  CString GetFileName();
  // The path as last opened or loaded (saved in "status.dat").
  CString GetSavedFileName();
  // How the disk named in the last loaded state failed to open: an OpenResult, OPEN_OK
  // when it opened, none was named, or a disk was inserted or ejected since; with
  // OPEN_CANNOT_OPEN, nError is the errno.
  int GetLoadResult(int& nError);
  BOOL IsEnhancedReady();
  BOOL IsWriteMode() const { return (m_wFlags & DRIVE_WRITE) != 0; }
  BOOL IsWriteProtected();
  // Stopping the motor writes the changed tracks to the file and asks for its sync.
  void SetMotor(BOOL bOn);
  // Writes the changed tracks to the file, with bSync also asking for its sync (not
  // awaited); TRUE when all is written (or nothing is inserted).
  BOOL Flush(BOOL bSync);
  // Writes every changed track of the inserted image into the file and waits until the
  // image's writer has written them (not for a sync); TRUE when no track is held after a
  // failed write (or nothing is inserted). Called on the thread that inserts and ejects.
  BOOL WriteOut();
  // Tests: called inside WriteOut between taking the image and waiting for its writes, with
  // that image, to hold the thread there (nullptr: nothing).
  using WriteOutPause = void (*)(CDiskDrive& drive, CDiskImage* pImage);
  static void SetWriteOutPause(WriteOutPause pfn);
  // TRUE when the inserted image is the file nDev / nIno.
  BOOL HoldsFile(dev_t nDev, ino_t nIno);
  // TRUE when the inserted image is the file pszPath names (under any name).
  BOOL HoldsPath(const char* pszPath);
  void Step(BYTE byPhases);
  // One access of the card's data path; byLatchSwitch is the low address nibble (12-15) of
  // the previous Q6/Q7 switch, or 0.
  BYTE Access(BYTE byLatchSwitch, BYTE byData);
  BYTE ReadNibble();
  BYTE WriteNibble(BYTE byValue);
  void Reset();
  // The drive's section of "status.dat" (run while the emulation thread is parked).
  void Serialize(CArchive& ar) override;

  // The other drive of the card, whose image this one refuses.
  void SetPeer(CDiskDrive* pPeer) { m_pPeer = pPeer; }
  // The file I/O of the images inserted from now on (and of the one inserted); nullptr: the
  // host's.
  void SetFileIo(IDiskFileIo* pIo);
  int GetQuarterTrack() const { return m_nQuarterTrack; }
  int GetTrack() const { return m_nTrack; }
  int GetNibblePos() const { return m_nNibblePos; }
  WORD GetFlags() const { return m_wFlags; }
  // Track writes of the inserted images that failed (each is also reported when it happens).
  int GetWriteErrors();
  CDiskImage* GetImage() { return m_pImage; }

  // The "Enhanced" option; the disk dialog reads and writes it without the lock.
  std::atomic<int> m_bEnhanced{1};

 private:
  // The nibble under the head, with the head advanced by the time since m_nLastCycle;
  // returns the cycles into that nibble.
  int AdvanceByTime();
  BOOL HasOpenImage() const { return m_pImage && m_pImage->IsOpen(); }
  BYTE NibbleAt(int nPos) { return m_pImage->GetNibble(static_cast<UINT>(nPos)); }
  BOOL IsWaitingForD5();
  BYTE ReadEnhanced();
  static DWORD Now() { return MachineServices().GetCycles(); }
  // OpenImage, with the errno of an OPEN_CANNOT_OPEN in nError.
  int Insert(const char* pszPath, int& nError);
  // Builds an image object for a file, or returns an OpenResult failure in nResult.
  static CDiskImage* NewImageFor(int fd, const char* pszPath, int& nResult);
  // Closes (waiting for its sync) and deletes an image taken out of the drive; called
  // without the drive's lock.
  void Retire(CDiskImage* pImage);
  // Takes the image out, open, its changed track handed to its writer (as when the motor
  // stops); strName gets the drive's name for it.
  CDiskImage* TakeImage(CString& strName);
  // Inserts an image taken out of a drive (nullptr: none) under strName, on this drive's track.
  void PutImage(CDiskImage* pImage, const CString& strName);

  int m_nNibblePos = 0;     // the nibble under the head, 0-6655
  int m_nQuarterTrack = 0;  // head position, 0-319
  int m_nTrack = 0;         // whole track last selected in the image
  DWORD m_nLastCycle = 0;   // when the nibble under the head arrived (or the last Enhanced read)
  WORD m_wFlags = 0;        // DRIVE_MOTOR, DRIVE_WRITE
  int m_bToggle = 1;        // alternates between Enhanced reads
  CString m_strFileName;    // the path as last opened successfully (or loaded)
  CCSWrapper m_lock;        // guards the drive and its image
  CDiskImage* m_pImage = nullptr;
  std::atomic<int> m_nEjectedWriteErrors{0};  // write errors of images already ejected
  CDiskDrive* m_pPeer = nullptr;              // wiring, not state
  IDiskFileIo* m_pIo = nullptr;               // wiring, not state

  // How the disk the last load named failed to open (not state): OpenResult, errno.
  int m_nLoadResult = OPEN_OK;
  int m_nLoadError = 0;
};
