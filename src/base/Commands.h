// Command ids of the main frame's menu, toolbar and accelerators that the machine core
// posts (WM_COMMAND, id, 0) to the main window.
#pragma once

#include "platform/types.h"

constexpr UINT ID_SETTING_CONTROLPANEL = 32772;
constexpr UINT ID_SETTING_FULLSCREEN = 32787;
constexpr UINT ID_SETTING_DISKETTE = 32789;
constexpr UINT ID_SETTING_HARDDISK = 32793;
