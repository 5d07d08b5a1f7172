// CDialog: a modal dialog of the window model. DoModal builds the controls from the
// dialog's template, runs OnInitDialog, hands the dialog to the dialog host's modal loop
// (IDialogHost: the SDL host draws it, the headless host runs a test's script) and
// destroys the controls when the dialog has ended.
//
// Controls are CWnd objects; a control member of a derived dialog takes over its template
// entry through DDX_Control (SubclassDlgItem), the others are made generically by kind.
// Children report with WM_COMMAND; OnCommand dispatches them (the OK and Cancel ids run
// OnOK and OnCancel); other messages reach OnMessage. The close box sends WM_CLOSE, which
// OnMessage by default takes as Cancel.
#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/DialogTemplate.h"
#include "platform/Wnd.h"

class CDataExchange;

// The framework's exception for an unsupported operation (a failed subclassing).
class CNotSupportedException : public std::runtime_error {
 public:
  CNotSupportedException() : std::runtime_error("operation not supported") {}
};

class CDialog : public CWnd {
 public:
  CDialog(const DialogTemplate& dlgTemplate, CWnd* pParent = nullptr);
  ~CDialog() override;

  virtual int DoModal();
  void EndDialog(int nResult);
  BOOL IsEnded() const { return m_bEnded; }
  int GetResult() const { return m_nResult; }
  const DialogTemplate& GetTemplate() const { return m_template; }
  CWnd* GetParentWnd() const { return m_pParentWnd; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Exchanges the members with the controls: TRUE reads the controls, FALSE shows them.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // The text colour a child control is drawn with.
  virtual COLORREF OnCtlColor(CWnd* /*pWnd*/) { return RGB(0, 0, 0); }

  // Controls.
  CWnd* GetDlgItem(UINT nID) const;
  template <class T>
  T* GetItem(UINT nID) const {
    return dynamic_cast<T*>(GetDlgItem(nID));
  }
  // Every control in template order (for the renderer and tests).
  const std::vector<CWnd*>& GetControls() const { return m_controls; }
  // Lets wnd take over the template entry nID (throws CNotSupportedException without one).
  void SubclassDlgItem(UINT nID, CWnd& wnd);
  void CheckRadioButton(UINT nFirst, UINT nLast, UINT nCheck);
  // The first checked radio button of nFirst..nLast, 0 when none is.
  UINT GetCheckedRadioButton(UINT nFirst, UINT nLast) const;
  void CheckDlgButton(UINT nID, UINT nCheck);
  UINT IsDlgButtonChecked(UINT nID) const;
  // Checks nID and clears the other radio buttons of its group.
  void CheckRadioInGroup(UINT nID);

 protected:
  virtual void DoDataExchange(CDataExchange* /*pDX*/) {}
  // A child's notification; FALSE when the dialog does not handle it.
  virtual BOOL OnCommand(UINT nID, UINT nCode);
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateControls();
  void DestroyControls();
  int IndexOf(UINT nID) const;

  const DialogTemplate& m_template;
  CWnd* m_pParentWnd;
  std::vector<CWnd*> m_controls;               // template order
  std::vector<std::unique_ptr<CWnd>> m_owned;  // the generic ones
  BOOL m_bEnded = FALSE;
  int m_nResult = -1;
};
