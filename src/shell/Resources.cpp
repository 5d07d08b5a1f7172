// The shell's resources as data: menu 128, accelerator table 154, toolbar 138 with its
// picture strip, icon 128, the strings and the status bar's pictures (drawn here, as small
// as the bar needs them). The strip and the icon are built from resources/pictures.
#include "platform/Resources.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Icon.h"
#include "shell/Resource.h"

// The toolbar's 16-colour picture strip and icon 128, as files embedded at build time.
extern const unsigned char g_toolbarBmp[];
// Each embedded file is declared as a byte array plus its size, and the decoders below take the
// two together.
extern const std::size_t g_toolbarBmp_size;
extern const unsigned char g_iconIco[];
extern const std::size_t g_iconIco_size;

namespace {

// These helpers build the menu tree: only a popup carries children, and a separator has id 0 and
// empty text.
MenuItem Item(LPCSTR text, UINT nID) { return {nID, text, MF_STRING, {}}; }
MenuItem Separator() { return {0, "", MF_SEPARATOR, {}}; }
MenuItem Popup(LPCSTR text, std::vector<MenuItem> items) { return {0, text, MF_POPUP, std::move(items)}; }

// The text after a tab only labels the shortcut. The keys themselves come from
// RegisterAccelerators, so a change to one needs the same change to the other.
void RegisterMenu() {
  RegisterMenuResource(
      IDR_MAINFRAME,
      {
          Popup("&File",
                {Item("&Power On\tctrl-F11", ID_FILE_POWER), Item("&Reboot\tctrl-shift-F11", ID_FILE_REBOOT),
                 Separator(), Item("Re&set\tctrl-Break", ID_FILE_RESET), Separator(),
                 Item("E&xit", ID_APP_EXIT)}),
          Popup("&Debug", {Item("&Debug..", ID_DEBUG_DEBUG)}),
          Popup("&Setting",
                {Item("&Control Panel..\tF10", ID_SETTING_CONTROLPANEL),
                 Item("&Diskette\tF9", ID_SETTING_DISKETTE), Item("&Hard Disk\tCtrl-F9", ID_SETTING_HARDDISK),
                 Separator(), Item("Change &Monitor\tF8", ID_SETTING_CHANGEMONITOR),
                 Item("&2x Screen Mode", ID_SETTING_2XSCREENMODE), Item("&Scan line", ID_SETTING_SCANLINE),
                 Item("&Full Screen\tCtrl-F8", ID_SETTING_FULLSCREEN)}),
          Popup("&Help", {Item("&About..", ID_APP_ABOUT)}),
      });
}

void RegisterAccelerators() {
  // Each entry matches a virtual-key code and does not highlight the menu bar. Only the control
  // and shift flags differ, which keeps ctrl-F11 for power apart from ctrl-shift-F11 for reboot.
  constexpr BYTE V = FVIRTKEY | FNOINVERT;
  RegisterAcceleratorResource(IDR_ACCELERATOR, {
                                                   {V | FCONTROL, VK_CANCEL, ID_FILE_RESET},
                                                   {V, VK_F10, ID_SETTING_CONTROLPANEL},
                                                   {V | FCONTROL, VK_F11, ID_FILE_POWER},
                                                   {V | FCONTROL | FSHIFT, VK_F11, ID_FILE_REBOOT},
                                                   {V, VK_F8, ID_SETTING_CHANGEMONITOR},
                                                   {V | FCONTROL, VK_F8, ID_SETTING_FULLSCREEN},
                                                   {V, VK_F9, ID_SETTING_DISKETTE},
                                                   {V | FCONTROL, VK_F9, ID_SETTING_HARDDISK},
                                               });
}

// Buttons are 32 wide and 20 high, listed in order; each zero entry is a separator between groups
// of buttons.
void RegisterToolBar() {
  RegisterToolBarResource(
      IDR_TOOLBAR, {32,
                    20,
                    {ID_POWER_ON, ID_POWER_OFF, ID_SUSPEND, ID_RESUME, ID_FILE_RESET, 0, ID_SETTING_DISKETTE,
                     ID_SETTING_HARDDISK, 0, ID_SETTING_FULLSCREEN}});
}

// The strip of the toolbar's pictures, one 32 x 20 column per button, under the toolbar's
// number, and the program's icon.
void RegisterToolBarPicturesAndIcon() {
  // When the strip or the icon does not decode, nothing is registered under its number and no
  // error is raised here.
  if (const std::unique_ptr<CBitmap> strip = CBitmap::FromBmp(g_toolbarBmp, g_toolbarBmp_size))
    RegisterBitmapResource(MAKEINTRESOURCEA(IDR_TOOLBAR), *strip);
  if (const std::unique_ptr<CIcon> icon = CIcon::FromIco(g_iconIco, g_iconIco_size))
    RegisterIconResource(IDR_MAINFRAME, *icon);
}

// Each toolbar command's string has two parts split by a newline: the status-bar prompt, then the
// tooltip. The indicator strings belong to the status bar's panes.
void RegisterStrings() {
  RegisterStringResource(IDR_MAINFRAME, "Brimwick");
  RegisterStringResource(AFX_IDS_APP_TITLE, "Brimwick");
  RegisterStringResource(AFX_IDS_IDLEMESSAGE, "Ready");
  RegisterStringResource(ID_INDICATOR_CLOCK, "clock");
  RegisterStringResource(ID_INDICATOR_FRAME, "frame");
  RegisterStringResource(ID_INDICATOR_DISK, "disk");
  RegisterStringResource(ID_POWER_ON, "Power On\nPower On");
  RegisterStringResource(ID_POWER_OFF, "Power Off\nPower Off");
  RegisterStringResource(ID_FILE_RESET, "Reset\nReset");
  RegisterStringResource(ID_SETTING_FULLSCREEN, "Full Screen\nFull Screen");
  RegisterStringResource(ID_SETTING_DISKETTE, "Diskette\nDiskette");
  RegisterStringResource(ID_SETTING_HARDDISK, "Hard Disk\nHard Disk");
  RegisterStringResource(ID_SUSPEND, "Suspend\nSuspend");
  RegisterStringResource(ID_RESUME, "Resume\nResume");
}

// Pictures are text art: one character per pixel, looked up in a small palette.
CBitmap Picture(const std::vector<const char*>& rows, DWORD background) {
  const int cy = static_cast<int>(rows.size());
  // The width comes from the first row, so every row must be at least that long. With no rows the
  // bitmap is 0 x 0, and rows[0] is never read.
  const int cx = cy ? static_cast<int>(std::char_traits<char>::length(rows[0])) : 0;
  CBitmap bmp(cx, cy);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      // A space, or any character the switch does not list, keeps the background colour.
      DWORD rgb = background;
      switch (rows[static_cast<std::size_t>(y)][x]) {
        case '#':
          rgb = 0x303030;
          break;  // outline
        case '=':
          rgb = 0x909090;
          break;  // body
        case '-':
          rgb = 0xC8C8C8;
          break;  // highlight
        case 'o':
          rgb = 0x000000;
          break;  // slot
        case 'b':
          rgb = 0x102060;
          break;  // light, off
        case 'B':
          rgb = 0x3050A0;
          break;
        case 'g':
          rgb = 0x008000;
          break;  // light, green
        case 'G':
          rgb = 0x40F040;
          break;
        case 'r':
          rgb = 0xA00000;
          break;  // light, red
        case 'R':
          rgb = 0xFF4040;
          break;
        default:
          break;
      }
      bmp.SetPixel(x, y, rgb);
    }
  return bmp;
}

// A light of 11 x 9: a round lamp of the given dark and bright shades.
CBitmap Led(char dark, char bright, DWORD background) {
  // Only the c_str pointers of these strings go into rows, so r1 to r6 must stay alive until
  // Picture returns. r1 is used twice, as the lamp's top and bottom.
  const std::string a(1, dark), b(1, bright);
  const std::string r1 = "    " + a + a + a + "    ";
  const std::string r2 = "  " + a + a + b + b + a + a + a + "  ";
  const std::string r3 = "  " + a + b + b + b + a + a + a + "  ";
  const std::string r4 = " " + a + a + b + b + a + a + a + a + a + " ";
  const std::string r5 = " " + a + a + a + a + a + a + a + a + a + " ";
  const std::string r6 = "  " + a + a + a + a + a + a + a + "  ";
  // The lamp has nine rows: a blank row above and below, and lamp rows 11 characters wide (4 + 3 +
  // 4 for r1, 1 + 9 + 1 for r4). The bright pixels sit toward the lamp's upper left.
  const std::vector<const char*> rows = {"           ", r1.c_str(), r2.c_str(), r3.c_str(),   r4.c_str(),
                                         r5.c_str(),    r6.c_str(), r1.c_str(), "           "};
  return Picture(rows, background);
}

// The drive picture is 24 x 14 on white. Each lamp is registered twice with the same shades, once
// on white and once on black under the _DARK numbers.
void RegisterPictures() {
  // The 5.25-inch drive, front view: case, slot and door latch.
  RegisterBitmapResource(
      MAKEINTRESOURCEA(IDB_DRIVE),
      Picture({"                        ", " ###################### ", " #--------------------# ",
               " #====================# ", " #=oooooooooooooooooo=# ", " #=oooooooooooooooooo=# ",
               " #=========##=========# ", " #=========##=========# ", " #====================# ",
               " #====================# ", " #==================--# ", " ###################### ",
               "                        ", "                        "},
              0xFFFFFF));
  constexpr DWORD kWhite = 0xFFFFFF, kBlack = 0x000000;
  RegisterBitmapResource(MAKEINTRESOURCEA(IDB_LED_OFF), Led('b', 'B', kWhite));
  RegisterBitmapResource(MAKEINTRESOURCEA(IDB_LED_GREEN), Led('g', 'G', kWhite));
  RegisterBitmapResource(MAKEINTRESOURCEA(IDB_LED_RED), Led('r', 'R', kWhite));
  RegisterBitmapResource(MAKEINTRESOURCEA(IDB_LED_OFF_DARK), Led('b', 'B', kBlack));
  RegisterBitmapResource(MAKEINTRESOURCEA(IDB_LED_GREEN_DARK), Led('g', 'G', kBlack));
  RegisterBitmapResource(MAKEINTRESOURCEA(IDB_LED_RED_DARK), Led('r', 'R', kBlack));
}

}  // namespace

// Every registration uses a fixed number from shell/Resource.h. The picture strip shares
// IDR_TOOLBAR with the button list, and the icon shares IDR_MAINFRAME with the menu and the title
// string.
void RegisterShellResources() {
  RegisterStrings();
  RegisterMenu();
  RegisterAccelerators();
  RegisterToolBar();
  RegisterToolBarPicturesAndIcon();
  RegisterPictures();
}
