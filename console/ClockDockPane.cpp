/*
 * Shows the local time as one text item, rewritten on each tick of window timer 1. UpdateTime
 * reads the wall clock, FormatClockTime turns it into text and the base pane displays it. The time
 * form is held twice, as a flag bit that drives the text and as m_military that drives the menu
 * and the stored record, so the two must change together.
 */
#include "console/ClockDockPane.h"

#include <chrono>

#include "console/PaneClocks.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"
#include "platform/widgets/ContextMenu.h"

std::string FormatClockTime(const std::tm& t, bool military, const QLocale& locale)
{
    if (military)
        return pf::Format("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    // Hours 0 and 12 both leave remainder 0 and are shown as 12; 13 becomes 1. So 00:05:09 reads
    // "12:05:09" with the AM marker.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    const QString marker = t.tm_hour < 12 ? locale.amText() : locale.pmText();
    return pf::Format("%02d:%02d:%02d ", hour12, t.tm_min, t.tm_sec) + marker.toStdString();
}

CClockDockPane::CClockDockPane(QWidget* parent) : CSingleItemPane(parent) {}

bool CClockDockPane::CreatePane(QWidget* frame, std::uint32_t style, std::uint32_t id)
{
    m_timeFormatFlags = 0;
    m_military = false;
    // Eight dashes are measured, seven show until the first tick.
    m_timeItem.Reset("--------", 8);
    m_timeItem.SetText("-------", false);
    return CreateSingle(frame, style, id, "Clock", "Clock");
}

void CClockDockPane::UpdateTime()
{
    if (!HasWindow() || !isVisible())
        return;
    const std::time_t now = std::chrono::system_clock::to_time_t(console::WallNow());
    std::tm local{};
    localtime_r(&now, &local);
    const std::string text = FormatClockTime(local, (m_timeFormatFlags & kForce24HourFormat) != 0);
    // The capacity counts a terminator, as the time formatting reports its length.
    const int characters = int(QString::fromStdString(text).toUcs4().size());
    // Code points are counted, not UTF-8 bytes, so a non-ASCII marker does not inflate the
    // capacity. "14:05:09" has 8 and passes 9.
    ShowText(text, characters + 1);
}

void CClockDockPane::OnTimer(std::uint32_t id)
{
    if (id == 1)
        UpdateTime();
}

void CClockDockPane::PrepareMenu(pf::ContextMenu& menu)
{
    // The item names the form a click switches to, not the one in use.
    menu.SetItemText(ID_CLOCK_MILITARY, m_military ? "&Regular Time" : "&Military Time");
}

bool CClockDockPane::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CClockDockPane> map{
        pf::Command(ID_CLOCK_FONT, &CClockDockPane::OnChangeFont),
        pf::Command(ID_CLOCK_MILITARY, &CClockDockPane::OnMilitaryTime),
    };
    return map.Route(*this, id, call) || CSingleItemPane::OnCmdMsg(id, call);
}

void CClockDockPane::OnChangeFont()
{
    EditItemFont(m_timeItem);
}

void CClockDockPane::OnMilitaryTime()
{
    // The flag and m_military flip together; if one were missed, the menu would offer the form
    // already shown.
    m_timeFormatFlags ^= kForce24HourFormat;
    m_military = !m_military;
    // Redraws now instead of waiting for the next tick.
    UpdateTime();
}

void CClockDockPane::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        WriteHead(ar);
        ar.WriteInt32(m_timeFormatFlags);
        ar.WriteInt32(m_military ? 1 : 0);
        m_timeItem.Serialize(ar);
        WriteTail(ar);
        m_resized = false;
        return;
    }
    bool visible = false;
    // The result is tested only after the whole record has been read, so the archive stands at the
    // next record even when this one is ignored. Until then the values stay in locals and the pane
    // is untouched.
    const bool mine = ReadHead(ar, visible);
    const std::int32_t flags = ar.ReadInt32();
    const bool military = ar.ReadInt32() != 0;
    CPanelStringInfo item;
    item.Serialize(ar);
    std::int32_t width = 0, height = 0;
    ReadTail(ar, width, height);
    if (!mine)
        return;
    m_visible = visible;
    // The military field decides the form, whichever bit older files set for it.
    m_military = military;
    // Makes the flag bit agree with the field: flags 0 with military set become 0x8, and flags 0x8
    // without it become 0.
    m_timeFormatFlags = military ? (flags | kForce24HourFormat) : (flags & ~kForce24HourFormat);
    TakeItemAndSize(item, width, height);
    m_resized = false;
}
