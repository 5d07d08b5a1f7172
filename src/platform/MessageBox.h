// Message boxes: every text for the user goes through one service. The headless
// service (the default) records every box so tests can read it; the host shows them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/types.h"

class CWnd;
using HWND = CWnd*;

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class IMessageBoxService {
 public:
  virtual ~IMessageBoxService() = default;
  virtual int Show(HWND hOwner, const char* text, const char* caption, UINT type) = 0;
};

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  UINT type;
};

// Records each box and answers with a fixed result (IDOK unless set).
class CRecordingMessageBox final : public IMessageBoxService {
 public:
  int Show(HWND hOwner, const char* text, const char* caption, UINT type) override;
  std::vector<MessageBoxRecord> Records() const;
  void Clear();
  void SetAnswer(int answer) { m_nAnswer = answer; }

 private:
  mutable std::mutex m_mutex;
  std::vector<MessageBoxRecord> m_records;
  int m_nAnswer = IDOK;
};

// The service in use; returns the previous one. nullptr restores the headless recorder.
IMessageBoxService* SetMessageBoxService(IMessageBoxService* pService);
IMessageBoxService& GetMessageBoxService();
// The process-wide headless recorder (the default service).
CRecordingMessageBox& HeadlessMessageBoxes();

int MessageBox(HWND hOwner, const char* text, const char* caption, UINT type);
// A box owned by the application, with the program's own caption.
int AfxMessageBox(const char* text, UINT type = MB_OK);
