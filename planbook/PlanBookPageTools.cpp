/*
 * Holds the helpers that connect page controls with plan data. List rows carry object ids instead
 * of pointers, and each use looks the id up again through LiveById, so a deleted object yields
 * null. The Show functions write values into edits, and the Read functions parse them back,
 * changing the caller's value only on success and otherwise reporting the refusal.
 */
#include "planbook/PlanBookPageTools.h"

#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjRef.h"
#include "model/objects/NavObjectManager.h"
#include "planbook/plan/PlanText.h"
#include "platform/core/Text.h"
#include "platform/widgets/ListBox.h"
#include "sheets/PageConventions.h"
#include "sheets/controls/CorvexEdit.h"

namespace planbook {

pf::ControlFactory PageControlFactory()
{
    pf::ControlFactory lists = pf::WindowsListFactory();
    // The list factory is captured by value, since the returned function outlives this call. It
    // still makes every control that is not an edit.
    return [lists](const pf::res::DialogControl& c, QWidget* parent) -> QWidget* {
        if (c.kind == pf::res::DialogControl::Kind::Edit)
            return new CCorvexEdit(parent);
        return lists(c, parent);
    };
}

CNavObject* HintedObject(void* object)
{
    // The manager compares the address before the cast. The cast itself requires that the hint's
    // pointer was a CNavObject* when it became void*.
    if (!object || !g_pNavObjects || !g_pNavObjects->OwnsObject(object))
        return nullptr;
    return static_cast<CNavObject*>(object);
}

CNavObject* LiveById(std::uint64_t id)
{
    // Item data has 64 bits but ids have 32. Without the upper check, 0x100000001 would be cut to
    // 1 and find an unrelated object.
    if (!g_pNavObjects || id == 0 || id > 0xFFFFFFFFull)
        return nullptr;
    return g_pNavObjects->FindObject(std::uint32_t(id));
}

std::uint64_t IdOf(const CNavObject* object)
{
    return object ? CNavObjRef(object).m_id : 0;
}

CNavMark* RowMarkOf(const pf::ListBox* list, int row)
{
    if (!list || row < 0 || row >= list->GetCount())
        return nullptr;
    // The dynamic cast turns a row whose object is not a mark into null.
    return dynamic_cast<CNavMark*>(LiveById(list->GetItemData(row)));
}

std::vector<PrintRow> PrintRowsOf(const pf::ListBox* list)
{
    std::vector<PrintRow> rows;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        // A row without a live mark is still printed with its text; only its position stays unset.
        PrintRow row{list->GetText(i), {}};
        if (const CNavMark* mark = RowMarkOf(list, i))
            row.object.position = mark->GetPosition();
        rows.push_back(std::move(row));
    }
    return rows;
}

void ShowIfDifferent(CCorvexEdit* edit, const std::string& text)
{
    if (edit && edit->text().toStdString() != text)
        edit->SetTextIfNotFocused(text);
}

void ShowStartValues(CCorvexEdit* sog, CCorvexEdit* latitude, CCorvexEdit* longitude, double plannedSogKmh,
                     const LatLon& position)
{
    // Without unit settings the speed is shown in km/h as stored.
    const double shown = g_pUnits ? g_pUnits->SpeedFromKmh(plannedSogKmh) : plannedSogKmh;
    ShowIfDifferent(sog, pf::Format("%.1lf", shown));
    ShowIfDifferent(latitude, position.FormatLatitude());
    ShowIfDifferent(longitude, position.FormatLongitude());
}

void ShowStartTime(CCorvexEdit* time, CCorvexEdit* date, std::time_t startTime)
{
    ShowIfDifferent(time, FormatStartTime(startTime));
    ShowIfDifferent(date, FormatStartDate(startTime));
}

bool ReadSogEdit(CCorvexEdit& edit, double& plannedSogKmh)
{
    if (const std::optional<double> sog = ReadPlannedSog(edit.text().toStdString())) {
        plannedSogKmh = *sog;
        return true;
    }
    // The edit shows the speed still in force.
    const double kept = g_pUnits ? g_pUnits->SpeedFromKmh(plannedSogKmh) : plannedSogKmh;
    // plannedSogKmh is untouched at this point, so this brings back the last accepted value,
    // before the box opens.
    edit.setText(QString::fromStdString(pf::Format("%.1lf", kept)));
    edit.setModified(false);
    CCorvexEdit::BoxGuard guard;
    FormattedMessageBox(kSpeedRefusalCaption, MB_OK, "%s", SpeedRefusalText().c_str());
    return false;
}

bool ReadStartCoordinate(CCorvexEdit& edit, LatLon& position, bool latitude)
{
    // Parsed into a copy, so a failed parse cannot leave the caller's position half changed.
    LatLon parsed = position;
    const std::string text = edit.text().left(PageConventions::kPositionMaxChars).toStdString();
    if (latitude ? parsed.ParseLatitude(text) : parsed.ParseLongitude(text)) {
        position = parsed;
        return true;
    }
    // Another refusal box is already open: refuse quietly, leaving the typed text, instead of
    // stacking a second box on it.
    if (CCorvexEdit::BoxGuard::Held())
        return false;
    int answer;
    {
        // The inner scope releases the guard before the focus moves or the text is replaced.
        CCorvexEdit::BoxGuard guard;
        answer = FormattedMessageBox("Invalid Lat/Lon", MB_OKCANCEL, "%s",
                                     latitude ? PageConventions::kBadLatitudeText
                                              : PageConventions::kBadLongitudeText);
    }
    if (answer == IDOK) {
        edit.setFocus(Qt::OtherFocusReason);
    } else {
        edit.setText(QString::fromStdString(latitude ? position.FormatLatitude() : position.FormatLongitude()));
        edit.setModified(false);
    }
    return false;
}

bool ReadStartTimeEdit(CCorvexEdit& edit, std::time_t& startTime)
{
    // The current start goes in as the second argument and is overwritten only by a successful
    // parse, so the refusal below formats the old value.
    if (const std::optional<std::time_t> t = ParseStartTime(edit.text().toStdString(), startTime)) {
        startTime = *t;
        return true;
    }
    edit.setText(QString::fromStdString(FormatStartTime(startTime)));
    edit.setModified(false);
    CCorvexEdit::BoxGuard guard;
    FormattedMessageBox("", MB_OK, "%s", kStartTimeRefusal);
    return false;
}

bool ReadStartDateEdit(CCorvexEdit& edit, std::time_t& startTime)
{
    // Same contract as the time edit: startTime keeps its value on refusal.
    if (const std::optional<std::time_t> t = ParseStartDate(edit.text().toStdString(), startTime)) {
        startTime = *t;
        return true;
    }
    edit.setText(QString::fromStdString(FormatStartDate(startTime)));
    edit.setModified(false);
    CCorvexEdit::BoxGuard guard;
    FormattedMessageBox("", MB_OK, "%s", kStartDateRefusal);
    return false;
}

} // namespace planbook
