#pragma once
// The modal Options sheet "Helmora Options": its six pages in their tab order (Ports:
// Configure, Ports: Prioritize, Console, Units, Misc., Colors), Apply, OK, Cancel and Help,
// and ApplySettings, which writes every page that has a window into the settings table and
// into the running program (the serial ports, the console, the units, the boat's device list
// and autopilot switch, the object manager's colours), then announces it with hint 1000.
// A page never shown has no window and is not written. GUI thread only.
#include "platform/core/Types.h"
#include "platform/gui/Font.h"
#include "platform/widgets/PropertySheet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CConsoleManager;
class CMainFrame;
class CNavVesselBase;
class CPPOptionsColors;
class CPPOptionsConfirmation;
class CPPOptionsDevices;
class CPPOptionsInfoPanel;
class CPPOptionsPrecedence;
class CPPOptionsUnits;

inline constexpr std::uint32_t kOptionsHelpContext = 0x10067;

// One of the console's process-wide font choices: kept for the whole run, never stored.
struct ConsoleFontChoice {
    pf::LogFont font;
    pf::COLORREF color = 0;
};
// "Arial", height -15, weight 400, proof quality, pitch and family 0x31, black.
ConsoleFontChoice DefaultConsoleFontChoice();
extern ConsoleFontChoice titleFont, labelFont, valueFont;

class CPSOptions : public pf::PropertySheet {
    Q_OBJECT
public:
    // "Helmora Options" (objectName "CPSOptions"), no parent, first page 0, over `frame`
    // (the console's and the fix state's owner; may be null in tests of pages alone).
    explicit CPSOptions(CMainFrame* frame);
    ~CPSOptions() override;

    // Writes back every page that has a window (see the header comment).
    void ApplySettings();

    CMainFrame* Frame() const { return m_frame; }
    // The frame's console manager now (Default Configuration replaces it); null without one.
    CConsoleManager* Console() const;

    std::unique_ptr<CPPOptionsDevices> devicesPage;
    std::unique_ptr<CPPOptionsInfoPanel> consolePage;
    std::unique_ptr<CPPOptionsUnits> unitsPage;
    std::unique_ptr<CPPOptionsConfirmation> miscPage;
    std::unique_ptr<CPPOptionsPrecedence> precedencePage;
    std::unique_ptr<CPPOptionsColors> colorsPage;

protected:
    void OnOK() override;
    bool OnApply() override;
    void OnHelp(int activeIndex) override;

private:
    void ApplyPorts();
    void ApplyConsole();
    void ApplyPrecedence();
    void ApplyUnits();
    void ApplyMisc();
    void ApplyColors();

    CMainFrame* m_frame;
};

// The sheet while it exists; its pages reach the sheet's Cancel button through it.
extern CPSOptions* g_pOptionsSheet;

// Builds the sheet with its pages, opens it on Console when the frame asks for it, runs it
// modally and deletes it; the frame's open-on-Console flag is cleared afterwards.
void RunOptionsSheet(CMainFrame& frame);
// Adds ShellLinks::runOptionsSheet to the current links.
void InstallOptionsSheetLink();

// The boat the sheet writes into (null when there is none).
CNavVesselBase* OptionsBoat();

// Marks `page` modified and enables the sheet's Cancel button.
void OptionsPageChanged(pf::PropertyPage& page, bool modified);

// A row of Ports: Prioritize: "%c%c : COM%d : Time Out %i", "-" for a device of any
// talker. An empty talker writes "-".
std::string DeviceRowText(std::string_view talker, int port, int timeoutS);
struct DeviceRow {
    std::string talker;  // empty: any talker
    int port = 1;
    int timeoutS = 10;
};
// A row read back: "-" first is any talker, else the first two characters; the port the one
// or two digits after "COM" (a blank after the first ends it); the time-out the number after
// "Time Out ". An empty row is any talker on COM1 with 10 s.
DeviceRow ParseDeviceRow(std::string_view row);
