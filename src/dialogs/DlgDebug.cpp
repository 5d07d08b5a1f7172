#include "dialogs/DlgDebug.h"

#include "base/Iou.h"
#include "dialogs/Disassembler.h"
#include "platform/DataExchange.h"

namespace {

constexpr UINT FLAG_IDS[8] = {CDlgDebug::IDC_FLAG_N, CDlgDebug::IDC_FLAG_V, CDlgDebug::IDC_FLAG_X,
                              CDlgDebug::IDC_FLAG_B, CDlgDebug::IDC_FLAG_D, CDlgDebug::IDC_FLAG_I,
                              CDlgDebug::IDC_FLAG_Z, CDlgDebug::IDC_FLAG_C};
constexpr BYTE FLAG_BITS[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr const char* REGISTER_NAMES[6] = {"PC", "A", "X", "Y", "S", "P"};

DialogItem Flag(UINT id, const char* text, int x) {
  return {ControlKind::Static, id, text, {x, 106, 8, 8}, SS_CENTER};
}

}  // namespace

const DialogTemplate CDlgDebug::s_template = {
    IDD,
    "Debug",
    235,
    230,
    "Courier",
    10,
    {
        {ControlKind::Static, IDC_STATIC, "Process", {7, 4, 40, 8}},
        {ControlKind::ListView, IDC_PROCESS, "", {7, 14, 130, 150}, LVS_SHOWSELALWAYS},
        {ControlKind::Static, IDC_STATIC, "Registers", {145, 4, 40, 8}},
        {ControlKind::ListView, IDC_REGISTERS, "", {145, 14, 83, 80}},
        {ControlKind::GroupBox, IDC_STATIC, "Flags", {145, 96, 83, 22}},
        Flag(IDC_FLAG_N, "N", 149),
        Flag(IDC_FLAG_V, "V", 159),
        Flag(IDC_FLAG_X, "X", 169),
        Flag(IDC_FLAG_B, "B", 179),
        Flag(IDC_FLAG_D, "D", 189),
        Flag(IDC_FLAG_I, "I", 199),
        Flag(IDC_FLAG_Z, "Z", 209),
        Flag(IDC_FLAG_C, "C", 219),
        {ControlKind::Static, IDC_STATIC, "Data", {7, 172, 20, 8}},
        {ControlKind::Edit, IDC_DATA, "", {30, 170, 198, 12}, ES_AUTOHSCROLL},
        {ControlKind::PushButton, IDC_TRACE, "&Trace", {120, 206, 50, 14}},
        {ControlKind::PushButton, IDOK, "&OK", {178, 206, 50, 14}, BS_DEFPUSHBUTTON},
    },
};

CDlgDebug::CDlgDebug(std::unique_ptr<IDebugCpu> pCpu, CIou* pMemory, CWnd* pParent)
    : CDialog(s_template, pParent), m_pMemory(pMemory), m_pCpu(std::move(pCpu)) {
  for (int& n : m_nLineAddress) n = -1;
}

void CDlgDebug::DoDataExchange(CDataExchange* pDX) {
  for (int i = 0; i < 8; ++i) DDX_Control(pDX, FLAG_IDS[i], m_flags[i]);
  DDX_Control(pDX, IDC_REGISTERS, m_listRegisters);
  DDX_Control(pDX, IDC_PROCESS, m_listProcess);
}

BOOL CDlgDebug::OnInitDialog() {
  for (int& n : m_nLineAddress) n = -1;  // the window is new: nothing is listed
  CDialog::OnInitDialog();
  m_listProcess.InsertColumn(0, "code", LVCFMT_LEFT, 130);
  m_listProcess.InsertColumn(1, "operator", LVCFMT_LEFT, -1);
  m_listRegisters.InsertColumn(0, "name", LVCFMT_LEFT, 70);
  m_listRegisters.InsertColumn(1, "value", LVCFMT_LEFT, -1);
  for (int i = 0; i < 6; ++i) m_listRegisters.InsertItem(i, REGISTER_NAMES[i]);
  RefreshView();
  return TRUE;
}

BOOL CDlgDebug::OnCommand(UINT nID, UINT nCode) {
  if (nID == IDC_TRACE && nCode == BN_CLICKED) {
    OnTrace();
    return TRUE;
  }
  return CDialog::OnCommand(nID, nCode);
}

void CDlgDebug::OnTrace() {
  m_pCpu->Step();  // the cycles are dropped: the machine's counter does not advance
  RefreshView();
}

void CDlgDebug::RefreshView() {
  const WORD wPC = m_pCpu->GetPC();
  int nRow = -1;
  for (int j = 0; j < LINES; ++j)
    if (m_nLineAddress[j] == wPC) nRow = j;
  if (nRow >= 0) {
    m_listProcess.SetSelectedItem(nRow);
  } else {
    m_listProcess.DeleteAllItems();
    WORD wAddr = wPC;
    for (int j = 0; j < LINES; ++j) {
      DisassembleLine(j, wAddr);
      m_nLineAddress[j] = wAddr;
      wAddr = static_cast<WORD>(wAddr + CDisassembler::GetLength(m_pMemory->PeekCode(wAddr)));
    }
    m_listProcess.SetSelectedItem(0);
  }
  for (CStatic& flag : m_flags) {
    flag.Invalidate(TRUE);
    flag.UpdateWindow();
  }
  CString str;
  str.Format("$%04X", wPC);
  m_listRegisters.SetItemText(0, 1, str);
  const BYTE regs[5] = {m_pCpu->GetA(), m_pCpu->GetX(), m_pCpu->GetY(), m_pCpu->GetS(), ShownP()};
  for (int i = 0; i < 5; ++i) {
    str.Format("$%02X", regs[i]);
    m_listRegisters.SetItemText(i + 1, 1, str);
  }
}

void CDlgDebug::DisassembleLine(int nRow, WORD wAddr) {
  const CDisassembler::Line line = CDisassembler::Disassemble(*m_pMemory, wAddr);
  const int nItem = m_listProcess.InsertItem(nRow, line.strCode);
  m_listProcess.SetItemText(nItem, 1, line.strOperator);
}

// B and bit 5 are not held in P: they exist only in the byte pushed, where PHP and BRK set
// both (an interrupt entry pushes B clear). P is shown as PHP would push it, so the value
// and the flag row match what a program reads back with PHP and PLA.
BYTE CDlgDebug::ShownP() const { return static_cast<BYTE>(m_pCpu->GetP() | FLAG_B | FLAG_UNUSED); }

COLORREF CDlgDebug::OnCtlColor(CWnd* pWnd) {
  const BYTE byP = ShownP();
  for (int i = 0; i < 8; ++i)
    if (pWnd == &m_flags[i]) return (byP & FLAG_BITS[i]) ? RGB(255, 0, 0) : RGB(0, 0, 0);
  return RGB(0, 0, 0);
}
