#include "cards/DiskDrive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/LockMgr.h"
#include "cards/DiskImageDos.h"
#include "cards/DiskImageNib.h"
#include "cards/DiskImagePo.h"
#include "platform/Archive.h"

// Magnet n pulls toward position 2n of the eight-quarter-track cycle; the head moves the
// shortest way (-3..+3) to the one magnet, the midpoint of two adjacent ones or the middle
// of three, and not at all toward a target 4 away, with none or all four on.
const int g_nStepDelta[16][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},    {0, -1, -2, -3, 0, 3, 2, 1}, {2, 1, 0, -1, -2, -3, 0, 3},
    {1, 0, -1, -2, -3, 0, 3, 2}, {0, 3, 2, 1, 0, -1, -2, -3}, {0, -1, 0, 1, 0, -1, 0, 1},
    {3, 2, 1, 0, -1, -2, -3, 0}, {2, 1, 0, -1, -2, -3, 0, 3}, {-2, -3, 0, 3, 2, 1, 0, -1},
    {-1, -2, -3, 0, 3, 2, 1, 0}, {0, 1, 0, -1, 0, 1, 0, -1},  {0, -1, -2, -3, 0, 3, 2, 1},
    {-3, 0, 3, 2, 1, 0, -1, -2}, {-2, -3, 0, 3, 2, 1, 0, -1}, {0, 3, 2, 1, 0, -1, -2, -3},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {
using CLock = CLockMgr<CCSWrapper>;

constexpr BYTE kEmptyHigh = 0x96;  // an empty drive's reads: this with bit 7 ...
constexpr BYTE kEmptyLow = 0x16;   // ... and without

std::atomic<CDiskDrive::WriteOutPause> g_pfnWriteOutPause{nullptr};
}  // namespace

CDiskDrive::~CDiskDrive() { Eject(); }

void CDiskDrive::Retire(CDiskImage* pImage) {
  if (!pImage) return;
  pImage->Close();
  m_nEjectedWriteErrors += pImage->GetWriteErrors();
  delete pImage;
}

CDiskImage* CDiskDrive::NewImageFor(int fd, const char* pszPath, int& nResult) {
  CString strExt = CDiskImage::GetExtension(pszPath);
  nResult = OPEN_OK;
  if (CDiskImage::IsDosOrderImage(fd, strExt)) return new CDiskImageDos;
  if (CDiskImage::IsProDosOrderImage(fd, strExt)) return new CDiskImagePo;
  if (CDiskImage::IsNibImage(fd, strExt)) return new CDiskImageNib;
  nResult = OPEN_UNKNOWN_FORMAT;
  return nullptr;
}

int CDiskDrive::OpenImage(const char* pszPath) {
  int nError;
  return Insert(pszPath, nError);
}

int CDiskDrive::OpenImage(const char* pszPath, int& nError) { return Insert(pszPath, nError); }

// The kind test's descriptor: a regular file, opened without blocking; -1 with nError set.
static int OpenForKindTest(const char* pszPath, int& nError) {
  nError = 0;
  if (!pszPath) return -1;
  const int fd = CDiskImage::OpenRegularFile(pszPath, O_RDONLY);
  if (fd < 0) nError = errno;
  return fd;
}

int CDiskDrive::CheckImage(const char* pszPath, int& nError) {
  const int fd = OpenForKindTest(pszPath, nError);
  if (fd < 0) return OPEN_CANNOT_OPEN;
  struct stat st;
  int nResult = OPEN_CANNOT_OPEN;
  std::unique_ptr<CDiskImage> pImage(::fstat(fd, &st) == 0 ? NewImageFor(fd, pszPath, nResult) : nullptr);
  if (!pImage) nError = nResult == OPEN_CANNOT_OPEN ? errno : 0;
  ::close(fd);
  if (!pImage) return nResult;
  // The card's own disks are known to open; their locks would refuse a second holder.
  if (HoldsFile(st.st_dev, st.st_ino) || (m_pPeer && m_pPeer->HoldsFile(st.st_dev, st.st_ino)))
    return OPEN_OK;
  // Opened and let go without a write: nothing of the file changes.
  nResult = pImage->Open(pszPath);
  if (nResult == OPEN_CANNOT_OPEN) nError = errno;
  return nResult;
}

int CDiskDrive::Insert(const char* pszPath, int& nError) {
  const int fd = OpenForKindTest(pszPath, nError);
  if (fd < 0) return OPEN_CANNOT_OPEN;
  struct stat st;
  // The peer is asked before this drive's lock is taken: no thread holds both locks.
  if (::fstat(fd, &st) != 0 || (m_pPeer && m_pPeer->HoldsFile(st.st_dev, st.st_ino))) {
    ::close(fd);
    return OPEN_IN_OTHER_DRIVE;
  }
  int nResult;
  CDiskImage* pImage = NewImageFor(fd, pszPath, nResult);
  ::close(fd);
  if (!pImage) return nResult;

  // The new disk opens in an object of its own, so that the inserted one stays when it
  // fails. Only the file the inserted image holds (under any name, as any kind) is let go
  // of first, its changes written, since its lock would refuse the new object; should it
  // not open again, the inserted image takes it back. An image taken out is closed (its
  // sync awaited) without the drive's lock, so the machine's accesses never wait for it.
  // Only this thread replaces the image, so it reads m_pImage unlocked.
  dev_t nDev;
  ino_t nIno;
  CDiskImage* pFormer = nullptr;
  CString strFormer;
  if (HasOpenImage() && m_pImage->GetFileId(nDev, nIno) && nDev == st.st_dev && nIno == st.st_ino) {
    strFormer = m_pImage->GetCurrentPath();
    CLock lock(m_lock);
    pFormer = m_pImage;
    m_pImage = nullptr;
  }
  if (pFormer) {
    // Its changes are written and synced before it lets go of the file; on a medium that
    // fails they are not, and the disk stays in as it is, its held tracks tried again later.
    pFormer->Flush(TRUE);
    if (!pFormer->WaitForSync()) {
      delete pImage;
      CLock lock(m_lock);
      pFormer->SeekTrack(m_nTrack);
      m_pImage = pFormer;
      return OPEN_OK;
    }
    pFormer->Close();
  }
  pImage->SetFileIo(m_pIo);
  nResult = pImage->Open(pszPath);
  if (nResult == OPEN_CANNOT_OPEN) nError = errno;
  if (nResult != OPEN_OK) {
    delete pImage;
    if (pFormer) {
      pFormer->Open(strFormer);
      CLock lock(m_lock);
      pFormer->SeekTrack(m_nTrack);
      m_pImage = pFormer;
    }
    return nResult;
  }
  CDiskImage* pOut;
  {
    CLock lock(m_lock);
    pOut = m_pImage;
    m_pImage = pImage;
    m_strFileName = pszPath;
    m_nLoadResult = OPEN_OK;
  }
  Retire(pFormer);
  Retire(pOut);
  return OPEN_OK;
}

BOOL CDiskDrive::HoldsFile(dev_t nDev, ino_t nIno) {
  CLock lock(m_lock);
  dev_t nMyDev;
  ino_t nMyIno;
  return HasOpenImage() && m_pImage->GetFileId(nMyDev, nMyIno) && nMyDev == nDev && nMyIno == nIno;
}

BOOL CDiskDrive::HoldsPath(const char* pszPath) {
  struct stat st;
  return pszPath && ::stat(pszPath, &st) == 0 && HoldsFile(st.st_dev, st.st_ino);
}

void CDiskDrive::SetFileIo(IDiskFileIo* pIo) {
  CLock lock(m_lock);
  m_pIo = pIo;
  if (m_pImage) m_pImage->SetFileIo(pIo);
}

BOOL CDiskDrive::Flush(BOOL bSync) {
  CLock lock(m_lock);
  return m_pImage ? m_pImage->Flush(bSync) : TRUE;
}

BOOL CDiskDrive::WriteOut() {
  CDiskImage* pImage;
  {
    CLock lock(m_lock);
    pImage = m_pImage;
    if (!pImage) return TRUE;
    pImage->Flush(FALSE);
  }
  if (WriteOutPause pfn = g_pfnWriteOutPause.load()) pfn(*this, pImage);
  // Awaited without the lock: only the thread that replaces or ejects the image calls this
  // (a close's own thread ejects while the caller waits for that close, not here).
  return pImage->WaitForWrites();
}

void CDiskDrive::SetWriteOutPause(WriteOutPause pfn) { g_pfnWriteOutPause = pfn; }

void CDiskDrive::Eject() {
  CDiskImage* pOut;
  {
    CLock lock(m_lock);
    m_strFileName.Empty();
    m_nLoadResult = OPEN_OK;
    pOut = m_pImage;
    m_pImage = nullptr;
  }
  // The drive is empty already: the machine's accesses do not wait for the sync.
  Retire(pOut);
}

CDiskImage* CDiskDrive::TakeImage(CString& strName) {
  CLock lock(m_lock);
  CDiskImage* pImage = m_pImage;
  strName = m_strFileName;
  // Leaving the drive stops this drive's motor for it: its written track goes to the file.
  if (pImage) pImage->Flush(TRUE);
  m_pImage = nullptr;
  m_strFileName.Empty();
  m_nLoadResult = OPEN_OK;
  return pImage;
}

void CDiskDrive::PutImage(CDiskImage* pImage, const CString& strName) {
  CLock lock(m_lock);
  m_pImage = pImage;
  m_strFileName = pImage ? strName : CString();
  m_nLoadResult = OPEN_OK;
  if (pImage) pImage->SeekTrack(m_nTrack);
}

void CDiskDrive::SwapImages(CDiskDrive& other) {
  if (&other == this) return;
  CString strMine, strOther;
  CDiskImage* pMine = TakeImage(strMine);
  CDiskImage* pOther = other.TakeImage(strOther);
  PutImage(pOther, strOther);
  other.PutImage(pMine, strMine);
}

CString CDiskDrive::GetFileName() {
  CLock lock(m_lock);
  if (!HasOpenImage()) return CString();
  // A disk renamed while inserted goes by its new name, here and in "status.dat".
  m_strFileName = m_pImage->GetCurrentPath();
  return m_strFileName;
}

CString CDiskDrive::GetSavedFileName() {
  CLock lock(m_lock);
  return m_strFileName;
}

int CDiskDrive::GetLoadResult(int& nError) {
  CLock lock(m_lock);
  nError = m_nLoadError;
  return m_nLoadResult;
}

int CDiskDrive::GetWriteErrors() {
  CLock lock(m_lock);
  return m_nEjectedWriteErrors + (m_pImage ? m_pImage->GetWriteErrors() : 0);
}

BOOL CDiskDrive::IsEnhancedReady() {
  CLock lock(m_lock);
  return HasOpenImage() && m_bEnhanced.load(std::memory_order_relaxed) == 1;
}

BOOL CDiskDrive::IsWriteProtected() {
  CLock lock(m_lock);
  return m_pImage && m_pImage->IsReadOnly();
}

void CDiskDrive::SetMotor(BOOL bOn) {
  CLock lock(m_lock);
  if (bOn) {
    m_wFlags |= DRIVE_MOTOR;
    return;
  }
  const bool bWasOn = (m_wFlags & DRIVE_MOTOR) != 0;
  m_wFlags &= ~DRIVE_MOTOR;
  // The program has stopped using the disk: what it wrote goes to the medium now (behind).
  if (bWasOn && m_pImage) m_pImage->Flush(TRUE);
}

void CDiskDrive::Step(BYTE byPhases) {
  CLock lock(m_lock);
  if (!(m_wFlags & DRIVE_MOTOR)) return;
  int nQt = m_nQuarterTrack + g_nStepDelta[byPhases & 15][m_nQuarterTrack & 7];
  m_nQuarterTrack = nQt < 0 ? 0 : nQt > MAX_QUARTER_TRACK ? MAX_QUARTER_TRACK : nQt;
  if ((m_nQuarterTrack & 3) == 0 && m_pImage) {
    m_nTrack = m_nQuarterTrack / 4;
    m_pImage->SeekTrack(m_nTrack);
  }
}

BYTE CDiskDrive::Access(BYTE byLatchSwitch, BYTE byData) {
  CLock lock(m_lock);
  switch (byLatchSwitch & 3) {
    case 0:  // after $C08C (Q6 off): read a nibble, or write the latch in write mode
      return (m_wFlags & DRIVE_WRITE) ? WriteNibble(byData) : ReadNibble();
    case 1:  // after $C08D (Q6 on): sense write protection
      return IsWriteProtected() ? 0xFF : 0x00;
    case 2: {  // after $C08E (Q7 off): read a nibble and leave write mode
      BYTE b = ReadNibble();
      m_wFlags &= ~DRIVE_WRITE;
      return b;
    }
    default: {  // after $C08F (Q7 on): write the latch and enter write mode
      BYTE b = WriteNibble(byData);
      m_wFlags |= DRIVE_WRITE;
      return b;
    }
  }
}

int CDiskDrive::AdvanceByTime() {
  DWORD nElapsed = Now() - m_nLastCycle;
  DWORD n = nElapsed / CYCLES_PER_NIBBLE;
  m_nLastCycle += CYCLES_PER_NIBBLE * n;
  m_nNibblePos = static_cast<int>((m_nNibblePos + n % NIBBLES_PER_TRACK) % NIBBLES_PER_TRACK);
  return static_cast<int>(nElapsed % CYCLES_PER_NIBBLE);
}

BYTE CDiskDrive::ReadNibble() {
  CLock lock(m_lock);
  if (!(m_wFlags & DRIVE_MOTOR)) return HasOpenImage() ? (NibbleAt(m_nNibblePos) & 0x7F) : kEmptyLow;
  if (m_bEnhanced.load(std::memory_order_relaxed)) return ReadEnhanced();
  int r = AdvanceByTime();
  if (!HasOpenImage()) return r < NIBBLE_BIT7_CYCLES ? kEmptyHigh : kEmptyLow;
  BYTE b = NibbleAt(m_nNibblePos);
  return r < NIBBLE_BIT7_CYCLES ? b : (b & 0x7F);
}

// The program waits for $D5 when the code after its read is BPL back to the read and then
// EOR/CMP #$D5 + BNE, or AND #imm + CMP #$D5 + BNE.
BOOL CDiskDrive::IsWaitingForD5() {
  IMachineServices& machine = MachineServices();
  WORD pc = machine.GetPC();
  BYTE b[7];
  for (int i = 0; i < 7; ++i) b[i] = machine.PeekCode(static_cast<WORD>(pc + i));
  if (b[0] != 0x10 || b[1] != 0xFB || b[3] != 0xD5) return FALSE;
  if ((b[2] == 0x49 || b[2] == 0xC9) && b[4] == 0xD0) return TRUE;
  return b[2] == 0x29 && b[4] == 0xC9 && b[5] == 0xD5 && b[6] == 0xD0;
}

BYTE CDiskDrive::ReadEnhanced() {
  if (!HasOpenImage()) {
    m_bToggle = !m_bToggle;
    return m_bToggle ? kEmptyHigh : kEmptyLow;
  }
  const DWORD now = Now();
  if (IsWaitingForD5()) {
    if (NibbleAt(m_nNibblePos) != 0xD5) {
      const int nStart = m_nNibblePos;
      do {
        m_nNibblePos = (m_nNibblePos + 1) % NIBBLES_PER_TRACK;
      } while (m_nNibblePos != nStart && NibbleAt(m_nNibblePos) != 0xD5);
      if (m_nNibblePos == nStart) {
        // No $D5 on the whole track: reading goes on by time from here.
        m_nNibblePos = (m_nNibblePos + 1) % NIBBLES_PER_TRACK;
        m_bEnhanced.store(0, std::memory_order_relaxed);
      }
    }
    m_bToggle = 1;
    m_nLastCycle = now;
    return NibbleAt(m_nNibblePos);
  }
  m_nLastCycle = now;
  m_bToggle = !m_bToggle;
  if (!m_bToggle) return NibbleAt(m_nNibblePos) & 0x7F;
  m_nNibblePos = (m_nNibblePos + 1) % NIBBLES_PER_TRACK;
  return NibbleAt(m_nNibblePos);
}

BYTE CDiskDrive::WriteNibble(BYTE byValue) {
  CLock lock(m_lock);
  if (!HasOpenImage() || !(m_wFlags & DRIVE_MOTOR)) return byValue & 0x7F;
  int r = AdvanceByTime();
  if (!(byValue & 0x80)) return byValue & 0x7F;
  m_pImage->SetNibble(static_cast<UINT>(m_nNibblePos), byValue);
  if (r >= LATE_WRITE_CYCLES) m_pImage->SetNibble(static_cast<UINT>(m_nNibblePos + 1), 0);
  return byValue;
}

void CDiskDrive::Reset() {
  CLock lock(m_lock);
  if (m_pImage) m_pImage->Flush(TRUE);
  m_wFlags = 0;
  m_nQuarterTrack = 0;
  m_nTrack = 0;
  m_nNibblePos = 0;
  m_nLastCycle = 0;
}

// "status.dat": nibble position, quarter track, track, last cycle, flags, Enhanced,
// toggle, file name.
void CDiskDrive::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    GetFileName();  // follows a renamed disk
    ar << m_nNibblePos << m_nQuarterTrack << m_nTrack << m_nLastCycle << m_wFlags
       << m_bEnhanced.load(std::memory_order_relaxed) << m_bToggle << m_strFileName;
    return;
  }
  int nPos, nQt, nTrack, bEnhanced, bToggle;
  DWORD nLast;
  WORD wFlags;
  CString strName;
  ar >> nPos >> nQt >> nTrack >> nLast >> wFlags >> bEnhanced >> bToggle >> strName;
  if (nPos < 0 || nPos >= NIBBLES_PER_TRACK || nQt < 0 || nQt > MAX_QUARTER_TRACK || nTrack < 0 ||
      nTrack >= DISK_MAX_TRACKS || (wFlags & ~(DRIVE_MOTOR | DRIVE_WRITE)))
    throw CArchiveException(CArchiveException::badIndex);
  Eject();
  {
    CLock lock(m_lock);
    m_nNibblePos = nPos;
    m_nQuarterTrack = nQt;
    m_nTrack = nTrack;
    m_nLastCycle = nLast;
    m_wFlags = wFlags;
    m_bEnhanced.store(bEnhanced ? 1 : 0, std::memory_order_relaxed);
    m_bToggle = bToggle ? 1 : 0;
    // The loaded disk replaces the one inserted (ejected above); a file that no longer
    // opens leaves the drive empty and keeps its name for the next save.
    m_strFileName = strName;
    m_nLoadResult = OPEN_OK;
    m_nLoadError = 0;
  }
  if (strName.IsEmpty()) return;
  // Outside this drive's lock: opening asks the other drive first (no thread holds both).
  int nError;
  const int nResult = Insert(strName, nError);
  CLock lock(m_lock);
  if (nResult != OPEN_OK) {
    m_nLoadResult = nResult;
    m_nLoadError = nError;
  }
  if (m_pImage) m_pImage->SeekTrack(m_nTrack);
}
