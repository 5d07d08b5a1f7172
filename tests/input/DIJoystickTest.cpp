#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/Joystick.h"
#include "input/DIJoystick.h"
#include "platform/Desktop.h"
#include "platform/HeadlessDirectInput.h"

namespace {

HWND JoystickWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x40000)); }

class DIJoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDirectInputBackend(&backend);
    joystick = std::make_unique<CDIJoystick>();
  }
  void TearDown() override {
    joystick.reset();
    SetDirectInputBackend(nullptr);
  }
  CHeadlessJoystick& Stick() { return backend.Joystick(); }
  // A stick plugged in and a joystick object initialised on the main window.
  void Ready(BOOL bForceFeedback = FALSE) {
    Stick().Attach(bForceFeedback);
    joystick->SetHWnd(JoystickWindow());
    ASSERT_TRUE(joystick->InitJoystick());
  }
  static bool IsZero(const DIJOYSTATE2& s) {
    static const DIJOYSTATE2 zero{};
    return std::memcmp(&s, &zero, sizeof s) == 0;
  }

  CHeadlessDirectInput backend;
  std::unique_ptr<CDIJoystick> joystick;
};

TEST_F(DIJoystickTest, InitJoystickConfiguresTheDevice) {
  Ready();
  const CHeadlessJoystick::Settings s = Stick().GetSettings();
  ASSERT_EQ(s.pFormat, &c_dfDIJoystick2);
  EXPECT_EQ(s.pFormat->dwDataSize, 272u);
  EXPECT_EQ(s.pFormat->dwNumObjs, 164u);
  EXPECT_EQ(s.pFormat->dwFlags, DIDF_ABSAXIS);
  EXPECT_EQ(s.hCoopWnd, JoystickWindow());
  EXPECT_EQ(s.dwCoopFlags, 5u);
  EXPECT_EQ(s.dwBufferSize, 16u);
  EXPECT_EQ(s.lMin, -10000);
  EXPECT_EQ(s.lMax, 10000);
  EXPECT_EQ(s.dwDeadZone, 1000u);
  EXPECT_EQ(s.dwSaturation, 9500u);
  EXPECT_EQ(s.nAutoCenter, -1) << "no autocenter without force feedback";
  EXPECT_FALSE(Stick().IsAcquired()) << "acquired by the first poll, not before";
}

TEST_F(DIJoystickTest, ForceFeedbackStickHasAutocenterTurnedOff) {
  Ready(TRUE);
  EXPECT_EQ(Stick().GetSettings().nAutoCenter, static_cast<int>(DIPROPAUTOCENTER_OFF));
}

TEST_F(DIJoystickTest, WithoutAWindowTheDesktopTakesTheCooperativeLevel) {
  Stick().Attach();
  ASSERT_TRUE(joystick->InitJoystick());
  EXPECT_EQ(Stick().GetSettings().hCoopWnd, GetDesktopWindow());
}

TEST_F(DIJoystickTest, EveryFailingStepButTheAutocenterFailsInit) {
  using Op = CHeadlessJoystick::Operation;
  struct Case {
    Op op;
    BOOL bResult;
    int nLiveDevices;  // a device made before the failure stays held
  } cases[] = {
      {CHeadlessJoystick::OP_CREATE_DEVICE, FALSE, 0},
      {CHeadlessJoystick::OP_GET_DEVICE_INFO, FALSE, 1},
      {CHeadlessJoystick::OP_SET_DATA_FORMAT, FALSE, 1},
      {CHeadlessJoystick::OP_SET_COOPERATIVE_LEVEL, FALSE, 1},
      {CHeadlessJoystick::OP_SET_BUFFER_SIZE, FALSE, 1},
      {CHeadlessJoystick::OP_SET_RANGE, FALSE, 1},
      {CHeadlessJoystick::OP_SET_DEAD_ZONE, FALSE, 1},
      {CHeadlessJoystick::OP_SET_SATURATION, FALSE, 1},
      {CHeadlessJoystick::OP_GET_CAPABILITIES, FALSE, 1},
      {CHeadlessJoystick::OP_SET_AUTOCENTER, TRUE, 1},
  };
  Stick().Attach(TRUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    Stick().FailOperation(c.op);
    EXPECT_EQ(joystick->InitJoystick(), c.bResult);
    EXPECT_EQ(Stick().GetLiveDevices(), c.nLiveDevices);
  }
  Stick().FailOperation(CHeadlessJoystick::OP_NONE);
  EXPECT_TRUE(joystick->InitJoystick()) << "a repeated init replaces the device";
  EXPECT_EQ(Stick().GetLiveDevices(), 1);
}

TEST_F(DIJoystickTest, NoJoystickOrNoDirectInputIsQuiet) {
  EXPECT_FALSE(joystick->InitJoystick()) << "nothing plugged in";
  EXPECT_FALSE(joystick->Poll());
  EXPECT_TRUE(IsZero(joystick->GetState()));
  EXPECT_FALSE(joystick->SetDeadZone(10));

  backend.SetAvailable(FALSE);
  Stick().Attach();
  joystick->Reinitialize();
  EXPECT_FALSE(joystick->IsCreated());
  EXPECT_FALSE(joystick->InitJoystick());
  backend.SetAvailable(TRUE);
  joystick->Reinitialize();
  EXPECT_TRUE(joystick->InitJoystick());
}

TEST_F(DIJoystickTest, PollMapsTheAxesWithDeadZoneAndSaturation) {
  struct Case {
    int nDeadZone, nSaturation;  // percent
    LONG nRaw;                   // ten-thousandths of the travel
    LONG nExpected;
  } cases[] = {
      {10, 95, 0, 0},       {10, 95, 1000, 0},      {10, 95, -1000, 0},       {10, 95, 1850, 1000},
      {10, 95, 5250, 5000}, {10, 95, -5250, -5000}, {10, 95, 9500, 10000},    {10, 95, -9999, -10000},
      {0, 100, 1, 1},       {0, 100, 5000, 5000},   {0, 100, -10000, -10000}, {20, 50, 2000, 0},
      {20, 50, 3500, 5000}, {20, 50, 5000, 10000},  {20, 50, -3500, -5000},
  };
  Ready();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nDeadZone << "% " << c.nSaturation << "% raw " << c.nRaw);
    ASSERT_TRUE(joystick->SetDeadZone(c.nDeadZone));
    ASSERT_TRUE(joystick->SetSaturation(c.nSaturation));
    Stick().SetAxes(c.nRaw, -c.nRaw);
    ASSERT_TRUE(joystick->Poll());
    EXPECT_EQ(joystick->GetState().lX, c.nExpected);
    EXPECT_EQ(joystick->GetState().lY, -c.nExpected);
  }
}

TEST_F(DIJoystickTest, PollReadsTheButtons) {
  Ready();
  Stick().SetButton(1, TRUE);
  ASSERT_TRUE(joystick->Poll());
  EXPECT_EQ(joystick->GetState().rgbButtons[0], 0x00);
  EXPECT_EQ(joystick->GetState().rgbButtons[1], 0x80);
}

TEST_F(DIJoystickTest, SettingsOutsideTheirRangeAreRefused) {
  struct Case {
    bool bDeadZone;
    int nPercent;
    BOOL bResult;
    DWORD dwStored;
  } cases[] = {
      {true, 21, FALSE, 1000},  {true, -1, FALSE, 1000},  {true, 20, TRUE, 2000},
      {true, 0, TRUE, 0},       {false, 49, FALSE, 9500}, {false, 101, FALSE, 9500},
      {false, -1, FALSE, 9500}, {false, 50, TRUE, 5000},  {false, 100, TRUE, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.bDeadZone ? "dead zone " : "saturation ") << c.nPercent);
    Stick().Detach();
    Ready();  // a fresh device: 1000 and 9500
    if (c.bDeadZone) {
      EXPECT_EQ(joystick->SetDeadZone(c.nPercent), c.bResult);
      EXPECT_EQ(Stick().GetSettings().dwDeadZone, c.dwStored);
    } else {
      EXPECT_EQ(joystick->SetSaturation(c.nPercent), c.bResult);
      EXPECT_EQ(Stick().GetSettings().dwSaturation, c.dwStored);
    }
  }
}

TEST_F(DIJoystickTest, PollAcquiresAndReacquiresALostDevice) {
  Ready();
  Stick().SetAxes(10000, 0);
  ASSERT_TRUE(joystick->Poll());
  EXPECT_TRUE(Stick().IsAcquired());
  EXPECT_EQ(Stick().GetAcquireCalls(), 1);
  EXPECT_EQ(Stick().GetPollCalls(), 1);

  ASSERT_TRUE(joystick->Poll());
  EXPECT_EQ(Stick().GetAcquireCalls(), 1) << "an acquired device is read at once";

  Stick().LoseDevice();
  Stick().SetAcquireInputLost(2);  // the acquisition itself is retried while the input is lost
  ASSERT_TRUE(joystick->Poll());
  EXPECT_EQ(joystick->GetState().lX, 10000);
  EXPECT_TRUE(Stick().IsAcquired());
  EXPECT_EQ(Stick().GetAcquireCalls(), 4);
}

TEST_F(DIJoystickTest, PollInTheBackgroundOrUnpluggedReportsNothing) {
  Ready();
  Stick().SetAxes(10000, -10000);
  Stick().SetButton(0, TRUE);
  ASSERT_TRUE(joystick->Poll());
  ASSERT_FALSE(IsZero(joystick->GetState()));

  Stick().SetForeground(FALSE);
  EXPECT_FALSE(joystick->Poll());
  EXPECT_TRUE(IsZero(joystick->GetState()));
  Stick().SetForeground(TRUE);
  EXPECT_TRUE(joystick->Poll());
  EXPECT_EQ(joystick->GetState().lX, 10000);

  Stick().Detach();
  EXPECT_FALSE(joystick->Poll());
  EXPECT_TRUE(IsZero(joystick->GetState()));
  Stick().FailOperation(CHeadlessJoystick::OP_GET_DEVICE_STATE);
  Stick().Attach();
  EXPECT_FALSE(joystick->Poll()) << "any other failure ends the poll";
  EXPECT_TRUE(IsZero(joystick->GetState()));
}

// A device whose input stays lost however often it is acquired.
class CAlwaysLostDevice final : public IDirectInputDevice8 {
 public:
  HRESULT GetDeviceInfo(DIDEVICEINSTANCEA*) override { return DI_OK; }
  HRESULT SetDataFormat(const DIDATAFORMAT*) override { return DI_OK; }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DI_OK; }
  HRESULT SetProperty(DIPROPID, const DIPROPDWORD&) override { return DI_OK; }
  HRESULT SetProperty(DIPROPID, const DIPROPRANGE&) override { return DI_OK; }
  HRESULT GetCapabilities(DIDEVCAPS* pCaps) override {
    *pCaps = {};
    return DI_OK;
  }
  HRESULT Acquire() override {
    ++*m_pAcquires;
    return DI_OK;
  }
  HRESULT Unacquire() override { return DI_OK; }
  HRESULT Poll() override { return DI_OK; }
  HRESULT GetDeviceState(DWORD cbData, void* pData) override {
    ++*m_pReads;
    std::memset(pData, 0x55, cbData);  // a failed read may leave bytes behind
    return DIERR_INPUTLOST;
  }
  int* m_pAcquires;
  int* m_pReads;
};

class CAlwaysLostBackend final : public IDirectInputBackend, public IDirectInput8 {
 public:
  HRESULT Create(DWORD, std::unique_ptr<IDirectInput8>* ppDI) override {
    class Forward final : public IDirectInput8 {
     public:
      explicit Forward(CAlwaysLostBackend& b) : m_b(b) {}
      HRESULT CreateDevice(const GUID& g, std::unique_ptr<IDirectInputDevice8>* pp) override {
        return m_b.CreateDevice(g, pp);
      }
      CAlwaysLostBackend& m_b;
    };
    *ppDI = std::make_unique<Forward>(*this);
    return DI_OK;
  }
  HRESULT CreateDevice(const GUID&, std::unique_ptr<IDirectInputDevice8>* ppDevice) override {
    auto device = std::make_unique<CAlwaysLostDevice>();
    device->m_pAcquires = &m_nAcquires;
    device->m_pReads = &m_nReads;
    *ppDevice = std::move(device);
    return DI_OK;
  }
  int m_nAcquires = 0;
  int m_nReads = 0;
};

TEST(DIJoystickLostTest, APollGivesUpAfter21Reads) {
  CAlwaysLostBackend backend;
  SetDirectInputBackend(&backend);
  {
    CDIJoystick joystick;
    ASSERT_TRUE(joystick.InitJoystick());
    EXPECT_FALSE(joystick.Poll());
    EXPECT_EQ(backend.m_nReads, CDIJoystick::MAX_POLL_ATTEMPTS);
    EXPECT_EQ(backend.m_nAcquires, CDIJoystick::MAX_POLL_ATTEMPTS);
    EXPECT_EQ(joystick.GetState().lX, 0) << "the state is zero after the failed poll";
    EXPECT_EQ(joystick.GetState().rgbButtons[0], 0);
  }
  SetDirectInputBackend(nullptr);
}

TEST_F(DIJoystickTest, ReleaseAllUnacquiresAndDropsEverything) {
  Ready();
  ASSERT_TRUE(joystick->Poll());
  ASSERT_TRUE(Stick().IsAcquired());
  joystick->ReleaseAll();
  EXPECT_FALSE(Stick().IsAcquired());
  EXPECT_EQ(Stick().GetLiveDevices(), 0);
  EXPECT_FALSE(joystick->IsCreated());
  EXPECT_FALSE(joystick->Poll());
  EXPECT_FALSE(joystick->InitJoystick()) << "no interface left";
}

TEST_F(DIJoystickTest, DestructionReleasesTheDevice) {
  Ready();
  ASSERT_TRUE(joystick->Poll());
  joystick.reset();
  EXPECT_EQ(Stick().GetLiveDevices(), 0);
  EXPECT_FALSE(Stick().IsAcquired());
}

// The game port in "PC Joystick" mode reads the stick through the joystick object.
TEST_F(DIJoystickTest, DrivesTheGamePort) {
  Ready();
  DWORD cycles = 0;
  CJoystick port;
  port.SetCycleCounter(&cycles);
  port.SetDevice(joystick.get());
  port.SetPcJoystick(TRUE);
  port.SetMode(JOYSTICK_PC);
  port.SetDeadZone(20);
  EXPECT_EQ(Stick().GetSettings().dwDeadZone, 2000u);

  Stick().SetButton(0, TRUE);
  Stick().SetAxes(-10000, 10000);
  cycles = CJoystick::POLL_INTERVAL + 1;
  EXPECT_EQ(port.ReadInput(0xC061), 0xFF);
  EXPECT_EQ(port.ReadInput(0xC062), 0x00);
  port.TriggerPaddles();
  ++cycles;
  EXPECT_EQ(port.ReadInput(0xC064), 0x00) << "paddle 0 at its low end";
  EXPECT_EQ(port.ReadInput(0xC065), 0xFF) << "paddle 1 at its high end";
  port.SetMode(JOYSTICK_NUMPAD);
}

}  // namespace
