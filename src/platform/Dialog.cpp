#include "platform/Dialog.h"

#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "platform/DataExchange.h"
#include "platform/DialogHost.h"
#include "platform/Edit.h"
#include "platform/ListCtrl.h"
#include "platform/SliderCtrl.h"
#include "platform/Static.h"

namespace {

std::unique_ptr<CWnd> MakeControl(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::OwnerDraw:
      return std::make_unique<CButton>();
    case ControlKind::Edit:
      return std::make_unique<CEdit>();
    case ControlKind::ComboBox:
      return std::make_unique<CComboBox>();
    case ControlKind::Trackbar:
      return std::make_unique<CSliderCtrl>();
    case ControlKind::ListView:
      return std::make_unique<CListCtrl>();
    case ControlKind::Static:
    case ControlKind::GroupBox:
      break;
  }
  return std::make_unique<CStatic>();
}

}  // namespace

CDialog::CDialog(const DialogTemplate& dlgTemplate, CWnd* pParent)
    : m_template(dlgTemplate), m_pParentWnd(pParent) {}

CDialog::~CDialog() { DestroyControls(); }

int CDialog::DoModal() {
  m_bEnded = FALSE;
  m_nResult = -1;
  CreateControls();
  OnInitDialog();
  if (!m_bEnded) GetDialogHost().RunModal(*this);
  if (!m_bEnded) EndDialog(IDCANCEL);
  DestroyControls();
  return m_nResult;
}

void CDialog::EndDialog(int nResult) {
  m_nResult = nResult;
  m_bEnded = TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

CWnd* CDialog::GetDlgItem(UINT nID) const {
  const int i = IndexOf(nID);
  return i < 0 ? nullptr : m_controls[static_cast<std::size_t>(i)];
}

void CDialog::SubclassDlgItem(UINT nID, CWnd& wnd) {
  const int i = IndexOf(nID);
  if (i < 0) throw CNotSupportedException();
  CWnd* pOld = m_controls[static_cast<std::size_t>(i)];
  wnd.CreateFromTemplate(m_template.items[static_cast<std::size_t>(i)], this);
  m_controls[static_cast<std::size_t>(i)] = &wnd;
  for (auto it = m_owned.begin(); it != m_owned.end(); ++it) {
    if (it->get() == pOld) {
      pOld->DestroyWindow();
      m_owned.erase(it);
      break;
    }
  }
}

void CDialog::CheckRadioButton(UINT nFirst, UINT nLast, UINT nCheck) {
  for (UINT id = nFirst; id <= nLast; ++id)
    if (auto* p = GetItem<CButton>(id)) p->SetCheck(id == nCheck ? BST_CHECKED : BST_UNCHECKED);
}

UINT CDialog::GetCheckedRadioButton(UINT nFirst, UINT nLast) const {
  for (UINT id = nFirst; id <= nLast; ++id)
    if (IsDlgButtonChecked(id)) return id;
  return 0;
}

void CDialog::CheckDlgButton(UINT nID, UINT nCheck) {
  if (auto* p = GetItem<CButton>(nID)) p->SetCheck(static_cast<int>(nCheck));
}

UINT CDialog::IsDlgButtonChecked(UINT nID) const {
  auto* p = GetItem<CButton>(nID);
  return p ? static_cast<UINT>(p->GetCheck()) : 0;
}

void CDialog::CheckRadioInGroup(UINT nID) {
  const int i = IndexOf(nID);
  if (i < 0) return;
  // The group: the run of radio buttons around nID, starting at a WS_GROUP entry.
  int first = i;
  while (first > 0 && !(m_template.items[static_cast<std::size_t>(first)].style & WS_GROUP) &&
         m_template.items[static_cast<std::size_t>(first - 1)].kind == ControlKind::RadioButton)
    --first;
  for (int k = first; k < static_cast<int>(m_controls.size()); ++k) {
    const DialogItem& item = m_template.items[static_cast<std::size_t>(k)];
    if (item.kind != ControlKind::RadioButton || (k > first && (item.style & WS_GROUP))) break;
    if (auto* p = dynamic_cast<CButton*>(m_controls[static_cast<std::size_t>(k)]))
      p->SetCheck(k == i ? BST_CHECKED : BST_UNCHECKED);
  }
}

BOOL CDialog::OnCommand(UINT nID, UINT nCode) {
  if (nCode != BN_CLICKED) return FALSE;
  if (nID == IDOK) {
    OnOK();
    return TRUE;
  }
  if (nID == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND)
    return OnCommand(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
  return OnMessage(message, wParam, lParam);
}

LRESULT CDialog::OnMessage(UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) OnCommand(IDCANCEL, BN_CLICKED);
  return 0;
}

void CDialog::CreateControls() {
  DestroyControls();
  DialogItem self{
      ControlKind::Static, m_template.id, m_template.caption, {0, 0, m_template.cx, m_template.cy}};
  CWnd::CreateFromTemplate(self, m_pParentWnd);
  for (const DialogItem& item : m_template.items) {
    m_owned.push_back(MakeControl(item.kind));
    m_owned.back()->CreateFromTemplate(item, this);
    m_controls.push_back(m_owned.back().get());
  }
}

void CDialog::DestroyControls() {
  for (CWnd* p : m_controls) p->DestroyWindow();
  m_controls.clear();
  m_owned.clear();
  if (IsWindow()) CWnd::DestroyWindow();
}

int CDialog::IndexOf(UINT nID) const {
  for (std::size_t i = 0; i < m_controls.size(); ++i)
    if (m_template.items[i].id == nID && nID != IDC_STATIC) return static_cast<int>(i);
  return -1;
}
