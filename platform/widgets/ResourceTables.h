#pragma once
// The program's resource tables (menus, strings, toolbars, accelerators, dialogs, cursor
// hotspots), read from the text files in res/ that are compiled into the program. Each
// file is read once, on first use, on the GUI thread.
//
// The files share one small syntax: one statement a line, words and numbers separated by
// blanks, texts in double quotes (\n line feed, \t tab, \" quote, \\ backslash; any other
// backslash stands for itself), '#' to the end of the line a comment outside quotes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf::res {

struct MenuItem {
    enum class Kind { Command, Separator, Popup };
    Kind kind = Kind::Command;
    std::uint32_t id = 0;     // command id (0 for separators and popups)
    std::string text;         // with its '&' mnemonic and, after a tab, the accelerator text
    bool grayed = false;      // greyed in this menu whatever handler exists
    std::string key;          // popups: the name a program uses to find the submenu
    std::vector<MenuItem> items;  // popups: their items
};

struct MenuTable {
    std::uint32_t id = 0;
    std::vector<MenuItem> popups;  // the menu bar's popups, or a context menu's popups
};

struct ToolBarTable {
    std::uint32_t bitmap = 0;       // the small strip (16x15 images); also the table's id
    std::uint32_t largeBitmap = 0;  // the large strip (32x30 images)
    std::vector<std::uint32_t> buttons;  // command ids, 0 for a separator
};

struct Accelerator {
    std::string keys;  // in Qt's portable key-sequence form ("Ctrl+P", "Shift+F1")
    std::uint32_t id = 0;
};

struct AcceleratorTable {
    std::uint32_t id = 0;
    std::vector<Accelerator> entries;
};

struct DialogControl {
    enum class Kind { Button, Check, Radio, Group, Label, Edit, ListBox, ComboBox, Progress, Icon, Frame, Spin };
    Kind kind = Kind::Label;
    int id = -1;  // -1 for a control the program never addresses
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    bool defaultButton = false;
    bool readOnly = false;
    bool sorted = false;
    bool multipleSelection = false;  // lists: every click toggles an item
    bool extendedSelection = false;  // lists: Shift extends, Ctrl toggles
    bool hidden = false;
    bool multiline = false;
    bool vscroll = false;        // automatic vertical scrolling
    bool groupStart = false;     // first control of a group (radio groups)
    bool alignRight = false;
    bool alignCenter = false;
    bool fixedHeight = false;    // lists: every item one line high (owner-drawn lists)
};

struct DialogTable {
    std::uint32_t id = 0;
    std::string caption;
    int cx = 0, cy = 0;  // dialog units
    std::vector<DialogControl> controls;
};

struct CursorEntry {
    std::uint32_t id = 0;
    int hotX = 0, hotY = 0;
};

// Lookups into the tables compiled into the program; null or empty when absent.
const MenuTable* Menu(std::uint32_t id);
std::optional<std::string> FindString(std::uint32_t id);
std::string String(std::uint32_t id);
// A command's string is its prompt (status bar), a line feed and its tool tip.
std::string CommandPrompt(std::uint32_t id);
std::string CommandTip(std::uint32_t id);
const ToolBarTable* ToolBar(std::uint32_t bitmapId);
const AcceleratorTable* Accelerators(std::uint32_t id);
const DialogTable* Dialog(std::uint32_t id);
const CursorEntry* Cursor(std::uint32_t id);

// Every menu, string, toolbar, dialog and cursor id present (for tests that check the
// tables against each other).
std::vector<std::uint32_t> MenuIds();
std::vector<std::uint32_t> StringIds();
std::vector<std::uint32_t> ToolBarIds();
std::vector<std::uint32_t> DialogIds();
std::vector<std::uint32_t> CursorIds();

// Problems found while reading the compiled tables (file, line, what); empty when sound.
std::vector<std::string> LoadErrors();

// The parsers, open for tests: each appends what it read and what it could not read.
struct ParseResult {
    std::vector<MenuTable> menus;
    std::vector<std::pair<std::uint32_t, std::string>> strings;
    std::vector<ToolBarTable> toolbars;
    std::vector<AcceleratorTable> accelerators;
    std::vector<DialogTable> dialogs;
    std::vector<CursorEntry> cursors;
    std::vector<std::string> errors;
};
void ParseMenus(std::string_view text, std::string_view fileName, ParseResult& out);
void ParseStrings(std::string_view text, std::string_view fileName, ParseResult& out);
void ParseToolBars(std::string_view text, std::string_view fileName, ParseResult& out);
void ParseAccelerators(std::string_view text, std::string_view fileName, ParseResult& out);
void ParseDialogs(std::string_view text, std::string_view fileName, ParseResult& out);
void ParseCursors(std::string_view text, std::string_view fileName, ParseResult& out);

// Registers the compiled resources (":/res/..."); called by every loader, harmless twice.
void EnsureResources();

} // namespace pf::res
