#include "video/Screen.h"

#include "base/LockMgr.h"
#include "core/AppleClock.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/DisplayErrors.h"
#include "platform/MessageBox.h"
#include "platform/PaintDC.h"

IMPLEMENT_SERIAL(CScreen, CWnd, 1)

namespace {

constexpr const char* kReleaseKeyboard = "press \"LEFT CTRL+ALT\" key to release keyboard";
constexpr const char* kReleaseMouseAndKeyboard = "press \"LEFT CTRL+ALT\" key to release mouse and keyboard";
constexpr const char* kReturnToWindow =
    "To return to windowed mode, press \"LEFT CTRL+LEFT ALT\" or \"CTRL+F8\" key.";

constexpr DWORD kPictureWidth = CMonitor::PICTURE_WIDTH;
constexpr DWORD kPictureHeight = CMonitor::PICTURE_HEIGHT;
constexpr DWORD kMessageWidth = 600;
constexpr DWORD kMessageHeight = 16;
constexpr int kLedWidth = 72;
constexpr int kLedHeight = 16;
constexpr LONG kBelowPicture = 4;  // gap between the picture and the message and light line
constexpr LONG kLedFromRight = 50;
constexpr COLORREF kMessageText = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);

using ScreenLock = CLockMgr<CCSWrapper>;

}  // namespace

CScreen::CScreen() : CCustomThread("AppleVideoThread"), m_pDisplay(new CDisplay) {
  m_beam.SetVBlankHook([this] { WakeUp(); });
  m_hMessageFont =
      CreateFontA(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial Narrow");
  m_monitor.SetDefaultColors();
}

CScreen::~CScreen() {
  SetRunning(FALSE, TRUE);  // OnExit and the last black frame run on a whole object
  ReleaseSurfaces();
  delete m_pDisplay;
  if (m_hMessageFont) DeleteObject(m_hMessageFont);
}

// ---- The video circuit ------------------------------------------------------------------

// The same for a read and a write of the address.
BYTE CScreen::SetSoftSwitch(WORD addr) {
  // clang-format off
  switch (addr) {
    case 0xC00C: m_nVideoFlags &= ~VF_80COL; break;
    case 0xC00D: m_nVideoFlags |= VF_80COL; break;
    case 0xC00E: m_nVideoFlags &= ~VF_ALTCHAR; break;
    case 0xC00F: m_nVideoFlags |= VF_ALTCHAR; break;
    case 0xC050: m_nVideoFlags &= ~VF_TEXT; break;
    case 0xC051: m_nVideoFlags |= VF_TEXT; break;
    case 0xC052: m_nVideoFlags &= ~VF_MIXED; break;
    case 0xC053: m_nVideoFlags |= VF_MIXED; break;
    case 0xC054: m_nVideoFlags &= ~VF_PAGE2; break;  // recorded under 80STORE too
    case 0xC055: m_nVideoFlags |= VF_PAGE2; break;
    case 0xC056: m_nVideoFlags &= ~VF_HIRES; break;
    case 0xC057: m_nVideoFlags |= VF_HIRES; break;
    case 0xC05E: m_nVideoFlags |= VF_DHIRES; break;   // $C05E on, $C05F off
    case 0xC05F: m_nVideoFlags &= ~VF_DHIRES; break;
    default: break;
  }
  // clang-format on
  return 0;
}

// Bit 7 of the result; bits 0-6 are always 0.
BYTE CScreen::ReadStatusSwitch(WORD addr) {
  bool bOn = false;
  // clang-format off
  switch (addr) {
    case 0xC018: bOn = m_nVideoFlags & VF_80STORE; break;
    case 0xC019: bOn = !m_beam.IsVBlank(); break;
    case 0xC01A: bOn = m_nVideoFlags & VF_TEXT; break;
    case 0xC01B: bOn = m_nVideoFlags & VF_MIXED; break;
    case 0xC01C: bOn = m_nVideoFlags & VF_PAGE2; break;
    case 0xC01D: bOn = m_nVideoFlags & VF_HIRES; break;
    case 0xC01E: bOn = m_nVideoFlags & VF_ALTCHAR; break;
    case 0xC01F: bOn = m_nVideoFlags & VF_80COL; break;
    default: break;
  }
  // clang-format on
  return bOn ? 0x80 : 0;
}

// ---- Saved state ------------------------------------------------------------------------

// Saved-state order: the first field of the video section.
void CScreen::SerializeVideoFlags(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_nVideoFlags;
    return;
  }
  DWORD flags = 0;
  ar >> flags;
  m_nVideoFlags = flags & 0xFF;  // only the eight VideoFlags bits mean anything
}

// Video section order: flags, colour preview, monitor (fields 3-8), beam (fields 9-10).
// The version gates are the monitor's (scan line, 4) and the beam's (frame cycle and
// latch, 5); fields a file lacks keep their values.
void CScreen::Serialize(CArchive& ar) {
  ScreenLock lock(m_csScreen);  // the render thread sees no half-loaded colours
  if (ar.IsStoring()) {
    SerializeVideoFlags(ar);
    ar << static_cast<DWORD>(m_bColorPreview);
    m_monitor.Serialize(ar);
    SerializeBeam(ar);
    return;
  }
  DWORD flags = 0;
  DWORD preview = 0;
  ar >> flags >> preview;
  m_monitor.Serialize(ar);  // recomputes the Color palette from the loaded HSB
  m_nVideoFlags = flags & 0xFF;
  m_bColorPreview = preview ? TRUE : FALSE;
  SerializeBeam(ar);
  UpdatePalette();
}

// ---- Palette ----------------------------------------------------------------------------

void CScreen::UpdatePalette() {
  ScreenLock lock(m_csScreen);
  PixelFormat format;
  if (m_pDisplay->m_pPrimary && SUCCEEDED(m_pDisplay->m_pPrimary->GetPixelFormat(&format)))
    m_monitor.UpdatePalette(format);
  WakeUp();
  Clock().Sleep(1);
}

// ---- Render thread ----------------------------------------------------------------------

void CScreen::StartVideo() {
  SetRunning(TRUE, TRUE);
  StartThread(m_pKeyboardCapture, FALSE);
  ShowMessage(kReleaseKeyboard);
}

void CScreen::StopVideo() { SetRunning(FALSE, TRUE); }

void CScreen::WakeVideo() {
  WakeUp();
  Clock().Sleep(1);
}

void CScreen::Run() {
  BeginRendering();
  Suspend(FALSE);  // from here on, one frame per wake-up
  while (Park()) RenderPass();
  EndRendering();
}

void CScreen::BeginRendering() {
  const DWORD now = Clock().GetTickCount();
  for (DWORD& t : m_dwFrameTicks) t = now;
  m_nFrameCount = 0;
  m_nFrameIndex = 0;
  m_bWarmUp = TRUE;
  m_dFrameRate.store(0.0, std::memory_order_relaxed);
  m_bRenderEnabled = TRUE;
}

void CScreen::RenderPass() {
  RenderFrame();
  CountFrame();
  Clock().Sleep(RENDER_SLEEP_MS);
}

void CScreen::EndRendering() {
  m_bRenderEnabled = FALSE;
  RenderFrame();  // black
}

// Every 30th frame stamps the ring. While the ring fills, the rate is taken over all the
// stamps so far; once it is full, over the last 300 frames.
void CScreen::CountFrame() {
  if (++m_nFrameCount < FRAMES_PER_STAMP) return;
  m_nFrameCount = 0;
  const DWORD now = Clock().GetTickCount();
  const DWORD elapsed = now - m_dwFrameTicks[m_nFrameIndex];
  m_dwFrameTicks[m_nFrameIndex] = now;
  m_nFrameIndex = (m_nFrameIndex + 1) % FRAME_RING;
  if (elapsed) {
    const double frames = m_bWarmUp ? m_nFrameIndex * FRAMES_PER_STAMP : FRAME_RING * FRAMES_PER_STAMP;
    m_dFrameRate.store(frames * 1000.0 / elapsed, std::memory_order_relaxed);
  }
  if (m_nFrameIndex == FRAME_RING - 1) m_bWarmUp = FALSE;
}

void CScreen::RenderFrame() {
  ScreenLock lock(m_csScreen);
  if (!m_pFrameSurface || !m_pFrameSurface->m_pSurface) return;
  CSurface* pSurface = m_pFrameSurface->m_pSurface;
  RECT rc = {0, 0, static_cast<LONG>(kPictureWidth), static_cast<LONG>(kPictureHeight)};
  SurfaceDesc desc;
  HRESULT hr = pSurface->Lock(&rc, &desc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK);
  if (hr == DDERR_SURFACELOST) {
    if (m_pDisplay->m_pPrimary) m_pDisplay->m_pPrimary->Restore();
    pSurface->Restore();
    hr = pSurface->Lock(&rc, &desc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK);
  }
  if (FAILED(hr)) return;  // the next wake-up tries again

  const BOOL bOn = m_bRenderEnabled && m_pMachine && m_pMachine->GetState() != MACHINE_POWER_OFF;
  // Pixel tables of another format than the surface's would write rows of the wrong width.
  const BOOL bTablesFit = static_cast<DWORD>(m_monitor.GetBitsPerPixel()) == desc.pixelFormat.bitsPerPixel;
  if (!bOn || !bTablesFit ||
      !m_monitor.ConvertFrame(m_beam.GetFrameLine(0), m_beam.IsFrameAllText(), desc.pSurface, desc.pitch))
    CMonitor::ClearPicture(desc.pSurface, desc.pitch, desc.pixelFormat.bitsPerPixel);
  pSurface->Unlock(&rc);
  if (Present() == DDERR_SURFACELOST) Present();
}

// ---- Message line -----------------------------------------------------------------------

void CScreen::ShowMessage(const char* text, BOOL bKeep) {
  ScreenLock lock(m_csScreen);
  if (text) m_pszMessage = text;
  const int ticks = bKeep ? MESSAGE_KEPT : MESSAGE_SECONDS;
  if (IsWindowed()) {
    if (m_pStatusBar) m_pStatusBar->SetMessageText(m_pszMessage);
    m_nMessageTicks = ticks;
    return;
  }
  if (!m_pMessageSurface) return;
  m_pMessageSurface->Fill(kBlack);
  m_pMessageSurface->DrawText(m_hMessageFont, m_pszMessage, 0, 0, kBlack, kMessageText);
  Present();
  m_nMessageTicks = ticks;
}

void CScreen::HideMessage() {
  ScreenLock lock(m_csScreen);
  if (IsWindowed()) {
    if (m_pStatusBar) m_pStatusBar->SetMessageText("");
    m_nMessageTicks = 0;
    return;
  }
  if (!m_pMessageSurface) return;
  m_pMessageSurface->Fill(kBlack);
  Present();
  m_nMessageTicks = 0;
}

void CScreen::ToggleMessage() {
  ScreenLock lock(m_csScreen);
  if (m_nMessageTicks)
    HideMessage();
  else
    ShowMessage(nullptr);
}

// ---- Display ----------------------------------------------------------------------------

const char* CScreen::GetDDErrorName(HRESULT hr) { return DisplayErrorName(hr); }

void CScreen::StartThread(CCustomThread* pThread, BOOL bWait) {
  if (pThread) pThread->SetRunning(TRUE, bWait);
}

void CScreen::StopThread(CCustomThread* pThread, BOOL bWait) {
  if (pThread) pThread->SetRunning(FALSE, bWait);
}

void CScreen::ReleaseSurfaces() {
  for (CDisplaySurface** pp : {&m_pFrameSurface, &m_pLedSurface, &m_pMessageSurface}) {
    if (!*pp) continue;
    (*pp)->Release();
    delete *pp;
    *pp = nullptr;
  }
}

HRESULT CScreen::ReportDisplayError(HRESULT hr) {
  AfxMessageBox(GetDDErrorName(hr), MB_OK | MB_ICONERROR);
  return hr;
}

// The largest 576 x 392 rectangle within nine tenths of the desktop, centred.
void CScreen::SetPictureRect(LONG cx, LONG cy) {
  LONG height = cy * 9 / 10;
  LONG width = height * static_cast<LONG>(kPictureWidth) / static_cast<LONG>(kPictureHeight);
  if (width > cx * 9 / 10) {
    width = cx * 9 / 10;
    height = width * static_cast<LONG>(kPictureHeight) / static_cast<LONG>(kPictureWidth);
  }
  const LONG left = (cx - width) / 2;
  const LONG top = (cy - height) / 2;
  m_rcPicture = {left, top, left + width, top + height};
}

void CScreen::CreateFrameSurface() {
  if (SUCCEEDED(m_pDisplay->CreateSurface(&m_pFrameSurface, kPictureWidth, kPictureHeight)))
    m_pFrameSurface->Fill(kBlack);
}

HRESULT CScreen::CreateDisplay() {
  ScreenLock lock(m_csScreen);
  ReleaseSurfaces();

  if (IsWindowed()) {
    const HRESULT hr = m_pDisplay->CreateWindowed(this, kPictureWidth, kPictureHeight);
    if (FAILED(hr)) return ReportDisplayError(hr);
    m_pDisplay->ColorFill(0);
    if (!IsMouseCardPresent()) StopThread(m_pMouseCapture, FALSE);
  } else {
    SetPictureRect(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // The size and depth are not used: the desktop keeps its display mode.
    const HRESULT hr = m_pDisplay->CreateFullScreen(GetTopLevelParent(), 640, 480, 32);
    if (FAILED(hr)) return ReportDisplayError(hr);
    m_pDisplay->ColorFill(0);
    m_pDisplay->LoadBitmapSurface(&m_pLedSurface, MAKEINTRESOURCEA(IDB_DISK_LIGHTS), kLedWidth, kLedHeight);
    if (m_pLedSurface) m_pLedSurface->Fill(kBlack);
    m_pDisplay->CreateSurface(&m_pMessageSurface, kMessageWidth, kMessageHeight);
    m_pDisplay->ColorFill(0);
    // The frame surface first, so that the hint is presented even while no frames come.
    CreateFrameSurface();
    ShowMessage(kReturnToWindow);
    if (m_pStatusBar) m_pStatusBar->SetDiskLed(-1, 0);
    StartThread(m_pKeyboardCapture, TRUE);
    StartThread(m_pMouseCapture, TRUE);  // with or without a mouse card
  }

  if (!m_pFrameSurface) CreateFrameSurface();
  UpdatePalette();
  return 1;
}

HRESULT CScreen::Present() {
  ScreenLock lock(m_csScreen);
  CDisplay& display = *m_pDisplay;
  if (!display.m_pPrimary || !display.m_pBack || !m_pFrameSurface) return E_POINTER;
  CSurface* pFrame = m_pFrameSurface->m_pSurface;
  if (!pFrame) return E_FAIL;

  for (;;) {
    HRESULT hr;
    if (IsWindowed()) {
      // Stretched over the client area; the primary's clipping keeps it inside the window.
      RECT rc;
      GetClientRect(&rc);
      ClientToScreen(&rc);
      hr = display.m_pPrimary->Blt(&rc, pFrame, nullptr, DDBLT_WAIT, nullptr);
    } else {
      const RECT& pic = m_rcPicture;
      const auto below = static_cast<DWORD>(pic.bottom + kBelowPicture);
      display.ColorFill(0);
      display.Blt(&m_rcPicture, pFrame, nullptr, 0, nullptr);
      if (m_pMessageSurface) display.BltFast(static_cast<DWORD>(pic.left), below, m_pMessageSurface, nullptr);
      if (m_pLedSurface)
        display.BltFast(static_cast<DWORD>(pic.right - kLedFromRight), below, m_pLedSurface, nullptr);
      hr = display.m_pPrimary->Flip(nullptr, 0);  // only the flip's result counts
    }
    if (hr == DDERR_WASSTILLDRAWING) continue;
    if (hr == DDERR_SURFACELOST) {
      // The frame surface too, so the caller's second presentation can succeed; its
      // pixels survive the loss.
      display.m_pPrimary->Restore();
      display.m_pBack->Restore();
      pFrame->Restore();
    }
    return hr;
  }
}

void CScreen::SetFullScreen(BOOL bFull) {
  const BOOL bWindowed = bFull ? FALSE : TRUE;
  if (IsWindowed() == bWindowed) return;
  // A running machine is parked for the switch and resumed after it; one the user has
  // suspended stays suspended.
  CAppleClock* pMachine = m_pMachine;
  const bool bPark = pMachine && pMachine->IsRunning() && !pMachine->IsSuspended();
  if (bPark) pMachine->Suspend(TRUE);
  ScreenLock lock(m_csScreen);
  m_bWindowed = bWindowed;
  CreateDisplay();
  if (bPark) pMachine->Resume();
}

void CScreen::OnDisplayModeChanged() {
  ScreenLock lock(m_csScreen);
  if (m_pDisplay->m_pDirectDraw && m_pDisplay->m_pDirectDraw->TestCooperativeLevel() == DDERR_WRONGMODE) {
    m_bWindowed = TRUE;
    StopThread(m_pKeyboardCapture, FALSE);
    StopThread(m_pMouseCapture, FALSE);
    CreateDisplay();
  }
  ClearFrame();
}

// ---- Window -----------------------------------------------------------------------------

LRESULT CScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // clang-format off
  switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); break;
    case WM_ERASEBKGND: return OnEraseBkgnd();
    case WM_PAINT: OnPaint(); return 0;
    case WM_LBUTTONUP: OnLButtonUp(); break;
    case WM_MOVE: OnMove(); return 0;
    case WM_DISPLAYCHANGE: return OnDisplayChange(wParam, lParam);
    case UM_DISPLAYCHANGED: return OnDeferredDisplayChange(wParam, lParam);
    default: break;
  }
  // clang-format on
  return CWnd::WindowProc(message, wParam, lParam);
}

// The display exists from the window's creation on (the saved state's colours need its
// pixel format); the one-second timer drives the status bar and the message countdown.
int CScreen::OnCreate() {
  if (DefWindowProc(WM_CREATE, 0, 0) == -1) return -1;
  CreateDisplay();
  SetTimer(TIMER_ID, TIMER_MS);
  return 0;
}

void CScreen::OnTimer(UINT_PTR) {
  if (m_pStatusBar) {
    if (m_pMachine && (!m_pMachine->IsRunning() || m_pMachine->IsPaused())) {
      m_pStatusBar->ShowStopped();  // the last rates would read as the present ones
    } else {
      m_pStatusBar->SetFrameRate(GetFrameRate());
      if (m_pMachine) m_pStatusBar->SetClockRate(m_pMachine->GetMHz());
    }
  }
  ScreenLock lock(m_csScreen);
  const int ticks = m_nMessageTicks;  // a kept message (MESSAGE_KEPT) stays
  if (ticks == 1)
    HideMessage();
  else if (ticks > 1)
    m_nMessageTicks = ticks - 1;
}

void CScreen::OnPaint() {
  CPaintDC dc(this);
  if (Present() == DDERR_SURFACELOST) Present();
}

void CScreen::OnLButtonUp() {
  StartThread(m_pKeyboardCapture, FALSE);
  if (IsMouseCardPresent()) {
    StartThread(m_pMouseCapture, FALSE);
    ShowMessage(kReleaseMouseAndKeyboard);
  } else {
    ShowMessage(kReleaseKeyboard);
  }
}

void CScreen::OnMove() {
  ScreenLock lock(m_csScreen);
  DefWindowProc(WM_MOVE, 0, 0);
}

LRESULT CScreen::OnDisplayChange(WPARAM wParam, LPARAM lParam) {
  PostMessage(UM_DISPLAYCHANGED, wParam, lParam);
  return 0;
}

LRESULT CScreen::OnDeferredDisplayChange(WPARAM, LPARAM) {
  OnDisplayModeChanged();
  return 0;
}
