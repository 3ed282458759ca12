#include "console/TimerDockPane.h"

#include <algorithm>

#include "console/PaneClocks.h"
#include "console/TimeSpinDlg.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ContextMenu.h"

std::string FormatCountdown(std::int64_t seconds)
{
    seconds = std::max<std::int64_t>(seconds, 0);
    return pf::Format("%02lld:%02d:%02d", static_cast<long long>(seconds / 3600), int(seconds / 60 % 60),
                      int(seconds % 60));
}

CTimerDockPane::CTimerDockPane(QWidget* parent) : CSingleItemPane(parent) {}

bool CTimerDockPane::CreatePane(QWidget* frame, std::uint32_t style, std::uint32_t id)
{
    m_running = false;
    m_remaining = 0;
    m_timeItem.Reset("00:00:00", 8);
    return CreateSingle(frame, style, id, "Count-Down Timer", "Timer");
}

void CTimerDockPane::UpdateCountdown()
{
    if (!HasWindow() || !isVisible())
        return;
    if (m_running) {
        if (m_remaining <= 0) {
            m_remaining = 0;
            m_running = false;
            return;
        }
        const auto now = console::SteadyNow();
        const auto passed = std::chrono::floor<std::chrono::seconds>(now - m_lastTick);
        if (passed.count() > 0) {
            m_remaining = std::max<std::int64_t>(0, m_remaining - passed.count());
            // The fraction of a second not taken off stays for the next tick.
            m_lastTick += passed;
        }
    }
    const std::string text = FormatCountdown(m_remaining);
    ShowText(text, int(text.size()));
}

void CTimerDockPane::OnTimer(std::uint32_t id)
{
    if (id == 1 && m_running)
        UpdateCountdown();
}

void CTimerDockPane::PaintLines(pf::Dc& dc)
{
    pf::COLORREF first = 0, second = 0;
    if (!BorderPens(first, second))
        return;
    const pf::Pen old = dc.Select(pf::Pen::Solid(1, first));
    dc.MoveTo(5, m_height - 4);
    dc.LineTo(5, 4);
    dc.LineTo(m_width - 3, 4);
    dc.Select(pf::Pen::Solid(1, second));
    dc.LineTo(m_width - 3, m_height - 3);
    dc.LineTo(4, m_height - 3);
    dc.Select(old);
}

void CTimerDockPane::PrepareMenu(pf::ContextMenu& menu)
{
    menu.SetItemText(ID_TIMER_START, m_running ? "&Stop" : "&Start");
}

bool CTimerDockPane::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CTimerDockPane> map{
        pf::Command(ID_TIMER_FONT, &CTimerDockPane::OnChangeFont),
        pf::Command(ID_TIMER_START, &CTimerDockPane::OnStartStop),
        pf::Command(ID_TIMER_5, &CTimerDockPane::OnFiveMinutes),
        pf::Command(ID_TIMER_10, &CTimerDockPane::OnTenMinutes),
        pf::Command(ID_TIMER_SET, &CTimerDockPane::OnSet),
    };
    return map.Route(*this, id, call) || CSingleItemPane::OnCmdMsg(id, call);
}

void CTimerDockPane::OnChangeFont()
{
    EditItemFont(m_timeItem);
}

void CTimerDockPane::OnStartStop()
{
    if (m_running) {
        m_running = false;
        return;
    }
    m_lastTick = console::SteadyNow();
    m_running = true;
    UpdateCountdown();
}

void CTimerDockPane::OnFiveMinutes()
{
    m_remaining = 300;
    UpdateCountdown();
}

void CTimerDockPane::OnTenMinutes()
{
    m_remaining = 600;
    UpdateCountdown();
}

void CTimerDockPane::OnSet()
{
    CTimeSpinDlg dialog(this);
    if (dialog.DoModal() != 1)
        return;
    m_remaining = dialog.TotalSeconds();
    UpdateCountdown();
}

void CTimerDockPane::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        WriteHead(ar);
        m_timeItem.Serialize(ar);
        WriteTail(ar);
        m_resized = false;
        return;
    }
    bool visible = false;
    const bool mine = ReadHead(ar, visible);
    CPanelStringInfo item;
    item.Serialize(ar);
    std::int32_t width = 0, height = 0;
    ReadTail(ar, width, height);
    if (!mine)
        return;
    m_visible = visible;
    TakeItemAndSize(item, width, height);
    m_resized = false;
}
