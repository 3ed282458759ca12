/*
 * Shows a vessel's name, position, variation and predictor and writes edits and clicks back to it.
 * SetVessel and OnInitDialog can come in either order, as the later one fills the fields.
 * Focus-lost handlers act only on an edit whose modified flag is set, so passing through a field
 * changes nothing. Clicks go through OnCommand, which tests for a vessel once for all the handlers
 * behind it. Most changes end in Broadcast, which tells the rest of the program.
 */
#include "sheets/pages/NOGeneralVessel.h"

#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "sheets/controls/CorvexEdit.h"

#include <QAbstractButton>
#include <QButtonGroup>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kIdName = 1113;
constexpr int kIdLatitude = 1114;
constexpr int kIdLongitude = 1115;
constexpr int kIdLatitudeLabel = 1253;
constexpr int kIdLongitudeLabel = 1254;
constexpr int kIdTrue = 1528;
constexpr int kIdMagnetic = 1527;
constexpr int kIdVariationLabel = 1529;
constexpr int kIdVariation = 1530;
constexpr int kIdLock = 1151;
constexpr int kIdActiveLine = 1852;
constexpr int kIdPredictor = 1222;
constexpr int kIdMinutes = 1223;
constexpr int kIdMinutesLabel = 1526;

constexpr int kNameMaxChars = 255;
constexpr double kMaxPredictorMinutes = 360.0;

const char* const kBadLatitude =
    "Incorrect format for latitude. Format: DDD MM.MMM DIR or DDD MM SS.SS DIR. D is Degrees, M is Minutes, S is "
    "Seconds, DIR is Direction (N, S, E, W, as appropriate).\n\nPress OK to enter a new value or Cancel to use the "
    "old value and continue.";
const char* const kBadLongitude =
    "Incorrect format for longitude. Format: DDD MM.MMM DIR or DDD MM SS.SS DIR. D is Degrees, M is Minutes, S is "
    "Seconds, DIR is Direction (N, S, E, W, as appropriate).\n\nPress OK to enter a new value or Cancel to use the "
    "old value and continue.";
const char* const kBadVariation =
    "Magnetic Variation is specified as a number of degrees followed by a direction or as a positive or negative "
    "number (-180 to 180, positive is East). Examples: 19.40 W, -19.40.";
const char* const kDeviceVariation =
    "You are currently receiving magnetic variation information from NMEA devices attached to your computer. "
    "Entering a value by hand will disable the reception of magnetic variation information until Helmora is "
    "restarted.\n\nAre you sure you want to disable reception of magnetic variation information?";
const char* const kHandVariation =
    "Entering a value by hand in the magnetic variation field means that you will disable the reception of "
    "magnetic variation information from any NMEA devices until Helmora is restarted.\n\nAre you sure you want to "
    "disable reception of magnetic variation information?";

// Compares with the six ASCII blanks directly. std::isspace depends on the locale and is undefined
// for a negative char, which a UTF-8 byte can be.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Returns a view into the caller's text and copies nothing, so that text has to outlive the
// result.
std::string_view SkipBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// Does nothing for an id without a widget and hands back null in that case.
QWidget* EnableItem(const pf::PropertyPage& page, int id, bool enable)
{
    QWidget* w = page.Item(id);
    if (w)
        w->setEnabled(enable);
    return w;
}

} // namespace

// Takes a signed number with an optional direction after blanks and returns degrees, east
// positive. "19.40 W" gives the number 19.40 and the rest "W", hence -19.40; a bare "-19.40" gives
// the same. Nothing typed, no number, a value beyond 180 or another letter yields nullopt. Just
// the first character of the rest is looked at, so "19.40 West" passes too.
std::optional<double> ParseMagneticVariation(std::string_view text)
{
    const std::string_view s = SkipBlanks(text);
    double value = 0;
    const std::size_t taken = pf::ScanDouble(s, value);
    if (taken == 0 || !std::isfinite(value))
        return std::nullopt;
    const std::string_view rest = SkipBlanks(s.substr(taken));
    if (rest.empty()) {
        if (value < -180.0 || value > 180.0)
            return std::nullopt;
        return value;
    }
    // With a direction W negates the number as typed ("-19.40 W" is 19.40 E); a number
    // beyond 180 either way is no variation.
    if (value < -180.0 || value > 180.0)
        return std::nullopt;
    switch (rest.front()) {
    case 'E':
    case 'e': return value;
    case 'W':
    case 'w': return -value;
    default: return std::nullopt;
    }
}

// The sign moves into the letter: -19.4 becomes "19.40 W". Zero gets a blank in place of a letter,
// which ParseMagneticVariation skips, so the text reads back as zero.
std::string FormatMagneticVariation(double variationDeg)
{
    const char direction = variationDeg > 0 ? 'E' : variationDeg < 0 ? 'W' : ' ';
    return pf::Format("%3.2f %c", std::fabs(variationDeg), direction);
}

// Turns minutes into the milliseconds the vessel keeps. With wholeMinutes "2.5" is cut to 2 and
// gives 120000; without it the result is 150000. Negative numbers become 0, which still means a
// predictor that is on, and 500 is held at 360 minutes before the cap in milliseconds applies.
int PredictorMsFromText(std::string_view text, bool wholeMinutes)
{
    double minutes = pf::AtoF(text);
    if (wholeMinutes)
        minutes = std::trunc(minutes);
    minutes = std::clamp(minutes, 0.0, kMaxPredictorMinutes);
    return std::min(pf::RoundHalfAway(minutes * 60000.0), CNOGeneralVessel::kPredictorMaxMs);
}

CNOGeneralVessel::CNOGeneralVessel()
    : pf::PropertyPage(kResourceId, [](const pf::res::DialogControl& c, QWidget* parent) -> QWidget* {
          // Edit controls are made as CCorvexEdit, the type Edit() asks for; for other kinds the
          // factory returns null.
          if (c.kind != pf::res::DialogControl::Kind::Edit)
              return nullptr;
          return new CCorvexEdit(parent);
      })
{
}

CCorvexEdit* CNOGeneralVessel::Edit(int id) const
{
    return ItemAs<CCorvexEdit>(id);
}

void CNOGeneralVessel::SetVessel(CNavVesselBase* vessel)
{
    m_vessel = vessel;
    // With no window yet the fields wait for OnInitDialog. A null vessel leaves the old texts
    // standing, but the handlers then do nothing.
    if (m_vessel && HasWindow())
        UpdateFields(false);
}

bool CNOGeneralVessel::OnInitDialog()
{
    // Reads m_vessel at each call, so it follows SetVessel; without a vessel the reference is
    // empty.
    auto source = [this] { return m_vessel ? m_vessel->SelfRef() : CNavObjRef(); };
    const std::pair<int, void (CNOGeneralVessel::*)()> handlers[] = {
        {kIdName, &CNOGeneralVessel::OnNameLost},
        {kIdVariation, &CNOGeneralVessel::OnVariationLost},
        {kIdMinutes, &CNOGeneralVessel::OnMinutesLost},
    };
    for (const auto& [id, handler] : handlers) {
        if (CCorvexEdit* edit = Edit(id)) {
            edit->SetEditedObjectSource(source);
            edit->SetFocusLostHandler([this, handler = handler] { (this->*handler)(); });
        }
    }
    for (int id : {kIdLatitude, kIdLongitude}) {
        if (CCorvexEdit* edit = Edit(id)) {
            edit->SetEditedObjectSource(source);
            edit->SetFocusLostHandler([this, id] { OnPositionLost(id == kIdLatitude); });
        }
    }
    if (CCorvexEdit* name = Edit(kIdName))
        name->setMaxLength(kNameMaxChars);
    if (m_vessel)
        UpdateFields(false);
    return true;
}

// Needs a vessel: it is dereferenced untested, so callers make sure of it first.
void CNOGeneralVessel::Broadcast(int hint)
{
    BroadcastUpdateHint(nullptr, hint, m_vessel->HintObject());
}

// The position is refreshed on every call, the remaining fields only when positionOnly is false.
// The texts are set with SetTextIfNotFocused, which spares the field being typed in.
void CNOGeneralVessel::UpdateFields(bool positionOnly)
{
    if (!m_vessel || !HasWindow())
        return;
    if (!positionOnly) {
        const int predictorMs = m_vessel->m_predictorTime.load();
        // A negative time means off; zero is still on.
        const bool predictorOn = predictorMs >= 0;
        CheckItem(kIdPredictor, predictorOn);
        // While the predictor is off the field offers "5". OnPredictor reads that text when the
        // box is checked, so switching on untouched gives 5 minutes, or 300000 ms.
        if (CCorvexEdit* minutes = Edit(kIdMinutes))
            minutes->SetTextIfNotFocused(predictorOn ? pf::Format("%.2f", predictorMs / 60000.0) : "5");
        EnableItem(*this, kIdMinutes, predictorOn);
        EnableItem(*this, kIdMinutesLabel, predictorOn);

        const bool trueBearings = m_vessel->TrueBearings();
        CheckItem(trueBearings ? kIdTrue : kIdMagnetic, true);
        ShowVariation();
        // The variation can be edited only while bearings are magnetic.
        EnableVariation(!trueBearings);

        const int lockState = m_vessel->GetLockState();
        const bool movable = lockState == LOCK_STATE_MOVABLE;
        for (int id : {kIdLatitude, kIdLongitude, kIdLatitudeLabel, kIdLongitudeLabel})
            EnableItem(*this, id, movable);
        // A vessel that cannot be locked also shows the box checked, but disabled.
        CheckItem(kIdLock, !movable);
        EnableItem(*this, kIdLock, lockState != LOCK_STATE_NOT_LOCKABLE);

        CheckItem(kIdActiveLine, m_vessel->m_showActiveLine.load());
        if (CCorvexEdit* name = Edit(kIdName))
            name->SetTextIfNotFocused(m_vessel->m_name);
    }
    const LatLon position = m_vessel->GetPosition();
    if (CCorvexEdit* latitude = Edit(kIdLatitude))
        latitude->SetTextIfNotFocused(position.FormatLatitude());
    if (CCorvexEdit* longitude = Edit(kIdLongitude))
        longitude->SetTextIfNotFocused(position.FormatLongitude());
}

void CNOGeneralVessel::ShowVariation()
{
    if (CCorvexEdit* variation = Edit(kIdVariation))
        variation->SetTextIfNotFocused(FormatMagneticVariation(m_vessel->Variation()));
}

void CNOGeneralVessel::EnableVariation(bool enable)
{
    EnableItem(*this, kIdVariationLabel, enable);
    EnableItem(*this, kIdVariation, enable);
}

void CNOGeneralVessel::OnPositionLost(bool latitude)
{
    CCorvexEdit* edit = Edit(latitude ? kIdLatitude : kIdLongitude);
    if (!m_vessel || !edit || !edit->isModified())
        return;
    const LatLon old = m_vessel->GetPosition();
    // Parsing starts from a copy of the present position, so a new latitude keeps the old
    // longitude and the other way round.
    LatLon position = old;
    const std::string text = Utf8(edit->text());
    if (latitude ? position.ParseLatitude(text) : position.ParseLongitude(text)) {
        m_vessel->SetPosition(position);
        // The text is replaced by the standard format of what was parsed. The flag is cleared
        // separately, since a focused edit would not take the new text.
        edit->SetTextIfNotFocused(latitude ? position.FormatLatitude() : position.FormatLongitude());
        edit->setModified(false);
        return;
    }
    int answer;
    {
        // The guard covers just the time the box is open and is gone before the focus is moved
        // below.
        CCorvexEdit::BoxGuard guard;
        answer = FormattedMessageBox("Invalid Lat/Lon", MB_OKCANCEL, "%s", latitude ? kBadLatitude : kBadLongitude);
    }
    if (answer == IDOK) {
        // OK sends the user back to the typed text. It has to count as modified, or leaving the
        // field again would skip the check at the top.
        edit->setModified(true);
        edit->setFocus(Qt::OtherFocusReason);
    } else {
        // setText also clears Qt's modified flag, so the restored coordinate is not taken for an
        // edit.
        edit->setText(QString::fromStdString(latitude ? old.FormatLatitude() : old.FormatLongitude()));
    }
}

void CNOGeneralVessel::OnNameLost()
{
    CCorvexEdit* edit = Edit(kIdName);
    if (!m_vessel || !edit || !edit->isModified())
        return;
    // The limit counts UTF-16 units, not bytes: 255 letters such as é are 510 bytes in UTF-8.
    const std::string name = Utf8(edit->text().left(kNameMaxChars));
    edit->setModified(false);
    if (name != m_vessel->m_name) {
        m_vessel->Rename(name);
        m_vessel->UpdateViewDataAll();
        Broadcast(HINT_OBJECT_RENAMED);
    }
    // Sent after every edit of the field, while HINT_OBJECT_RENAMED above needs a name that
    // differs.
    Broadcast(HINT_BOAT_RENAMED);
}

void CNOGeneralVessel::OnVariationLost()
{
    CCorvexEdit* edit = Edit(kIdVariation);
    // Without the modified test, simply leaving the field would ask the question below: a
    // variation of -19.4037 shows as "19.40 W" and reads back as -19.40, which is not equal.
    if (!m_vessel || !edit || !edit->isModified())
        return;
    const std::optional<double> value = ParseMagneticVariation(Utf8(edit->text()));
    if (!value) {
        CCorvexEdit::BoxGuard guard;
        FormattedMessageBox("Invalid Magnetic Variation", MB_OK, "%s", kBadVariation);
    } else if (*value != m_vessel->Variation()) {
        // Only selects the wording of the question; a Yes has the same effect in both cases.
        const bool fromDevice = m_vessel->ItemState(NavItem::Variation) == NAV_DATA_DEVICE;
        int answer;
        {
            CCorvexEdit::BoxGuard guard;
            answer = FormattedMessageBox("Are You Sure?", MB_YESNO, "%s", fromDevice ? kDeviceVariation : kHandVariation);
        }
        if (answer == IDYES) {
            // Cleared first, so the hand value is not set while the flag still accepts device
            // values.
            m_vessel->m_acceptDeviceVariation = false;
            m_vessel->SetVariation(*value);
            Broadcast(HINT_BEARING_REFERENCE_CHANGED);
        }
    }
    // The field shows the variation the boat has now (the refused or declined text goes).
    edit->setText(QString::fromStdString(FormatMagneticVariation(m_vessel->Variation())));
}

void CNOGeneralVessel::OnMinutesLost()
{
    CCorvexEdit* edit = Edit(kIdMinutes);
    if (!m_vessel || !edit || !edit->isModified())
        return;
    // The vessel and the field get the same limited value: "7.8" is stored as 420000 ms and shown
    // as "7.00". setText also clears the modified flag.
    const int ms = PredictorMsFromText(Utf8(edit->text()), true);
    edit->setText(QString::fromStdString(pf::Format("%.2f", ms / 60000.0)));
    m_vessel->SetPredictorTime(ms);
    Broadcast(HINT_PREDICTOR_CHANGED);
}

void CNOGeneralVessel::OnCommand(int id)
{
    if (!m_vessel)
        return;
    switch (id) {
    case kIdTrue: OnBearings(true); break;
    case kIdMagnetic: OnBearings(false); break;
    case kIdLock: OnLock(); break;
    case kIdActiveLine: OnActiveLine(); break;
    case kIdPredictor: OnPredictor(); break;
    default: break;
    }
}

void CNOGeneralVessel::OnBearings(bool trueBearings)
{
    EnableVariation(!trueBearings);
    if (m_vessel->TrueBearings() != trueBearings) {
        m_vessel->SetTrueBearings(trueBearings);
        Broadcast(HINT_BEARING_REFERENCE_CHANGED);
    }
    Broadcast(HINT_BEARING_REFERENCE_CHANGED);
}

void CNOGeneralVessel::OnLock()
{
    if (m_vessel->GetLockState() == LOCK_STATE_NOT_LOCKABLE)
        return;
    m_vessel->SetLockState(IsChecked(kIdLock) ? LOCK_STATE_LOCKED : LOCK_STATE_MOVABLE);
    // A full refresh, so the position edits and their labels follow the new lock state.
    UpdateFields(false);
}

void CNOGeneralVessel::OnActiveLine()
{
    m_vessel->m_showActiveLine = IsChecked(kIdActiveLine);
    m_vessel->UpdateViewDataAll();
    // Without an active mark the general refresh is left out; the vessel's own view data has been
    // updated already.
    if (m_vessel->ActiveMark())
        Broadcast(HINT_REFRESH_ALL);
}

void CNOGeneralVessel::OnPredictor()
{
    const bool on = IsChecked(kIdPredictor);
    // Fractions are kept here, unlike in OnMinutesLost, because the field may show a stored time
    // such as "1.50", which must come back as 90000 ms. The -1 for off is what UpdateFields
    // recognises by its sign.
    const int ms = on ? PredictorMsFromText(GetItemText(kIdMinutes), false) : -1;
    m_vessel->SetPredictorTime(ms);
    EnableItem(*this, kIdMinutes, on);
    EnableItem(*this, kIdMinutesLabel, on);
    Broadcast(on ? HINT_PREDICTOR_CHANGED : HINT_PREDICTOR_OFF);
}
