/*
 * One set of page objects serves all selections: SelectObject classifies the selection, swaps
 * pages in and out of the sheet when the class changes, and points the pages in use at the object
 * or chart. Before that it commits unfinished typing, so the text goes to the object it was typed
 * for. The object is remembered as a reference that LiveObject checks with the manager before
 * handing out a pointer. Refresh carries out single page updates chosen by the owner from its hint
 * table. After a rebuild the owner must turn its painting on again.
 */
#include "sheets/ModelessNavPropSheet.h"

#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/Help.h"
#include "sheets/controls/CorvexEdit.h"
#include "sheets/controls/MultiLineEdit.h"

#include <QWidget>

CModelessNavPropSheet::CModelessNavPropSheet(QWidget* owner)
    : pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Caption", owner), m_owner(owner)
{
    pf::res::DialogTable largest;
    largest.cx = kLargestPageWidthDu;
    largest.cy = kLargestPageHeightDu;
    // A blank page of the largest size is reserved first, then each real page, so the page area
    // fits them all before any is shown.
    ReserveSize(pf::PropertyPage(largest));
    for (int i = 0; i < kSheetPageCount; ++i)
        ReserveSize(Page(SheetPage(i)));
    if (m_owner)
        m_owner->setWindowTitle(QStringLiteral("No Selection"));
    // Gives the sheet a page before the first SelectObject, which replaces it.
    AddPage(&m_nothingSelected);
}

CModelessNavPropSheet::~CModelessNavPropSheet()
{
    // The pages go before the sheet's base; they leave it one by one otherwise.
    while (GetPageCount() > 0)
        RemovePage(0);
}

// The loops over SheetPage(i) rely on the enumerators running from 0 to kSheetPageCount - 1. A new
// page needs a case here, or it silently resolves to the NothingSelected page.
pf::PropertyPage& CModelessNavPropSheet::Page(SheetPage page)
{
    switch (page) {
    case SheetPage::NothingSelected: return m_nothingSelected;
    case SheetPage::ChartGeneral: return m_chartGeneral;
    case SheetPage::ChartEdition: return m_chartEdition;
    case SheetPage::ChartNLC: return m_chartNLC;
    case SheetPage::ChartTechnical: return m_chartTechnical;
    case SheetPage::ChartGrid: return m_chartGrid;
    case SheetPage::Description: return m_description;
    case SheetPage::General: return m_general;
    case SheetPage::GeneralVessel: return m_generalVessel;
    case SheetPage::Log: return m_log;
    case SheetPage::Boat: return m_boat;
    case SheetPage::Track: return m_track;
    case SheetPage::Icon: return m_icon;
    case SheetPage::Alarms: return m_alarms;
    case SheetPage::RangeBearing: return m_rangeBearing;
    case SheetPage::BoundaryCircle: return m_boundaryCircle;
    }
    return m_nothingSelected;
}

CNavObject* CModelessNavPropSheet::LiveObject() const
{
    if (m_object.IsEmpty() || !g_pNavObjects || !g_pNavObjects->IsLiveObject(m_object))
        return nullptr;
    return m_object.Get();
}

void CModelessNavPropSheet::CommitFocusedEdit()
{
    // Under X11 the click that selects another object reaches its window before the focus
    // leaves the field here: what was typed belongs to the object shown until now, which
    // the edit remembers (CCorvexEdit::EditedObject).
    pf::PropertyPage* page = GetActivePage();
    if (!page || !page->Window())
        return;
    // The window remembers its focus widget even when another window is active, so the field is
    // still found after a click in the main window.
    QWidget* focused = page->Window()->window()->focusWidget();
    for (CCorvexEdit* edit : page->Window()->findChildren<CCorvexEdit*>()) {
        // A pending write-back is committed wherever the focus is. Otherwise only the focused
        // field counts, and only if it was changed, so merely visiting a field writes nothing.
        if (edit->WriteBackPending())
            edit->CommitPending();
        else if (edit == focused && edit->isModified())
            edit->CommitNow();
    }
    for (CMultiLineEdit* edit : page->Window()->findChildren<CMultiLineEdit*>()) {
        if (edit->WriteBackPending())
            edit->CommitPending();
        else if (edit == focused && edit->IsModified())
            edit->CommitNow();
    }
}

void CModelessNavPropSheet::PointPage(SheetPage page, CNavObject* object, CChartBase* chart)
{
    // Null for an object that is not a vessel, and for no object; the two vessel pages are then
    // emptied of their vessel.
    auto* vessel = dynamic_cast<CNavVesselBase*>(object);
    switch (page) {
    case SheetPage::GeneralVessel:
        m_generalVessel.SetVessel(vessel);
        return;
    case SheetPage::Alarms:
        m_alarms.SetVessel(vessel);
        return;
    default:
        break;
    }
    // The cast is unchecked: each page without a case above must derive from CNavPropertyPage.
    auto& navPage = static_cast<CNavPropertyPage&>(Page(page));
    navPage.SetObject(object);
    navPage.SetChart(chart);
}

// Overwrites the pointers without reading what they point to, so it may be called after the object
// is gone. The pages stay in the sheet until the next SelectObject.
void CModelessNavPropSheet::ClearSelection()
{
    m_object.Clear();
    m_chartObject = nullptr;
    m_shownClass = SelectionClass::Nothing;
    for (int i = 0; i < kSheetPageCount; ++i)
        PointPage(SheetPage(i), nullptr, nullptr);
}

bool CModelessNavPropSheet::SelectObject(CNavObject* object, CChartBase* chart)
{
    // Must come before anything is repointed, while the page still shows the object that was typed
    // for.
    CommitFocusedEdit();

    // An object takes precedence, so the pages never get both an object and a chart from here.
    if (object)
        chart = nullptr;
    const SelectionClass selection = ClassifySelection(object, chart);
    // The class shown until now is a remembered value: the previous object may be gone.
    const bool rebuild = selection == SelectionClass::Nothing || m_shownClass != selection;
    if (object)
        m_object = CNavObjRef(object);
    else
        m_object.Clear();
    m_chartObject = chart;
    m_shownClass = selection;

    const PageSet set = PageSetFor(selection);
    if (rebuild) {
        ++m_rebuilds;
        if (m_owner)
            m_owner->setUpdatesEnabled(false);
        // Covers all the pages and not just the new set, so that a page leaving the sheet keeps no
        // pointer to the old selection.
        for (int i = 0; i < kSheetPageCount; ++i)
            PointPage(SheetPage(i), nullptr, nullptr);
        while (GetPageCount() > 0)
            RemovePage(GetPageCount() - 1);
    }
    if (m_owner)
        m_owner->setWindowTitle(QString::fromStdString(set.caption));
    // Done for a kept set too, and before AddPage, so a page already has its selection when it
    // joins the sheet.
    for (SheetPage page : set.pages)
        PointPage(page, object, chart);
    if (!rebuild)
        return false;
    for (SheetPage page : set.pages)
        AddPage(&Page(page));
    return true;
}

void CModelessNavPropSheet::SetActivePageByIndex(int index)
{
    SetActivePage(index);
}

void CModelessNavPropSheet::Refresh(const PageRefresh& refresh, CNavObject* object)
{
    // The probe also hears refreshes of pages that have nothing to update.
    if (m_refreshProbe)
        m_refreshProbe(refresh);
    switch (refresh.page) {
    case SheetPage::General:
        // The hint's object is passed on only if the table entry asks for it; the page gets null
        // otherwise.
        m_general.UpdateFields(refresh.withObject ? object : nullptr, refresh.checkLiveness);
        break;
    case SheetPage::Description:
        m_description.UpdateFields(refresh.checkLiveness);
        break;
    case SheetPage::Icon:
        m_icon.UpdateFields(refresh.checkLiveness);
        break;
    case SheetPage::RangeBearing:
        m_rangeBearing.UpdateFields(refresh.checkLiveness);
        break;
    case SheetPage::BoundaryCircle:
        m_boundaryCircle.UpdateFields(refresh.argument, object);
        break;
    case SheetPage::GeneralVessel:
        // For this page the argument is just a flag, while the boundary circle page gets its
        // value.
        m_generalVessel.UpdateFields(refresh.argument != 0);
        break;
    case SheetPage::Log:
        m_log.UpdateFields();
        break;
    case SheetPage::Boat:
        m_boat.UpdateFields();
        break;
    case SheetPage::Track:
        m_track.UpdateFields();
        break;
    case SheetPage::Alarms:
        m_alarms.UpdateFields();
        break;
    case SheetPage::ChartGeneral:
        m_chartGeneral.UpdateFromChart();
        break;
    case SheetPage::ChartEdition:
        m_chartEdition.UpdateFromChart();
        break;
    case SheetPage::ChartNLC:
        m_chartNLC.UpdateFromChart();
        break;
    case SheetPage::ChartTechnical:
        m_chartTechnical.UpdateFromChart();
        break;
    case SheetPage::NothingSelected:
    case SheetPage::ChartGrid:
        break;
    }
}

void CModelessNavPropSheet::OnHelp(int activeIndex)
{
    if (const std::uint32_t context = HelpContextFor(m_shownClass, activeIndex))
        pf::Help::ShowContext(context);
    else
        pf::Help::ShowContents();
}
