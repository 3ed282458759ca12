/*
 * A floating tool window shows the sheet for the current selection and keeps it in step with the
 * program's update hints. Selections enter through ShowProperties, which builds the sheet on first
 * need, points it at the object or chart and then refreshes the visible pages through
 * OnObjectChanged. A hidden frame drops selections unless forced, but still acts on cleared ones
 * and on deletions, so it holds no stale pointers. SelectObject leaves painting off after a
 * rebuild, so each such call here is followed by FinishRebuild. The sheet may be null until first
 * shown, and the methods check for that.
 */
#include "sheets/MiniPropSheetFrame.h"

#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Help.h"

#include <new>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>

CMiniPropSheetFrame::CMiniPropSheetFrame(QWidget* owner, const pf::Rect& rect) : QWidget(owner, Qt::Tool)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("PropertySheetFrame"));
    setWindowTitle(QStringLiteral("No Selection"));
    if (!rect.IsRectEmpty())
        setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    m_shown = false;
    hide();
}

CMiniPropSheetFrame::~CMiniPropSheetFrame() = default;

// On failure m_sheet stays null, so the next unhidden or forced ShowProperties tries again.
bool CMiniPropSheetFrame::CreateSheet()
{
    try {
        m_sheet = std::make_unique<CModelessNavPropSheet>(this);
    } catch (const std::bad_alloc&) {
        ReportError(8, ERROR_KIND_FATAL, "property sheet");
        return false;
    }
    return true;
}

// Works on the outer frame, title bar included, which is also what move() positions. With an
// available area ending at y = 1040 and a frame 200 high, a top of 1038 or more is moved to 840,
// while 1037 is left alone. Only the bottom and right edges are checked.
void CMiniPropSheetFrame::KeepOnScreen()
{
    const QScreen* where = screen();
    if (!where)
        return;
    const QRect area = where->availableGeometry();
    const QRect frame = frameGeometry();
    const int areaRight = area.x() + area.width();    // exclusive
    const int areaBottom = area.y() + area.height();  // exclusive
    QPoint to = frame.topLeft();
    if (frame.top() >= areaBottom - 2)
        to.setY(areaBottom - frame.height());
    if (frame.left() >= areaRight - 2)
        to.setX(areaRight - frame.width());
    if (to != frame.topLeft())
        move(to);
}

// Counterpart of the setUpdatesEnabled(false) that SelectObject calls on this frame when it
// rebuilds. If it is skipped after a rebuild, the frame stays unpainted.
void CMiniPropSheetFrame::FinishRebuild()
{
    if (m_sheet && m_sheet->GetPageCount() > 0)
        m_sheet->SetActivePage(0);
    setUpdatesEnabled(true);
    update();
}

void CMiniPropSheetFrame::ShowProperties(CNavObject* object, CChartBase* chart, bool force)
{
    if (!isVisible() && !force) {
        // A closing chart view (or a deletion) clears the selection while hidden too: the
        // sheet must not keep a chart or an object that is going.
        if (!object && !chart && m_sheet) {
            // The pages let go of their pointers first, because SelectObject starts by committing
            // a pending edit and then sets up the page set.
            m_sheet->ClearSelection();
            if (m_sheet->SelectObject(nullptr, nullptr))
                FinishRebuild();
        }
        return;
    }
    KeepOnScreen();
    bool rebuilt = false;
    if (m_sheet) {
        rebuilt = m_sheet->SelectObject(object, chart);
    } else {
        if (!CreateSheet())
            return;
        // The result can be ignored: a new sheet remembers the class Nothing, and SelectObject
        // rebuilds both for Nothing and for any class that differs from it.
        m_sheet->SelectObject(object, chart);
        rebuilt = true;
        // Below the Windows 95 family (every system here) the frame is the sheet's size.
        const bool win95Family = g_pSettings && g_pSettings->m_osVersion >= 0xC0000000u;
        // Without settings the plain layout is used.
        if (win95Family) {
            m_sheet->move(-5, -7);
            // The sheet's edges are pushed out of view: a sheet of 300 by 200 at (-5, -7) gets a
            // frame of 296 by 210.
            setFixedSize(m_sheet->size() + QSize(-4, 10));
        } else {
            m_sheet->move(0, 0);
            setFixedSize(m_sheet->size());
        }
        m_sheet->show();
    }
    if (rebuilt)
        FinishRebuild();
    if (!isVisible()) {
        m_shown = true;
        show();
    }
    // Comes after show(), since OnObjectChanged refreshes nothing while the frame is hidden. The
    // null object makes the pages go by their own selection.
    OnObjectChanged(HINT_REFRESH_ALL, nullptr);
}

void CMiniPropSheetFrame::SetShown(bool shown)
{
    m_shown = shown;
    if (!shown) {
        hide();
        return;
    }
    // The first showing has to build the sheet, so it goes through ShowProperties with force set;
    // later ones bring back the sheet as it was left.
    if (!m_sheet) {
        ShowProperties(nullptr, nullptr, true);
        return;
    }
    show();
}

void CMiniPropSheetFrame::SetActivePageByIndex(int index)
{
    if (m_sheet)
        m_sheet->SetActivePageByIndex(index);
}

void CMiniPropSheetFrame::RefreshDeadReckoningPage()
{
    if (!m_sheet)
        return;
    m_sheet->BoatPage().UpdateFields();
    m_sheet->BoatPage().UpdateEnables();
}

void CMiniPropSheetFrame::FocusFirstPage()
{
    if (!m_sheet || m_sheet->GetPageCount() == 0)
        return;
    m_sheet->SetActivePage(0);
    QWidget* window = m_sheet->GetPage(0)->Window();
    if (!window)
        return;
    // Takes the first direct child that accepts Tab focus and is enabled. isHidden() is tested
    // instead of isVisible(), because a child of a window not yet shown is invisible without being
    // hidden itself. If no child fits, the page's own window gets the focus.
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if ((child->focusPolicy() & Qt::TabFocus) && !child->isHidden() && child->isEnabled()) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    window->setFocus(Qt::TabFocusReason);
}

void CMiniPropSheetFrame::OnObjectChanged(int hint, void* object)
{
    if (!m_sheet)
        return;
    // A pointer from the hint is read only when it is an object of the manager (a chart's
    // hints carry the chart or its view).
    const bool owned = object && g_pNavObjects && g_pNavObjects->OwnsObject(object);
    CNavObject* navObject = owned ? static_cast<CNavObject*>(object) : nullptr;

    if (IsDeletionHint(hint)) {
        // Also while hidden. A chart, or nothing, shown: the deletion is not ours.
        if (m_sheet->ObjectRef().IsEmpty())
            return;
        // LiveObject asks the manager and does not read the old pointer. A null result means the
        // deleted object was the one shown, so the frame falls back to the empty selection,
        // whether visible or hidden.
        if (!m_sheet->LiveObject()) {
            m_sheet->ClearSelection();
            ShowProperties(nullptr, nullptr, false);
            return;
        }
        if (!isVisible())
            return;
        // The object shown survived the deletion of another one; its pages may still need a
        // refresh.
        for (const PageRefresh& refresh : RefreshesFor(hint, HintObjectKind::None, false))
            m_sheet->Refresh(refresh, navObject);
        return;
    }
    if (!isVisible())
        return;
    // The refresh table depends on whether bearings are magnetic. When the hint brings no vessel,
    // the one on the vessel page decides; with no vessel at all, bearings count as not magnetic.
    auto* vessel = dynamic_cast<CNavVesselBase*>(navObject);
    if (!vessel)
        vessel = m_sheet->GeneralVesselPage().Vessel();
    const bool magnetic = vessel && !vessel->TrueBearings();
    for (const PageRefresh& refresh : RefreshesFor(hint, HintObjectKindOf(navObject), magnetic)) {
        if (refresh.withObject && object && !navObject)
            continue;  // not an object of ours: not the page's either
        m_sheet->Refresh(refresh, navObject);
    }
}

void CMiniPropSheetFrame::OnHelp()
{
    // Before the sheet exists, help is looked up as for an empty selection on page 0. A context of
    // 0 means there is no specific topic, and the contents are shown.
    const SelectionClass selection = m_sheet ? m_sheet->ShownClass() : SelectionClass::Nothing;
    const int active = m_sheet ? m_sheet->GetActiveIndex() : 0;
    if (const std::uint32_t context = HelpContextFor(selection, active))
        pf::Help::ShowContext(context);
    else
        pf::Help::ShowContents();
}

bool CMiniPropSheetFrame::OnCommand(std::uint32_t id)
{
    if (id != pf::kCmdHelp && id != pf::kCmdDefaultHelp)
        return false;
    OnHelp();
    return true;
}

std::uint32_t CMiniPropSheetFrame::OnHelpHitTest(const QPoint&)
{
    return HitTestContextFor(m_sheet ? m_sheet->ShownClass() : SelectionClass::Nothing);
}

void CMiniPropSheetFrame::closeEvent(QCloseEvent* event)
{
    // The frame lives as long as the main frame: closing only hides it.
    event->ignore();
    m_shown = false;
    hide();
}

void CMiniPropSheetFrame::keyPressEvent(QKeyEvent* event)
{
    // Only plain F1 is handled here; F1 with a modifier goes on to the base class.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::unique_ptr<IPropertySheetFrame> MakeMiniPropSheetFrame(QWidget* owner, const pf::Rect& rect)
{
    return std::make_unique<CMiniPropSheetFrame>(owner, rect);
}

void InstallMiniPropSheetFrameLink()
{
    ShellLinks links = GetShellLinks();
    links.makePropertySheetFrame = &MakeMiniPropSheetFrame;
    SetShellLinks(std::move(links));
}
