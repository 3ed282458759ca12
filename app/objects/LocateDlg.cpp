/*
 * Turns the user's choice of a typed position, a listed object, the boat or its active mark or
 * route into a position and, except for a typed one, an object, then shows it in a chart view. The
 * radios set m_kind, which decides the enabled controls and the branch FindTarget takes. Lists
 * hold ids rather than pointers, because objects may disappear while the dialog is open. OnOK
 * either searches for a suitable chart window or acts directly on the view it was given.
 */
#include "app/objects/LocateDlg.h"

#include "app/AppChartView.h"
#include "app/objects/ObjectDialogLinks.h"
#include "model/core/MessageBox.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/View.h"

#include <algorithm>

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QString>

namespace {

constexpr int kAutoSelectId = 1423;
constexpr int kLatitudeId = 1399;
constexpr int kLongitudeId = 1400;
constexpr int kMarkListId = 1427;
constexpr int kAnnotationListId = 1428;
constexpr int kRouteListId = 1434;
constexpr std::size_t kTextLimit = 20;

struct KindRadio {
    LocateKind kind;
    int radio;
};
// The set-up, the signal handlers and OnCommand all walk this table, so a new kind needs its row
// here as well as its branch in FindTarget.
constexpr KindRadio kRadios[] = {
    {LOCATE_LATLON, 1426},       {LOCATE_MARK, 1424},        {LOCATE_ANNOTATION, 1425},
    {LOCATE_BOAT, 1429},         {LOCATE_ACTIVE_MARK, 1432}, {LOCATE_ACTIVE_ROUTE, 1435},
    {LOCATE_ROUTE, 1431},
};

// A name as a button's text: an ampersand shows as itself, not as a mnemonic.
std::string ButtonText(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&")).toStdString();
}

// Merges the lists into one sorted set of rows and skips references that no longer give an object.
// Without an object manager the result is empty.
std::vector<LocateRow> RowsOf(std::initializer_list<NavList> lists, bool annotationsOnly)
{
    std::vector<LocateRow> rows;
    if (!g_pNavObjects)
        return rows;
    for (NavList list : lists) {
        for (const CNavObjRef& ref : g_pNavObjects->List(list)) {
            const CNavObject* object = ref.Get();
            if (!object || (annotationsOnly && !dynamic_cast<const CNavDataMarkAnnotation*>(object)))
                continue;
            rows.push_back({object->m_name, ref.m_id});
        }
    }
    SortLocateRows(rows);
    return rows;
}

// The first mark of a route; null (with a warning beep) for a route without marks.
CNavMarkBase* FirstMark(const CNavCollectionBase& route)
{
    // A null first mark is treated like an empty route, so callers need only one test.
    CNavMarkBase* first = route.MarkCount() > 0 ? route.MarkAt(0) : nullptr;
    if (!first)
        pf::MessageBeep(pf::BeepKind::Warning);
    return first;
}

} // namespace

// Each name is converted once into a key paired with its row index; the keys are sorted and the
// rows then moved in that order. For "b", "A", "a" the indexes 0, 1, 2 become 1, 2, 0, giving "A",
// "a", "b": the stable sort keeps "A" before its equal "a".
void SortLocateRows(std::vector<LocateRow>& rows)
{
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(QString::fromStdString(rows[i].name), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return pf::CompareListText(a.first, b.first) < 0; });
    std::vector<LocateRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs exactly once among the keys, so no row is moved from twice.
    for (const auto& key : keys)
        sorted.push_back(std::move(rows[key.second]));
    rows = std::move(sorted);
}

void FillLocateList(pf::DropDownList& list, const std::vector<LocateRow>& rows)
{
    list.SetRedraw(false);
    list.ResetContent();
    for (const LocateRow& row : rows) {
        // The id is attached at the index the insertion returned, which keeps name and identity on
        // the same row.
        const int at = list.InsertString(-1, row.name);
        list.SetItemData(at, row.id);
    }
    list.SetRedraw(true);
}

CLocateDlg::CLocateDlg(QWidget* parent) : pf::Dialog(220, parent, pf::WindowsListFactory()) {}

CLocateDlg::~CLocateDlg() = default;

bool CLocateDlg::OnInitDialog()
{
    CheckItem(kAutoSelectId, true);
    m_autoSelect = true;
    if (!m_pView) {
        if (QWidget* box = Item(kAutoSelectId))
            box->setEnabled(false);  // stays checked: a target always goes through the search
    }
    // Replaces any kind set before the dialog ran; radio 1424 is checked below to match.
    m_kind = LOCATE_MARK;

    INavVesselLink* boat = g_pBoat.load();
    CNavMarkBase* activeMark = boat ? boat->ActiveMark() : nullptr;
    CNavRoute* activeRoute = boat ? boat->ActiveRoute() : nullptr;
    if (boat)
        SetItemText(1429, ButtonText(boat->VesselObject().m_name));
    else if (QWidget* radio = Item(1429))
        radio->setEnabled(false);
    // The captions and enabled states are a snapshot from opening. FindTarget asks the boat again,
    // since the active mark or route can change meanwhile.
    SetItemText(1432, activeMark ? "Active Mark: " + ButtonText(activeMark->m_name) : "No Active Mark");
    if (QWidget* radio = Item(1432))
        radio->setEnabled(activeMark != nullptr);
    SetItemText(1435, activeRoute ? "Active Route: " + ButtonText(activeRoute->m_name) : "No Active Route");
    if (QWidget* radio = Item(1435))
        radio->setEnabled(activeRoute != nullptr);

    for (const KindRadio& r : kRadios)
        CheckItem(r.radio, false);
    CheckItem(1424, true);

    if (auto* list = ItemAs<pf::DropDownList>(kMarkListId))
        FillLocateList(*list, RowsOf({NavList::Marks, NavList::BoundaryMarks}, false));
    if (auto* list = ItemAs<pf::DropDownList>(kAnnotationListId))
        FillLocateList(*list, RowsOf({NavList::Annotations}, true));
    if (auto* list = ItemAs<pf::DropDownList>(kRouteListId))
        FillLocateList(*list, RowsOf({NavList::Routes}, false));
    // The lists open with no row chosen. Go To on a list left that way finds no object and ends
    // the dialog as cancelled.
    for (int id : {kMarkListId, kAnnotationListId, kRouteListId})
        if (auto* list = ItemAs<pf::DropDownList>(id))
            list->SetCurSel(-1);

    // The filter lets this dialog see the edits lose the focus, which starts the format check.
    for (int id : {kLatitudeId, kLongitudeId})
        if (auto* edit = ItemAs<QLineEdit>(id))
            edit->installEventFilter(this);
    // Arrow keys move through the radios without a click.
    for (const KindRadio& r : kRadios) {
        if (auto* radio = ItemAs<QAbstractButton>(r.radio)) {
            const LocateKind kind = r.kind;
            // Connected after the initial checks above, so those do not run the handler. A change
            // of radio signals twice, off for the old and on for the new; only the second acts.
            connect(radio, &QAbstractButton::toggled, this, [this, kind](bool on) {
                if (on) {
                    m_kind = kind;
                    UpdateEnables();
                }
            });
        }
    }
    // Needed once by hand, as no handler was connected when the Mark radio was checked.
    UpdateEnables();
    return true;
}

// Only the controls of the chosen kind are enabled. The boat, the active mark and the active route
// take no input, so for them every control here is disabled.
void CLocateDlg::UpdateEnables()
{
    const auto enable = [this](int id, bool on) {
        if (QWidget* w = Item(id))
            w->setEnabled(on);
    };
    enable(kMarkListId, m_kind == LOCATE_MARK);
    enable(kAnnotationListId, m_kind == LOCATE_ANNOTATION);
    enable(kLatitudeId, m_kind == LOCATE_LATLON);
    enable(kLongitudeId, m_kind == LOCATE_LATLON);
    enable(kRouteListId, m_kind == LOCATE_ROUTE);
}

void CLocateDlg::OnCommand(int id)
{
    if (id == kAutoSelectId) {
        m_autoSelect = IsChecked(kAutoSelectId);
        return;
    }
    for (const KindRadio& r : kRadios) {
        // A click can report what the toggled handler has already handled; setting the same kind
        // again changes nothing.
        if (r.radio == id && IsChecked(id)) {
            m_kind = r.kind;
            UpdateEnables();
        }
    }
}

bool CLocateDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The user moved the focus inside the dialog: not another window taking it (the box
    // itself, another program), nor the dialog closing.
    if (event->type() == QEvent::FocusOut && isVisible() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
        if (watched == Item(kLatitudeId))
            CheckPositionEdit(static_cast<QLineEdit*>(watched), true);
        else if (watched == Item(kLongitudeId))
            CheckPositionEdit(static_cast<QLineEdit*>(watched), false);
    }
    // The event is passed on in each case, so the edit still gets its focus change.
    return pf::Dialog::eventFilter(watched, event);
}

void CLocateDlg::CheckPositionEdit(QLineEdit* edit, bool latitude)
{
    // The box takes the focus from the edit: one box per failure.
    if (m_checkingEdit || !edit->isModified())
        return;
    const std::string text = edit->text().toStdString().substr(0, kTextLimit);
    // Used only to test the format. The parsed value is dropped, and Go To parses the text again.
    LatLon scratch;
    if (latitude ? scratch.ParseLatitude(text) : scratch.ParseLongitude(text)) {
        // Text that passed is not checked again until the user edits it.
        edit->setModified(false);
        return;
    }
    m_checkingEdit = true;
    const std::string message = PositionEditFormatText(latitude);
    const int answer = FormattedMessageBox("Invalid Format", MB_OKCANCEL, "%s", message.c_str());
    QPointer<QLineEdit> alive(edit);
    m_checkingEdit = false;
    if (!alive)
        return;
    if (answer == IDOK) {
        alive->setFocus();  // still marked modified: checked again when it loses the focus
    } else {
        // This dialog keeps no older value: the failed text stays, and Go To reports it.
        alive->setModified(false);
    }
}

// Resolves the selected row's id to a live object. No list, no manager, no selection, a row
// without data and an object deleted since the list was filled all give null, so the caller has
// one failure to handle.
CNavObject* CLocateDlg::ChosenObject(int listId) const
{
    auto* list = ItemAs<pf::DropDownList>(listId);
    if (!list || !g_pNavObjects)
        return nullptr;
    const int row = list->GetCurSel();
    if (row < 0)
        return nullptr;
    const std::uint64_t data = list->GetItemData(row);
    if (data == pf::DropDownList::kBadItemData)
        return nullptr;
    const auto id = std::uint32_t(data);
    CNavObject* object = g_pNavObjects->FindObject(id);
    return object && g_pNavObjects->IsLiveObject(id, object) ? object : nullptr;
}

// True means position is set; object is set too, except for a typed position, where it keeps the
// caller's null. False has two forms: the dialog was ended as cancelled, or, for a route without
// marks, it stays open after a beep so that another target can be chosen.
bool CLocateDlg::FindTarget(LatLon& position, CNavObject*& object)
{
    INavVesselLink* boat = g_pBoat.load();
    LocateKind kind = m_kind;
    if (kind == LOCATE_ACTIVE_MARK) {
        // Read afresh: the arrival watch may have moved on while the dialog was open.
        if (CNavMarkBase* mark = boat ? boat->ActiveMark() : nullptr) {
            object = mark;
            position = mark->GetPosition();
            return true;
        }
        FormattedMessageBox("No Active Mark", MB_OK, "%s",
                            "Mark has become inactive since dialog was created. Using the boat instead.");
        // Only the local kind changes; the switch below then takes the boat's branch, while m_kind
        // still matches the checked radio.
        kind = LOCATE_BOAT;
    } else if (kind == LOCATE_ACTIVE_ROUTE) {
        if (CNavRoute* route = boat ? boat->ActiveRoute() : nullptr) {
            CNavMarkBase* first = FirstMark(*route);
            if (!first)
                return false;
            object = route;
            position = first->GetPosition();
            return true;
        }
        FormattedMessageBox("No Active Route", MB_OK, "%s",
                            "Route has become inactive since dialog was created. Using the boat instead.");
        kind = LOCATE_BOAT;
    }

    switch (kind) {
    case LOCATE_LATLON: {
        // Cut to the same 20 characters as the focus check, so both judge the same text. Latitude
        // goes first, and a failure there ends the dialog before longitude is looked at.
        const std::string latitude = GetItemText(kLatitudeId).substr(0, kTextLimit);
        if (!position.ParseLatitude(latitude)) {
            FormattedMessageBox("Invalid Format", MB_OK, "Incorrect format for %s.  Can not center on point.",
                                "Latitude");
            EndDialog(IDCANCEL);
            return false;
        }
        const std::string longitude = GetItemText(kLongitudeId).substr(0, kTextLimit);
        if (!position.ParseLongitude(longitude)) {
            FormattedMessageBox("Invalid Format", MB_OK, "Incorrect format for %s.  Can not center on point.",
                                "Longitude");
            EndDialog(IDCANCEL);
            return false;
        }
        return true;
    }
    case LOCATE_MARK:
    case LOCATE_ANNOTATION: {
        // The cast of a null pointer is null, so a missing choice and an object of another type
        // share the branch below.
        auto* mark = dynamic_cast<CNavMarkBase*>(ChosenObject(kind == LOCATE_MARK ? kMarkListId : kAnnotationListId));
        if (!mark) {
            EndDialog(IDCANCEL);
            return false;
        }
        object = mark;
        position = mark->GetPosition();
        return true;
    }
    case LOCATE_ROUTE: {
        auto* route = dynamic_cast<CNavCollectionBase*>(ChosenObject(kRouteListId));
        if (!route) {
            EndDialog(IDCANCEL);
            return false;
        }
        // A route has no single position of its own here: the view centres on its first mark,
        // while the route itself becomes the selected object.
        CNavMarkBase* first = FirstMark(*route);
        if (!first)
            return false;
        object = route;
        position = first->GetPosition();
        return true;
    }
    case LOCATE_BOAT:
    default:
        // The fallbacks from an inactive mark or route arrive here too; with no boat they end as
        // cancelled.
        if (!boat) {
            EndDialog(IDCANCEL);
            return false;
        }
        object = &boat->VesselObject();
        position = boat->VesselPosition();
        return true;
    }
}

void CLocateDlg::OnOK()
{
    LatLon position;
    CNavObject* object = nullptr;
    // FindTarget has already ended the dialog or chosen to keep it open, so nothing more is done
    // here.
    if (!FindTarget(position, object))
        return;

    if (m_autoSelect) {
        // Opening a chart may run dialogs of its own: the object is looked up again after.
        const std::uint32_t id = object ? object->Id() : 0;
        // A function installed at start-up; while none is installed, no view is found and the
        // steps below are skipped.
        const auto& find = GetObjectDialogLinks().findOrOpenChartView;
        IAppChartView* reference = dynamic_cast<IAppChartView*>(m_pView.data());
        IAppChartView* found = find ? find(reference, position, false) : nullptr;
        // The object may be gone by now, so the test uses the id saved earlier and does not call
        // the object.
        if (object && !(g_pNavObjects && g_pNavObjects->IsLiveObject(id, object)))
            object = nullptr;
        // For a typed position, or an object deleted meanwhile, the selection stays as it is and
        // the centring is left to the search.
        if (ILocatableView* view = LocatableViewOf(found); view && object) {
            view->SetSelection(object);
            view->CenterOnLatLon(position);
        }
    } else if (ILocatableView* view = LocatableViewOf(m_pView.data())) {
        // Here a typed position passes null, which clears the view's selection, unlike in the
        // search branch.
        view->SetSelection(object);
        view->CenterOnLatLon(position);
        if (object) {
            // The object may have no record for this view; then there is no extent to repaint.
            if (const CNavViewData* record = object->ViewData(view->ViewIndex()))
                view->InvalidateNow(pf::ClampRect(record->m_extent));
        }
    }
    // The dialog ends with OK even when no view was found to act on.
    EndDialog(IDOK);
}
