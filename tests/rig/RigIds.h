// The ids the rig sends and looks for: the program's menu commands, dialog templates and
// controls (src/shell/Resource.h, src/base/Commands.h, src/dialogs/*.h), kept apart from the
// program's headers so the rig reaches the program only through its control socket.
#pragma once

// Menu commands.
inline constexpr unsigned ID_DEBUG_DEBUG = 32771;
inline constexpr unsigned ID_SETTING_CHANGEMONITOR = 32774;
inline constexpr unsigned ID_SETTING_FULLSCREEN = 32787;  // the menu's Full Screen (Ctrl+F8)
inline constexpr unsigned ID_SETTING_2XSCREENMODE = 32788;
inline constexpr unsigned ID_SUSPEND = 32795;
inline constexpr unsigned ID_RESUME = 32796;
inline constexpr unsigned ID_APP_EXIT = 57665;

// Dialog templates.
inline constexpr unsigned IDD_ABOUTBOX = 100;
inline constexpr unsigned IDD_DEBUG = 130;
inline constexpr unsigned IDD_CONFIG_DISK = 132;
inline constexpr unsigned IDD_COLOR = 135;
inline constexpr unsigned IDD_MOCKINGBOARD = 152;
inline constexpr unsigned IDD_CONFIGURE = 157;
inline constexpr unsigned IDD_CONFIG_QUILLON = 158;
inline constexpr unsigned IDD_DISKSYNCWAIT = 170;

// Controls.
inline constexpr unsigned IDOK = 1, IDCANCEL = 2;
inline constexpr unsigned IDC_PROCESS = 1000, IDC_TRACE = 1036;
inline constexpr unsigned IDC_DISK2_PATH = 1001, IDC_DISK1 = 1008, IDC_DISK1_PATH = 1010;
inline constexpr unsigned IDC_MASTER_VOLUME = 1023, IDC_MASTER_MUTE = 1028;
inline constexpr unsigned IDC_KEY_DELAY = 1068, IDC_JOYSTICK_NONE = 1070, IDC_JOYSTICK_NUMPAD = 1071;
inline constexpr unsigned IDC_MB_BALANCE = 1084, IDC_MB_MUTE = 1086;
inline constexpr unsigned IDC_COLOR0 = 1090, IDC_COLOR_SETTING = 1109, IDC_MONITOR_CUSTOM = 1111;
inline constexpr unsigned IDC_HUE = 1121, IDC_NTSC = 1126, IDC_PAL = 1127;
inline constexpr unsigned IDC_SLOT5 = 33014, IDC_SETUP4 = 33023;

// Cards as the configuration dialog's slot lists number them.
inline constexpr int CARD_EMPTY = 0, CARD_MOUSE = 1, CARD_DISK2 = 2;
