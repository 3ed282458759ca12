/*
 * Edits one input device's port, talker and time-out, starting either from existing values or from
 * the defaults for a new one. The caller sets the public members before the dialog opens, and OK
 * writes the entries back into them. The time-out field is bound through the data exchange of the
 * base class, while the two combo boxes are filled and read by hand.
 */
#include "sheets/options/DeviceEntryDlg.h"

#include "model/nmea/NmeaTables.h"
#include "platform/core/Text.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int kPortCount = 32;

} // namespace

CDeviceEntryDlg::CDeviceEntryDlg(QWidget* parent) : CDataDialog(kResourceId, parent) {}

void CDeviceEntryDlg::DoDataExchange(DataExchange& dx)
{
    dx.IntRange(kIdTimeOut, m_timeOutValue, 5, 600);
}

bool CDeviceEntryDlg::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(m_caption));
    auto* ports = ItemAs<QComboBox>(kIdPort);
    auto* devices = ItemAs<QComboBox>(kIdDevice);
    if (ports) {
        ports->clear();
        for (int port = 1; port <= kPortCount; ++port)
            ports->addItem(QString::fromStdString(pf::Format("COM%d", port)));
    }
    if (devices) {
        devices->clear();
        devices->setEditable(true);
        devices->setInsertPolicy(QComboBox::NoInsert);
        for (const char* row : g_inputTalkers)
            devices->addItem(QString::fromUtf8(row));
    }
    if (m_bEdit) {
        // Row 0 is COM1, so port n is row n - 1; a stored 40 is clamped to 32 and selects row 31.
        if (ports)
            ports->setCurrentIndex(std::clamp(m_port, 1, kPortCount) - 1);
        m_timeOutValue = m_timeOut;
        if (devices) {
            int found = -1;
            // Just a two-character talker is looked up among the rows, because an empty one is a
            // prefix of every row and would select the first.
            for (int i = 0; i < devices->count() && found < 0 && m_talker.size() == 2; ++i)
                if (devices->itemText(i).startsWith(QString::fromStdString(m_talker)))
                    found = i;
            if (found >= 0)
                devices->setCurrentIndex(found);
            else
                devices->setCurrentText(QString::fromStdString(m_talker));
        }
    } else {
        if (ports)
            ports->setCurrentIndex(0);
        if (devices)
            devices->setCurrentIndex(2);  // "GP - GPS"
        m_timeOutValue = 15;
    }
    // Called last because it copies m_timeOutValue into the field, and both branches above set
    // that value.
    CDataDialog::OnInitDialog();  // the time-out into its field
    return true;
}

void CDeviceEntryDlg::OnOK()
{
    auto* ports = ItemAs<QComboBox>(kIdPort);
    auto* devices = ItemAs<QComboBox>(kIdDevice);
    const std::string device = devices ? devices->currentText().toStdString() : std::string();
    m_talker = device.substr(0, std::min<std::size_t>(2, device.size()));
    m_port = ports && ports->currentIndex() >= 0 ? ports->currentIndex() + 1 : 1;
    m_timeOut = pf::AtoI(GetItemText(kIdTimeOut).substr(0, 31));
    CDataDialog::OnOK();  // the range check, which keeps the dialog open
}
