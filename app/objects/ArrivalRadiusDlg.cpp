/*
 * Edits a radius that the mark holds in km but the user sees and types in the display unit.
 * Opening converts from km; OK parses the text, converts it back and writes it to the mark only
 * when it is valid. Without unit settings both conversions leave the number as it is.
 */
#include "app/objects/ArrivalRadiusDlg.h"

#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Text.h"

#include <QLineEdit>

namespace {

constexpr int kNameId = 1833;
constexpr int kUnitId = 1834;
constexpr int kRadiusId = 1546;
constexpr std::size_t kTextLimit = 20;

double ToKm(double v)
{
    return g_pUnits ? g_pUnits->DistanceToKm(v) : v;
}

} // namespace

std::optional<double> ArrivalRadiusFromText(std::string_view text)
{
    double v = pf::AtoF(text.substr(0, kTextLimit));
    // The negated comparison also refuses NaN, which a plain test for v <= 0 would let through.
    if (!(v > 0.0))
        return std::nullopt;
    // The limit applies before the conversion: 100000 typed gives one display unit, not one km.
    if (v > 99999.9)
        v = 1.0;
    return ToKm(v);
}

CArrivalRadiusDlg::CArrivalRadiusDlg(QWidget* parent) : pf::Dialog(275, parent) {}

bool CArrivalRadiusDlg::OnInitDialog()
{
    if (m_pMark)
        SetItemText(kNameId, m_pMark->m_name);
    const int unit = g_pUnits ? g_pUnits->m_distanceUnit.load() : int(UNIT_METRIC);
    // A unit outside 0 to 2 takes the first name, which keeps the index inside the range tested.
    SetItemText(kUnitId, g_distanceUnitNames[unit >= 0 && unit < 3 ? unit : 0]);
    const double km = m_pMark ? m_pMark->m_arrivalRadius : 0.0;
    SetItemText(kRadiusId, pf::Format("%3.3lf", g_pUnits ? g_pUnits->DistanceFromKm(km) : km));
    if (auto* edit = ItemAs<QLineEdit>(kRadiusId)) {
        edit->selectAll();
        edit->setFocus();
    }
    return false;
}

void CArrivalRadiusDlg::OnOK()
{
    const std::optional<double> km = ArrivalRadiusFromText(GetItemText(kRadiusId));
    if (!km) {
        FormattedMessageBox("Invalid Value", MB_OK | MB_ICONWARNING, "%s",
                            "Arrival circle radius must be greater than 0.");
        if (QWidget* edit = Item(kRadiusId))
            edit->setFocus();
        return;
    }
    if (m_pMark) {
        // The arrival watch reads the radius on its thread, under the model lock.
        auto lock = LockNavModel();
        m_pMark->m_arrivalRadius = *km;
    }
    EndDialog(1);
}
