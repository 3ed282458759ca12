#pragma once
// Command and control ids that the window layer itself knows. The program's own command
// ids live with the classes that handle them; these are the ones the layer serves or
// treats specially (window commands, close, exit, help, printing, dialog answers).
#include <cstdint>

namespace pf {

// Dialog end codes and the ids of the standard buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelpButton = 9;

// Menu and accelerator commands of the frame.
inline constexpr std::uint32_t kCmdFileClose = 57602;
inline constexpr std::uint32_t kCmdFilePrintSetup = 57606;
inline constexpr std::uint32_t kCmdFilePrint = 57607;
inline constexpr std::uint32_t kCmdFilePrintPreview = 57609;
inline constexpr std::uint32_t kCmdWindowArrange = 57649;   // "&Arrange Icons"
inline constexpr std::uint32_t kCmdWindowCascade = 57650;   // "&Cascade"
inline constexpr std::uint32_t kCmdWindowTileHorz = 57651;  // "Tile &Horizontally": one above the other
inline constexpr std::uint32_t kCmdWindowTileVert = 57652;  // "Tile &Vertically": side by side
inline constexpr std::uint32_t kCmdAppAbout = 57664;
inline constexpr std::uint32_t kCmdAppExit = 57665;
inline constexpr std::uint32_t kCmdHelpIndex = 57667;
inline constexpr std::uint32_t kCmdHelpUsing = 57668;
inline constexpr std::uint32_t kCmdContextHelp = 57669;     // Shift+F1, the System toolbar's button
inline constexpr std::uint32_t kCmdHelp = 57670;            // F1
inline constexpr std::uint32_t kCmdDefaultHelp = 57671;

// The placeholder item of a submenu that the program fills at run time ("&None").
inline constexpr std::uint32_t kCmdPlaceholder = 65535;

// The application's name, the main window's title when no child window is open.
inline constexpr std::uint32_t kStringAppName = 57344;

// Help contexts: commands and dialogs get their own ranges.
inline constexpr std::uint32_t kHelpContextCommandBase = 0x10000;
inline constexpr std::uint32_t kHelpContextDialogBase = 0x20000;

} // namespace pf
