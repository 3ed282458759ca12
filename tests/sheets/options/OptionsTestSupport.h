/*
 * Builds a complete main frame with its console for each test and lets the test work on the
 * options sheet as a user would. SetUp installs the shell links before it creates the frame, and
 * TearDown removes the frame before it restores them. RunSheet prepares a modal driver, executes
 * the frame's command and returns once the sheet is gone; the steps reach the sheet through
 * g_pOptionsSheet in between. IniValues has the settings file read by a separate program, so tests
 * can compare what is on disk with what the settings object reports.
 */
#pragma once
// The Options sheet's fixture: the program's boat (PagesFixture), the main frame with the
// real console in its default layout, and a way to run the sheet with steps on its pages
// through the modal driver.
#include "app/MainFrame.h"
#include "console/ConsoleManager.h"
#include "console/ConsolePane.h"
#include "model/core/AppSettings.h"
#include "model/ports/PortDevices.h"
#include "platform/widgets/DockState.h"
#include "sheets/options/OptionsColors.h"
#include "sheets/options/OptionsConfirmation.h"
#include "sheets/options/OptionsDevices.h"
#include "sheets/options/OptionsInfoPanel.h"
#include "sheets/options/OptionsPrecedence.h"
#include "sheets/options/OptionsSheet.h"
#include "sheets/options/OptionsUnits.h"
#include "tests/sheets/pages/PagesTestSupport.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace helmora::test {

// Handles what is queued, then, for a positive time, runs a nested loop so that timers can fire
// too, and finally handles what those left behind. With 0 the loop is skipped.
inline void PumpEvents(int ms = 0)
{
    QApplication::processEvents();
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QApplication::processEvents();
}

class OptionsFixture : public PagesFixture {
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        // Taken before the two installs below change the links; TearDown hands this copy back.
        m_savedLinks = GetShellLinks();
        InstallConsoleManagerLink();
        InstallOptionsSheetLink();
        frame = std::make_unique<CMainFrame>();
        // A failed ASSERT here skips the test body, but TearDown still runs, so it must cope with
        // a frame that is only partly set up.
        ASSERT_TRUE(frame->Create());
        ASSERT_TRUE(frame->Console()->CreatePanes(*frame));
        frame->Console()->SetDefaultLayout(*frame);
        // The record is a snapshot of the frame, so it must be taken after the default layout has
        // been applied.
        frame->Console()->SetDefaultLayoutRecord(pf::SaveDockState(*frame));
        frame->Console()->SetUpdatesEnabled(true);
        frame->resize(1000, 760);
        frame->show();
        PumpEvents(20);
    }
    void TearDown() override
    {
        frame.reset();
        PumpEvents();
        SetShellLinks(m_savedLinks);
        // The fonts and the port devices are globals that outlive the frame. Without the reset a
        // change made by one test would carry over into the next.
        titleFont = labelFont = valueFont = DefaultConsoleFontChoice();
        g_portDevices.SetDefaults();
        PagesFixture::TearDown();
    }

    CConsoleManager& Console() { return *dynamic_cast<CConsoleManager*>(frame->Console()); }

    // Runs the sheet (the frame's Options command); `steps` runs on the open sheet, then
    // the button `end` (1 OK, 2 Cancel) ends it.
    void RunSheet(const std::function<void(CPSOptions&)>& steps, int end = 1)
    {
        ModalDriver driver;
        driver.Expect("CPSOptions")
            .Do([&](QWidget*) {
                // A failed ASSERT leaves just this lambda; the test itself goes on after RunSheet.
                ASSERT_NE(g_pOptionsSheet, nullptr);
                steps(*g_pOptionsSheet);
            })
            .Press(end);
        ASSERT_TRUE(frame->Router().Execute(ID_TOOLS_OPTIONS));
        EXPECT_TRUE(driver.Verify());
        EXPECT_EQ(g_pOptionsSheet, nullptr);
    }

    // Clicks control `id` of the page's window.
    static void Click(pf::PropertyPage& page, int id)
    {
        // The cast gives null both for a missing control and for one that isn't a button, and
        // either fails the test with the id.
        auto* button = qobject_cast<QAbstractButton*>(page.Item(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    // The settings file as /usr/bin/python3's configparser reads it: every key of every
    // section, QSettings' quotes taken off.
    std::map<std::string, std::string> IniValues()
    {
        // The parser options keep the file's text as it is: strict=False accepts repeated keys,
        // interpolation=None leaves percent signs alone, and optionxform=str keeps the case of the
        // keys, which would otherwise be lowered.
        const std::string script =
            "import configparser,sys\n"
            "p=configparser.RawConfigParser(strict=False,interpolation=None)\n"
            "p.optionxform=str\n"
            "p.read(sys.argv[1])\n"
            "for s in p.sections():\n"
            "  for k,v in p.items(s):\n"
            "    v=v[1:-1] if len(v)>=2 and v[0]==v[-1]=='\"' else v\n"
            "    print(s+'/'+k+'='+v)\n";
        const ProcessResult r = RunProcess({"/usr/bin/python3", "-c", script, g_pSettings->IniPath()});
        std::map<std::string, std::string> values;
        std::size_t start = 0;
        while (start < r.out.size()) {
            const std::size_t end = r.out.find('\n', start);
            const std::string line = r.out.substr(start, end - start);
            // The split is at the first '=', so a value may contain more of them.
            // "General/InputCommPorts=FT" gives key "InputCommPorts" and value "FT"; keys of other
            // sections keep their section name in front.
            if (const std::size_t eq = line.find('='); eq != std::string::npos) {
                std::string key = line.substr(0, eq);
                if (const std::size_t slash = key.find('/'); slash != std::string::npos && key.substr(0, slash) == "General")
                    key = key.substr(slash + 1);
                values[key] = line.substr(eq + 1);
            }
            // Without this break a last line with no newline would make end + 1 wrap round to 0,
            // and the loop would start again from the top.
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return values;
    }

    std::unique_ptr<CMainFrame> frame;

private:
    ShellLinks m_savedLinks;
};

} // namespace helmora::test
