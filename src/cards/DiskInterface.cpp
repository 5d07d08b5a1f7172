#include "cards/DiskInterface.h"

#include "cards/CycleTimer.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CDiskInterface, CCard, 1)

namespace {
CDiskInterface::CONFIGUREPROC g_pfnConfigure = nullptr;

// Switches by the low address nibble.
constexpr int SW_MOTOR_OFF = 0x8;  // below: phase sw / 2, on when sw is odd
constexpr int SW_MOTOR_ON = 0x9;
constexpr int SW_DRIVE1 = 0xA;
constexpr int SW_DRIVE2 = 0xB;
constexpr int SW_Q6L = 0xC;  // 12-15: Q6 off, Q6 on, Q7 off, Q7 on
}  // namespace

CDiskInterface::CDiskInterface() {
  m_pRom = g_byDiskIIRom;
  m_strName = "Apple DISK II";
  m_nType = CARD_DISK2;
  m_nMode = 0;
  m_pDrive[0] = new CDiskDrive;
  m_pDrive[1] = new CDiskDrive;
  m_pDrive[0]->SetPeer(m_pDrive[1]);
  m_pDrive[1]->SetPeer(m_pDrive[0]);
}

CDiskInterface::~CDiskInterface() {
  delete m_pDrive[0];
  delete m_pDrive[1];
}

void CDiskInterface::SetConfigureProc(CONFIGUREPROC pfn) { g_pfnConfigure = pfn; }

void CDiskInterface::LoadRom() { m_pRom = g_byDiskIIRom; }

void CDiskInterface::Configure() {
  if (g_pfnConfigure) g_pfnConfigure(this);
}

BYTE CDiskInterface::ReadIo(WORD wAddr) { return AccessSwitch(wAddr, 0, false); }

void CDiskInterface::WriteIo(WORD wAddr, BYTE byValue) { AccessSwitch(wAddr, byValue, true); }

BYTE CDiskInterface::AccessSwitch(WORD wAddr, BYTE byValue, bool bWrite) {
  const int sw = wAddr & 0xF;
  const BYTE byPrev = m_byLatchSwitch;
  CDiskDrive* pDrive = m_pDrive[m_nCurDrive];

  if (sw < SW_MOTOR_OFF) {
    const BYTE byBit = static_cast<BYTE>(1 << (sw >> 1));
    m_byPhases = (sw & 1) ? (m_byPhases | byBit) : (m_byPhases & ~byBit);
    pDrive->Step(m_byPhases);
  } else if (sw == SW_MOTOR_OFF) {
    MotorOff(bWrite);
  } else if (sw == SW_MOTOR_ON) {
    MotorOn();
  } else if (sw == SW_DRIVE1 || sw == SW_DRIVE2) {
    SelectDrive(sw & 1);
  } else {
    m_byLatchSwitch = static_cast<BYTE>(sw);
    if (bWrite) m_byDataLatch = byValue;
  }

  if (m_nMotorTimer != 0) {
    pDrive = m_pDrive[m_nCurDrive];
    if (m_nMotorTimer == MOTOR_ON_CYCLES && pDrive->IsEnhancedReady()) BeginFullSpeed();
    m_byDataLatch = pDrive->Access(byPrev, m_byDataLatch);
    if (pDrive->IsWriteMode()) {
      if (m_nWriteTimer != WRITE_LED_CYCLES) {
        m_nWriteTimer = WRITE_LED_CYCLES;
        NotifyLed();
      }
    } else if (m_nWriteTimer == WRITE_LED_CYCLES) {
      m_nWriteTimer = WRITE_LED_CYCLES - 1;  // the afterglow starts, without a notice
    }
  }
  return (wAddr & 1) ? 0xA0 : m_byDataLatch;
}

void CDiskInterface::MotorOff(bool bWrite) {
  if (m_nMotorTimer != MOTOR_ON_CYCLES) return;
  m_nMotorTimer = MOTOR_ON_CYCLES - 1;
  if (!bWrite) EndFullSpeed();
  // The program is done with the disk: what it wrote goes to the image's writer now, not
  // only at the end of the spin-down; neither the write nor the sync is awaited.
  m_pDrive[m_nCurDrive]->Flush(TRUE);
}

void CDiskInterface::MotorOn() {
  const bool bWasOff = m_nMotorTimer == 0;
  m_nMotorTimer = MOTOR_ON_CYCLES;
  if (!bWasOff) return;  // spinning down: the drive's motor still turns
  CDiskDrive* pDrive = m_pDrive[m_nCurDrive];
  m_nWriteTimer = pDrive->IsWriteMode() ? WRITE_LED_CYCLES : 0;
  pDrive->SetMotor(TRUE);
  pDrive->Step(m_byPhases);
  NotifyLed();
}

void CDiskInterface::SelectDrive(int nDrive) {
  if (nDrive == m_nCurDrive) return;
  if (m_nMotorTimer == 0) {
    m_nCurDrive = nDrive;
    return;
  }
  m_pDrive[m_nCurDrive]->SetMotor(FALSE);
  CDiskDrive* pNew = m_pDrive[nDrive];
  pNew->SetMotor(TRUE);
  pNew->Step(m_byPhases);
  m_nWriteTimer = pNew->IsWriteMode() ? WRITE_LED_CYCLES : 0;
  m_nCurDrive = nDrive;
  NotifyLed();
}

void CDiskInterface::Update(int nCycles) {
  // At MOTOR_ON_CYCLES or WRITE_LED_CYCLES a timer is held (motor on, latch writing); it
  // counts down once released.
  bool bNotify = false;
  if (m_nMotorTimer != MOTOR_ON_CYCLES && CountDownCycles(m_nMotorTimer, nCycles)) {
    m_nWriteTimer = 0;
    m_pDrive[m_nCurDrive]->SetMotor(FALSE);
    EndFullSpeed();
    bNotify = true;
  }
  if (m_nWriteTimer != WRITE_LED_CYCLES && CountDownCycles(m_nWriteTimer, nCycles)) bNotify = true;
  if (bNotify) NotifyLed();
}

void CDiskInterface::Reset() {
  m_pDrive[0]->Reset();
  m_pDrive[1]->Reset();
  m_nCurDrive = 0;
  m_byLatchSwitch = 0;
  m_byDataLatch = 0;
  m_byPhases = 0;
  m_nMotorTimer = 0;
  m_nWriteTimer = 0;
  EndFullSpeed();
  NotifyLed();
}

int CDiskInterface::GetLedState() const {
  if (m_nMotorTimer == 0) return DISKLED_OFF;
  return (m_nCurDrive + 1) | (m_nWriteTimer != 0 ? DISKLED_WRITE : 0);
}

void CDiskInterface::NotifyLed() { ReportLed(GetLedState()); }

// "status.dat": the CCard part, selected drive, latch switch, data latch, phases, motor
// timer, write timer, then drive 1 and drive 2.
void CDiskInterface::Serialize(CArchive& ar) {
  CCard::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nCurDrive << m_byLatchSwitch << m_byDataLatch << m_byPhases << m_nMotorTimer << m_nWriteTimer;
    m_pDrive[0]->Serialize(ar);
    m_pDrive[1]->Serialize(ar);
    return;
  }
  int nCurDrive, nMotorTimer, nWriteTimer;
  BYTE byLatchSwitch, byDataLatch, byPhases;
  ar >> nCurDrive >> byLatchSwitch >> byDataLatch >> byPhases >> nMotorTimer >> nWriteTimer;
  if (nCurDrive < 0 || nCurDrive > 1 || (byLatchSwitch != 0 && byLatchSwitch < SW_Q6L) ||
      byLatchSwitch > 15 || byPhases > 15 || nMotorTimer < 0 || nMotorTimer > MOTOR_ON_CYCLES ||
      nWriteTimer < 0 || nWriteTimer > WRITE_LED_CYCLES)
    throw CArchiveException(CArchiveException::badIndex);
  m_nCurDrive = nCurDrive;
  m_byLatchSwitch = byLatchSwitch;
  m_byDataLatch = byDataLatch;
  m_byPhases = byPhases;
  m_nMotorTimer = nMotorTimer;
  m_nWriteTimer = nWriteTimer;
  m_pDrive[0]->Serialize(ar);
  m_pDrive[1]->Serialize(ar);
  NotifyLed();
}
