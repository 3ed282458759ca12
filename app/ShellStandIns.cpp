/*
 * Replaces the console and the property-sheet window with minimal widgets that log the calls made
 * on them. Both classes hold their widgets through QPointer, because a Qt parent may delete a
 * widget first and the pointer then reads null. CreatePanes has to run, or SetDefaultLayout,
 * before Serialize can save or restore a dock layout, since these two store the frame it works on.
 */
#include "app/ShellStandIns.h"

#include "app/MainFrame.h"
#include "platform/core/Archive.h"
#include "platform/widgets/DockState.h"
#include "platform/widgets/ToolBar.h"

#include <QDockWidget>
#include <QWidget>

// --- the console ------------------------------------------------------------------------

StandInConsole::~StandInConsole()
{
    // From here on OnUpdate records nothing, whatever the deletions below set off.
    m_updatesEnabled = false;
    // A pane that its parent has already deleted gives null here, and deleting null does nothing.
    for (QPointer<QDockWidget>& pane : m_panes)
        delete pane.data();
    for (QPointer<pf::ToolBar>& bar : m_toolbars)
        delete bar.data();
}

bool StandInConsole::CreatePanes(CMainFrame& frame)
{
    m_frame = &frame;
    int next = 0;
    frame.CreateToolBars(next);
    // A repeated call starts afresh. Clearing the list alone would leave the old widgets alive in
    // the frame, as a QPointer does not own what it points to.
    for (QPointer<QDockWidget>& pane : m_panes)
        delete pane.data();
    m_panes.clear();
    auto* pane = new QDockWidget(QStringLiteral("Console"), &frame);
    pane->setWidget(new QWidget(pane));
    pane->widget()->setMinimumSize(120, 200);
    frame.AddDockBar(pane, kBoatPaneBarId, Qt::RightDockWidgetArea);
    m_panes.emplace_back(pane);
    return true;
}

void StandInConsole::SetDefaultLayout(CMainFrame& frame)
{
    m_frame = &frame;
    // The recorded default layout when there is one the frame takes, else every pane on
    // the right.
    if (m_defaultLayout.empty() || pf::RestoreDockState(frame, m_defaultLayout) != pf::DockStateResult::Ok) {
        // Panes() leaves out deleted panes, so no entry needs a null test.
        for (QDockWidget* pane : Panes()) {
            pane->setFloating(false);
            frame.addDockWidget(Qt::RightDockWidgetArea, pane);
            pane->show();
        }
    }
    // Runs on both paths, so each default layout adds one entry to indicatorStates.
    SetFixIndicator(kFixNoGps);
}

void StandInConsole::OnUpdate(int hint, void* object)
{
    if (m_updatesEnabled)
        updates.emplace_back(hint, object);
}

void StandInConsole::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(kBorderStyle);
        ar.WriteInt32(m_shown ? 1 : 0);
        // Without a frame the record is empty: a count of 0 and no bytes follow.
        const std::vector<std::uint8_t> record =
            m_frame ? pf::SaveDockState(*m_frame) : std::vector<std::uint8_t>{};
        ar.WriteUInt32(std::uint32_t(record.size()));
        ar.WriteBytes(record);
        return;
    }
    // Read and dropped, to bring the archive to the shown flag.
    ar.ReadInt32();  // the border style: the stand-in draws none
    m_shown = ar.ReadInt32() != 0;
    const std::uint32_t n = ar.ReadUInt32();
    // The block is read even when there is no frame to take it, so that the archive stands behind
    // it for the next reader.
    const std::vector<std::uint8_t> record = ar.ReadBlock(n);
    if (m_frame && !record.empty())
        pf::RestoreDockState(*m_frame, record);
}

void StandInConsole::StorePaneVisibility(std::size_t index, bool visible)
{
    // Storing index 3 in an empty list makes four entries, with 0 to 2 false.
    if (index >= m_storedVisibility.size())
        m_storedVisibility.resize(index + 1, false);
    m_storedVisibility[index] = visible;
}

bool StandInConsole::StoredPaneVisibility(std::size_t index) const
{
    // An index that was never stored reads as false.
    return index < m_storedVisibility.size() && m_storedVisibility[index];
}

std::vector<QDockWidget*> StandInConsole::Panes() const
{
    std::vector<QDockWidget*> panes;
    for (const QPointer<QDockWidget>& pane : m_panes)
        if (pane)
            panes.push_back(pane.data());
    return panes;
}

// --- the property-sheet frame -------------------------------------------------------------

StandInPropertySheetFrame::StandInPropertySheetFrame(QWidget* owner, const pf::Rect& rect)
    : m_window(new QWidget(owner, Qt::Tool))
{
    m_window->setWindowTitle(QStringLiteral("No Selection"));
    m_window->setObjectName(QStringLiteral("PropertySheetFrame"));
    if (!rect.IsRectEmpty())
        m_window->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    else
        m_window->resize(280, 320);
}

StandInPropertySheetFrame::~StandInPropertySheetFrame()
{
    delete m_window.data();
}

// Without force the window's visibility stays as it is. With force two entries are logged, such as
// "ShowProperties object - force" and then "SetShown 1".
void StandInPropertySheetFrame::ShowProperties(CNavObject* object, CChartBase* chart, bool force)
{
    shownObject = object;
    calls.push_back(std::string("ShowProperties ") + (object ? "object" : "-") + " " + (chart ? "chart" : "-") +
                    " " + (force ? "force" : "-"));
    if (force)
        SetShown(true);
}

void StandInPropertySheetFrame::SetShown(bool shown)
{
    calls.push_back(shown ? "SetShown 1" : "SetShown 0");
    // The flag follows the request even when the owner has already deleted the window.
    m_shown = shown;
    if (m_window)
        m_window->setVisible(shown);
}

void StandInPropertySheetFrame::SetActivePageByIndex(int index)
{
    calls.push_back("SetActivePageByIndex " + std::to_string(index));
}
