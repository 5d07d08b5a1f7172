// CDlgDebug: the "Debug" dialog: ten disassembled instructions from the program counter,
// the registers PC A X Y S P, the eight status flags (red when set; B and bit 5 as PHP
// pushes them, since the register holds neither), and "&Trace", which
// executes one instruction. The machine opens it with its emulation thread parked; the
// dialog steps the processor directly and reads code through the bus's side-effect-free
// PeekCode. A Trace step is not counted in the machine's cycles: the beam, the cards and
// the sound do not see it.
#pragma once

#include <memory>

#include "dialogs/DebugCpu.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "platform/Static.h"

class CIou;

class CDlgDebug : public CDialog {
 public:
  enum : UINT {
    IDD = 130,
    IDC_PROCESS = 1000,
    IDC_DATA = 1003,
    IDC_REGISTERS = 1005,
    IDC_FLAG_N = 1012,
    IDC_FLAG_V = 1015,
    IDC_FLAG_X = 1018,
    IDC_FLAG_B = 1021,
    IDC_FLAG_D = 1024,
    IDC_FLAG_I = 1027,
    IDC_TRACE = 1036,
    IDC_FLAG_Z = 1038,
    IDC_FLAG_C = 1040,
  };
  static constexpr int LINES = 10;
  static const DialogTemplate s_template;

  template <class TBus>
  CDlgDebug(C65c02T<TBus>* pCpu, CIou* pMemory, CWnd* pParent = nullptr)
      : CDlgDebug(std::make_unique<CDebugCpuOf<TBus>>(pCpu), pMemory, pParent) {}
  CDlgDebug(std::unique_ptr<IDebugCpu> pCpu, CIou* pMemory, CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  COLORREF OnCtlColor(CWnd* pWnd) override;
  void OnTrace();
  void RefreshView();
  void DisassembleLine(int nRow, WORD wAddr);
  // P as PHP pushes it: B and bit 5 set (neither is held in the register).
  BYTE ShownP() const;

  int m_nLineAddress[LINES];
  CIou* m_pMemory;
  std::unique_ptr<IDebugCpu> m_pCpu;
  CStatic m_flags[8];  // N V X B D I Z C
  CListCtrl m_listRegisters;
  CListCtrl m_listProcess;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(UINT nID, UINT nCode) override;
};
