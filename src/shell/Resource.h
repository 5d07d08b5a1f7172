// Resource numbers of the application shell: menus, accelerators, toolbar, strings,
// pictures and command ids. The numbers are fixed: the tables refer to each other by them.
#pragma once

#include "base/Commands.h"
#include "platform/WinApp.h"
#include "platform/types.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_DISKSYNCWAIT = 170;
constexpr UINT IDR_MAINFRAME = 128;  // menu, icon (32 x 32 and 16 x 16), title string
constexpr UINT IDR_TOOLBAR = 138;    // buttons and their picture strip
constexpr UINT IDR_ACCELERATOR = 154;

constexpr UINT ID_INDICATOR_CLOCK = 106;
constexpr UINT ID_INDICATOR_FRAME = 107;
constexpr UINT ID_INDICATOR_DISK = 108;

constexpr UINT IDB_DRIVE = 140;
constexpr UINT IDB_LED_OFF = 146;
constexpr UINT IDB_LED_GREEN = 147;
constexpr UINT IDB_LED_RED = 148;
constexpr UINT IDB_LED_OFF_DARK = 149;
constexpr UINT IDB_LED_GREEN_DARK = 150;
constexpr UINT IDB_LED_RED_DARK = 151;

constexpr UINT AFX_IDS_APP_TITLE = 57344;
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;

// Commands (ID_SETTING_CONTROLPANEL, ID_SETTING_FULLSCREEN, ID_SETTING_DISKETTE and
// ID_SETTING_HARDDISK, which the keyboard latch posts, are in base/Commands.h).
constexpr UINT ID_DEBUG_DEBUG = 32771;
constexpr UINT ID_FILE_REBOOT = 32773;
constexpr UINT ID_SETTING_CHANGEMONITOR = 32774;
constexpr UINT ID_FILE_POWER = 32775;
constexpr UINT ID_POWER_ON = 32776;
constexpr UINT ID_POWER_OFF = 32778;
constexpr UINT ID_FILE_RESET = 32780;
constexpr UINT ID_SETTING_2XSCREENMODE = 32788;
constexpr UINT ID_SETTING_SCANLINE = 32794;
constexpr UINT ID_SUSPEND = 32795;
constexpr UINT ID_RESUME = 32796;

// Registers the shell's strings, menu, accelerator table, toolbar and pictures; called
// once at start-up (again is harmless).
void RegisterShellResources();
