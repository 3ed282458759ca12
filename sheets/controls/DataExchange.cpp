/*
 * Moves values between dialog fields and variables, one call per field, in a direction fixed when
 * the exchange object is built. UpdateData creates that object and passes it to the virtual
 * DoDataExchange, where a derived dialog binds its fields. The first refused field sets a sticky
 * failure flag that turns the remaining calls into no-ops, and OnOK ends the dialog only if the
 * flag stayed clear.
 */
#include "sheets/controls/DataExchange.h"

#include "model/core/MessageBox.h"
#include "platform/core/Text.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/ResourceTables.h"
#include "sheets/controls/CorvexEdit.h"

#include <limits>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

std::string Caption()
{
    return pf::res::String(pf::kStringAppName);
}

// The radio buttons of the group that starts at `firstId`, in table order.
std::vector<int> RadioGroup(const pf::Dialog& dialog, int firstId)
{
    std::vector<int> ids;
    {
        // Skips controls until the radio button firstId, then collects radios until another kind
        // of control or a new group start. With radios 10, 11 and 12 and a group start on 12,
        // firstId 10 gives 10 and 11; an id that is not a radio in the table gives an empty list.
        bool in = false;
        for (const pf::res::DialogControl& c : dialog.Table().controls) {
            if (!in) {
                in = c.id == firstId && c.kind == pf::res::DialogControl::Kind::Radio;
                if (in)
                    ids.push_back(c.id);
                continue;
            }
            if (c.kind != pf::res::DialogControl::Kind::Radio || c.groupStart)
                break;
            ids.push_back(c.id);
        }
    }
    return ids;
}

} // namespace

bool DataExchange::ReadInt(int id, int& value)
{
    const std::optional<std::int64_t> n = pf::ParseInt(m_dialog.GetItemText(id));
    // Compared as 64 bits, so 3000000000 is refused here instead of being cut down by the cast
    // below.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
        {
            // The guard's block ends before Fail moves the focus: focus losses while the box is
            // open are not write-backs, those after it count again.
            CCorvexEdit::BoxGuard guard;
            FormattedMessageBox(Caption().c_str(), MB_OK | MB_ICONEXCLAMATION, "Please enter an integer.");
        }
        Fail(id);
        return false;
    }
    value = int(*n);
    return true;
}

void DataExchange::Int(int id, int& value)
{
    if (m_failed)
        return;
    if (!m_save) {
        m_dialog.SetItemText(id, pf::Format("%d", value));
        return;
    }
    // Read into a local so that a refused text leaves the caller's variable as it was.
    int read = 0;
    if (ReadInt(id, read))
        value = read;
}

void DataExchange::IntRange(int id, int& value, int lo, int hi)
{
    if (m_failed)
        return;
    if (!m_save) {
        m_dialog.SetItemText(id, pf::Format("%d", value));
        return;
    }
    int read = 0;
    if (!ReadInt(id, read))
        return;
    // Both bounds are accepted: with 5 and 600, 600 passes and 601 is refused. ReadInt has already
    // shown its own box for text that is no integer.
    if (read < lo || read > hi) {
        {
            CCorvexEdit::BoxGuard guard;
            FormattedMessageBox(Caption().c_str(), MB_OK | MB_ICONEXCLAMATION,
                                "Please enter an integer between %d and %d.", lo, hi);
        }
        Fail(id);
        return;
    }
    value = read;
}

void DataExchange::Text(int id, std::string& value)
{
    if (m_failed)
        return;
    if (m_save)
        value = m_dialog.GetItemText(id);
    else
        m_dialog.SetItemText(id, value);
}

void DataExchange::Check(int id, bool& value)
{
    if (m_failed)
        return;
    if (m_save)
        value = m_dialog.IsChecked(id);
    else
        m_dialog.CheckItem(id, value);
}

void DataExchange::Radio(int firstId, int& index)
{
    if (m_failed)
        return;
    const std::vector<int> ids = RadioGroup(m_dialog, firstId);
    if (m_save) {
        index = -1;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (m_dialog.IsChecked(ids[i])) {
                index = int(i);
                break;
            }
        }
        return;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto* button = m_dialog.ItemAs<QAbstractButton>(ids[i]);
        if (!button)
            continue;
        // Unchecking one of an exclusive group needs the group's exclusiveness off.
        QButtonGroup* group = button->group();
        const bool exclusive = group && group->exclusive();
        if (exclusive)
            group->setExclusive(false);
        // An index of -1 matches no button and leaves the whole group unchecked.
        button->setChecked(int(i) == index);
        if (exclusive)
            group->setExclusive(true);
    }
}

void DataExchange::Fail(int id)
{
    // Set before the field is looked up, so the exchange counts as failed even when the dialog has
    // no such control.
    m_failed = true;
    m_failedId = id;
    QWidget* field = m_dialog.Item(id);
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->selectAll();
}

CDataDialog::CDataDialog(std::uint32_t resourceId, QWidget* parent, const pf::ControlFactory& factory)
    : pf::Dialog(resourceId, parent, factory)
{
}

CDataDialog::CDataDialog(const pf::res::DialogTable& table, QWidget* parent, const pf::ControlFactory& factory)
    : pf::Dialog(table, parent, factory)
{
}

bool CDataDialog::UpdateData(bool save)
{
    // Fields stored before a refused one keep their new values; nothing is rolled back.
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CDataDialog::DoDataExchange(DataExchange&) {}

bool CDataDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDataDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(pf::kIdOk);
}
