#pragma once
// The common dialogs: file open, colour and directory choice. They are Qt's own widgets,
// never the desktop's native dialogs, so that tests can drive them (their objectNames are
// "FileDialog", "ColorDialog" and "DirectoryDialog"). GUI thread only.
#include "platform/core/Types.h"
#include "platform/gui/Font.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

// The 16 custom colours shared by the Colors page and the chart view's Color... command;
// all white at the start.
extern std::array<pf::COLORREF, 16> g_customColors;

namespace pf {

struct OpenFileOptions {
    std::string title;          // empty: "Open"
    std::string filter;         // "Text (*.txt)|*.txt|All Files (*.*)|*.*||" as the program writes it
    std::string initialPath;    // a directory, or a file whose directory opens and name is offered
    bool mustExist = true;
    // With mustExist false: the chosen file's directory must exist, the file may be new.
    bool pathMustExist = false;
    // Added to a chosen name that has no suffix ("log" gives "name.log"); empty adds none.
    std::string defaultSuffix;
};

// Qt's filter form of a filter written as description|pattern pairs ending in "||":
// "Executable Files (*.exe) |*.exe||" becomes "Executable Files (*.exe) (*.exe)"; several
// patterns (";" separated) stay together.
std::string ToQtFilter(std::string_view filter);

// The chosen file's path, or nothing when the user cancelled.
std::optional<std::string> GetOpenFileName(QWidget* parent, const OpenFileOptions& options);

// The colour dialog, opened on `initial`, with `custom` as its custom colours before it
// opens and read back after it closed (whatever the answer). The chosen colour, or nothing.
std::optional<COLORREF> ChooseColor(QWidget* parent, COLORREF initial, std::array<COLORREF, 16>& custom);

// The font dialog with effects: Qt's font chooser (without its own buttons), a colour
// button (the colour dialog with g_customColors) and OK and Cancel; objectName
// "FontDialog". Opens on `font` and `color`; on OK both take the choice (the font through
// LogFontFromQFont) and it returns true; on Cancel neither changes.
bool ChooseFont(QWidget* parent, LogFont& font, COLORREF& color);

// An existing directory chosen in a dialog titled `title` that opens at `start`; nothing
// when cancelled. The path has no trailing separator (except "/").
std::optional<std::string> ChooseDirectory(QWidget* parent, const std::string& title, const std::string& start);

} // namespace pf
