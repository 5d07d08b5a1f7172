// CDiskInterface: the Disk II floppy controller card ("Apple DISK II", CARD_DISK2) with
// its two drives.
//
// I/O window $C080+s*16 .. $C08F+s*16 (slot 6: $C0E0-$C0EF), by the low address nibble:
//   0-7  phase 0-3 off (even) / on (odd): the selected drive steps
//   8    motor off: the motor spins down for 1020483 cycles (a read also ends full speed);
//        the drive's written tracks go to the file at once, and their sync runs behind
//   9    motor on
//   A/B  select drive 1 / drive 2
//   C/D  Q6 off / on;  E/F  Q7 off / on (a write stores its byte in the data latch)
// After the switch, while the motor turns, the selected drive acts on the Q6/Q7 switch of
// the *previous* Q6/Q7 access (read, write-protect sense, write). Odd addresses read 0xA0,
// even ones the data latch. So $C08D then $C08E reads 0xFF for a protected disk.
// ROM page $Cn00-$CnFF: our 16-sector boot ROM (g_byDiskIIRom, resources/disk2).
//
// Driven by the slot manager: ReadIo/WriteIo on switch accesses, Update after every
// instruction (motor spin-down, write-light afterglow of 102047 cycles), Reset at machine
// reset. Lights go to the status bar through the CCard light callback: 0 off, 1/2 drive 1/2,
// +4 writing. While a drive with the "Enhanced" option turns, every switch access refills
// the machine's full-speed budget (IMachineServices::BeginFullSpeed); a motor-off read, the end of
// the spin-down and Reset clear it. Configure runs the disk dialog through a settable hook.
#pragma once

#include "base/Card.h"
#include "cards/DiskDrive.h"
#include "core/MachineServices.h"

extern const unsigned char g_byDiskIIRom[];

constexpr int MOTOR_ON_CYCLES = 1020484;  // motor fully on; 1..1020483 while spinning down
constexpr int WRITE_LED_CYCLES = 102048;  // writing; 1..102047 while the light stays on

class CDiskInterface : public CCard {
  DECLARE_SERIAL(CDiskInterface)

 public:
  using CONFIGUREPROC = void (*)(CDiskInterface* pCard);

  CDiskInterface();
  ~CDiskInterface() override;

  void Serialize(CArchive& ar) override;
  void LoadRom() override;
  void WriteIo(WORD wAddr, BYTE byValue) override;
  BYTE ReadIo(WORD wAddr) override;
  void Configure() override;
  void Update(int nCycles) override;
  void Reset() override;

  void NotifyLed() override;

  // The disk dialog, run by Configure (nothing until the dialogs exist).
  static void SetConfigureProc(CONFIGUREPROC pfn);

  CDiskDrive* GetDrive(int nDrive) { return (nDrive == 0 || nDrive == 1) ? m_pDrive[nDrive] : nullptr; }
  int GetCurrentDrive() const { return m_nCurDrive; }
  int GetMotorTimer() const { return m_nMotorTimer; }
  int GetWriteTimer() const { return m_nWriteTimer; }
  BYTE GetPhases() const { return m_byPhases; }
  BYTE GetDataLatch() const { return m_byDataLatch; }
  int GetLedState() const;

  // Drive 1 and drive 2; the disk dialog reaches them directly.
  CDiskDrive* m_pDrive[2];

 private:
  BYTE AccessSwitch(WORD wAddr, BYTE byValue, bool bWrite);
  void SelectDrive(int nDrive);
  void MotorOn();
  void MotorOff(bool bWrite);
  static void BeginFullSpeed() { MachineServices().BeginFullSpeed(); }
  static void EndFullSpeed() { MachineServices().EndFullSpeed(); }

  BYTE m_byLatchSwitch = 0;  // low address nibble (12-15) of the last Q6/Q7 switch, 0 after reset
  BYTE m_byDataLatch = 0;    // last byte written to Q6/Q7 or last drive result
  BYTE m_byPhases = 0;       // stepper phases, bit n = phase n on
  int m_nMotorTimer = 0;     // MOTOR_ON_CYCLES, spin-down count, or 0
  int m_nWriteTimer = 0;     // WRITE_LED_CYCLES, afterglow count, or 0
  int m_nCurDrive = 0;       // selected drive, 0 or 1
};
