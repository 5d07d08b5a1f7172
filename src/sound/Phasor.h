// CPhasor: the Mocking Board / Phasor sound card: two 6522 VIAs and four AY-3-8913 sound
// generators (two per VIA). It has no firmware: its $Cn00 page is the VIAs' registers.
//
// | address      | Mocking Board addressing       | native (Phasor) addressing              |
// |--------------|--------------------------------|-----------------------------------------|
// | $Cn00-$Cn7F  | VIA 0 (register = addr & $0F)  | A4 set selects VIA 0                    |
// | $Cn80-$CnFF  | VIA 1                          | A7 set selects VIA 1 (both may answer)  |
// | A6 set       | writes ignored, reads answered | writes ignored, reads answered          |
// | $C0n0-$C0nF  | mode switch unless locked: A0 native addressing, A2 double clock      |
//
// Mode byte (PhasorMode): PHASOR_NATIVE, PHASOR_LOCKED ($C0nX leaves the mode alone),
// PHASOR_DOUBLE_CLOCK (generators at twice the CPU clock). SetMode (value & 3): 0 "Phasor",
// 1 native "Phasor", 2 locked Mocking Board "Phasor : MB", 3 locked native "Phasor : ECHO".
//
// Wiring of the chips (WriteRom): after every write to a VIA register, the VIA's port A
// pins are the generators' data bus and its port B pins their control lines: PB0 BC1,
// PB1 BDIR, PB2 /RESET; with native addressing PB3 low selects the VIA's first generator
// and PB4 low its second. VIA 0 holds generators 0 and 1 (heard on the right), VIA 1
// generators 2 and 3 (on the left). Either VIA's timer-1 interrupt raises the processor's
// IRQ (Update, after every instruction).
//
// The machine's cycle counter (taken when the card is made: the generators' time) and
// processor come from MachineServices().
//
// Driven by the slots (ReadRom/WriteRom, ReadIo/WriteIo, Update, Reset, OnStart, SetMode)
// and the control panel (Configure, through a settings hook the dialog layer installs).
// Not emulated: reading the generators' registers.
#pragma once

#include "base/Card.h"
#include "sound/Ay8913.h"
#include "sound/Via6522.h"

class CSoundMixer;

enum PhasorMode : BYTE {
  PHASOR_NATIVE = 0x01,
  PHASOR_LOCKED = 0x02,
  PHASOR_DOUBLE_CLOCK = 0x04,
};

// What the settings dialog shows and returns.
struct PhasorSettings {
  BOOL bMute;        // generators 0 and 3 both muted
  int nRightVolume;  // generators 0 and 1
  int nLeftVolume;   // generators 2 and 3
  int nMode;         // in: the mode byte; out: the mode for SetMode
};
// The settings dialog: TRUE when it ended with OK.
using PhasorDialogProc = BOOL (*)(PhasorSettings& settings);

class CPhasor : public CCard {
  DECLARE_DYNAMIC(CPhasor)

 public:
  static constexpr int NUM_VIAS = 2;
  static constexpr int NUM_PSGS = 4;

  // Heard through g_SoundMixer.
  CPhasor();
  // Heard through pMixer (none when null).
  explicit CPhasor(CSoundMixer* pMixer);
  ~CPhasor() override;

  // Saved order: the CCard part, the mode byte, VIA 0, VIA 1, generators 0-3.
  void Serialize(CArchive& ar) override;
  void WriteRom(WORD addr, BYTE value) override;
  BYTE ReadRom(WORD addr) override;
  void WriteIo(WORD addr, BYTE value) override;
  BYTE ReadIo(WORD addr) override;
  void Configure() override;
  void Update(int nCycles) override {
    m_via[0].Update(nCycles);
    m_via[1].Update(nCycles);
    if (m_via[0].PollIrq()) RaiseIrq();
    if (m_via[1].PollIrq()) RaiseIrq();
  }
  void Reset() override;
  void OnStart() override;
  void SetMode(int nMode) override;

  // The settings dialog Configure runs; none (the default) changes nothing.
  static void SetDialog(PhasorDialogProc pfnDialog);

  BYTE GetPhasorMode() const { return m_byPhasorMode; }
  C6522& Via(int n) { return m_via[n & 1]; }
  C8913& Psg(int n) { return m_psg[n & 3]; }

 private:
  void RaiseIrq();
  void SwitchMode(WORD addr);
  void ApplyClock();
  // Which VIAs an access to $CnXX selects: bit 0 VIA 0, bit 1 VIA 1.
  int SelectVias(WORD addr) const;
  // Generators of VIA n that its port B pins select: bit 0 the first, bit 1 the second.
  int SelectPsgs(BYTE pinsB) const;

  BYTE m_byPhasorMode = 0;  // PhasorMode bits
  C6522 m_via[NUM_VIAS];
  C8913 m_psg[NUM_PSGS];

  CSoundMixer* m_pMixer;  // wiring
};
