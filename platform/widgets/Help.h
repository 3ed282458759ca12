#pragma once
// The program's help: HTML pages of its own (res/help), shown in a small help window of the
// program (a QTextBrowser), so that help works without a desktop. A help context number
// (0x10000 + a command id, 0x20000 + a dialog id, and the special numbers some windows
// use) is an anchor "ctx-<hex>" in the page; a context the page has no anchor for opens the
// contents at the top; a page that cannot be found gives a clear message. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

class QTextBrowser;
class QWidget;

namespace pf {

// The anchor of a context: "ctx-" and its number in lower-case hexadecimal.
std::string HelpAnchor(std::uint32_t context);

class Help {
public:
    // The program's help pages (":/res/help/..." or file paths); tests may point them
    // elsewhere. Empty arguments restore the defaults.
    static void SetPages(const std::string& mainPage, const std::string& quickStartPage);
    // The window the help window belongs to (the main window): the help window stays above
    // it and goes with it. Null: a window of its own.
    static void SetOwner(QWidget* owner);

    // Where a message goes when a page is missing (the program installs its message box;
    // without one a warning box is shown).
    static void SetMessageSink(std::function<void(const std::string& caption, const std::string& text)> sink);

    // Opens the main page at the context's anchor, or at its top; false when the page is
    // missing (the message has been given).
    static bool ShowContext(std::uint32_t context);
    static bool ShowContents();
    static bool ShowQuickStart();

    // The help window (null until help was first shown) and the address it shows.
    static QTextBrowser* Window();
    static std::string CurrentAddress();
    // Closes the help window.
    static void Close();
};

} // namespace pf
