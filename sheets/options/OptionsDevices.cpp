#include "sheets/options/OptionsDevices.h"

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/ports/PortDevices.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "sheets/options/AutopilotSettingsDlg.h"
#include "sheets/options/OptionsSheet.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

constexpr int kLists[] = {CPPOptionsDevices::kIdInput, CPPOptionsDevices::kIdRepeater,
                          CPPOptionsDevices::kIdAutopilot};

AppSetting SettingOf(int listId)
{
    switch (listId) {
    case CPPOptionsDevices::kIdRepeater: return AppSetting::RepeaterCommPorts;
    case CPPOptionsDevices::kIdAutopilot: return AppSetting::AutopilotCommPorts;
    default: return AppSetting::InputCommPorts;
    }
}

bool IsCharacterDevice(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

pf::ControlFactory ListFactory()
{
    return [](const pf::res::DialogControl& control, QWidget* parent) -> QWidget* {
        for (int id : kLists)
            if (control.id == id)
                return new CCheckedListBox(parent, control.fixedHeight);
        return nullptr;
    };
}

} // namespace

CPPOptionsDevices::CPPOptionsDevices() : pf::PropertyPage(kResourceId, ListFactory())
{
    for (int com = 1; com <= kPortCount; ++com)
        m_devicePaths[std::size_t(com - 1)] = g_portDevices.DevicePath(com);
}

CPPOptionsDevices::~CPPOptionsDevices() = default;

QComboBox* CPPOptionsDevices::DeviceCombo() const
{
    return ItemAs<QComboBox>(kIdDevice);
}

std::vector<std::string> CPPOptionsDevices::PresentSerialDevices()
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("ttyUSB") || name.starts_with("ttyACM"))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> byId;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/serial/by-id", ec))
        byId.push_back(entry.path().string());
    std::sort(byId.begin(), byId.end());
    found.insert(found.end(), byId.begin(), byId.end());
    return found;
}

void CPPOptionsDevices::FillLists()
{
    if (!g_pSettings)
        return;
    m_filling = true;
    for (int id : kLists) {
        CCheckedListBox* list = List(id);
        if (!list)
            continue;
        const std::string set = g_pSettings->Value(SettingOf(id));
        const int current = list->currentRow();
        list->ResetContent();
        for (int i = 0; i < kPortCount; ++i)
            list->AddItem(pf::Format("COM%d", i + 1), set.size() > std::size_t(i) && set[std::size_t(i)] == 'T');
        if (current >= 0)
            list->setCurrentRow(current);
    }
    m_filling = false;
}

bool CPPOptionsDevices::OnInitDialog()
{
    for (int id : kLists) {
        CCheckedListBox* list = List(id);
        if (!list)
            return false;
        list->m_devicesPage = this;
        connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
            if (!m_filling && row >= 0)
                ShowDeviceOf(row + 1);
        });
        connect(list, &QListWidget::itemPressed, this, [this, list](QListWidgetItem* item) {
            if (!m_filling && item)
                ShowDeviceOf(list->row(item) + 1);
        });
    }
    FillLists();
    if (g_pSettings) {
        CheckItem(kIdLogInput, g_pSettings->Value(AppSetting::LogAllNMEAInput) == "T");
        CheckItem(kIdLogOutput, g_pSettings->Value(AppSetting::LogAllNMEAOutput) == "T");
    }
    m_present = PresentSerialDevices();
    if (QComboBox* combo = DeviceCombo()) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        connect(combo, &QComboBox::activated, this, [this](int) { TakeDeviceText(); });
        if (QLineEdit* edit = combo->lineEdit()) {
            connect(edit, &QLineEdit::editingFinished, this, [this] { TakeDeviceText(); });
            // Apply is there while a path is typed; it takes (or refuses) the path first.
            connect(edit, &QLineEdit::textEdited, this, [this] { OptionsPageChanged(*this, true); });
        }
    }
    ShowDeviceOf(m_deviceCom);
    return true;
}

void CPPOptionsDevices::ShowDeviceOf(int com)
{
    if (com < 1 || com > kPortCount)
        return;
    QComboBox* combo = DeviceCombo();
    if (combo && com != m_deviceCom)
        TakeDeviceText();  // what was typed for the number shown before
    m_deviceCom = com;
    SetItemText(kIdDeviceLabel, pf::Format("&Device for COM%d:", com));
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    combo->clear();
    std::vector<std::string> offered{m_devicePaths[std::size_t(com - 1)], CPortDeviceSettings::DefaultDevicePath(com)};
    offered.insert(offered.end(), m_present.begin(), m_present.end());
    for (const std::string& path : offered)
        if (!path.empty() && combo->findText(QString::fromStdString(path)) < 0)
            combo->addItem(QString::fromStdString(path));
    combo->setCurrentIndex(0);
}

bool CPPOptionsDevices::TakeDeviceText()
{
    QComboBox* combo = DeviceCombo();
    if (!combo || m_deviceCom < 1)
        return false;
    std::string& current = m_devicePaths[std::size_t(m_deviceCom - 1)];
    const std::string text = combo->currentText().trimmed().toStdString();
    if (text == current)
        return true;
    if (!IsCharacterDevice(text)) {
        FormattedMessageBox("Helmora Options", MB_OK | MB_ICONEXCLAMATION,
                            "\"%s\" is not a serial device (a character device). COM%d stays on \"%s\".",
                            text.c_str(), m_deviceCom, current.c_str());
        const QSignalBlocker block(combo);
        combo->setCurrentText(QString::fromStdString(current));
        return false;
    }
    current = text;
    OptionsPageChanged(*this, true);
    return true;
}

void CPPOptionsDevices::OnCheckChanged()
{
    if (!g_pSettings)
        return;
    bool modified = false;
    for (int id : kLists) {
        const std::string set = g_pSettings->Value(SettingOf(id));
        if (set.size() != std::size_t(kPortCount)) {
            modified = true;
            continue;
        }
        if (const CCheckedListBox* list = List(id))
            for (int i = 0; i < kPortCount; ++i)
                if ((list->GetCheck(i) != 0) != (set[std::size_t(i)] == 'T'))
                    modified = true;
    }
    if (IsChecked(kIdLogInput) != (g_pSettings->Value(AppSetting::LogAllNMEAInput) == "T"))
        modified = true;
    if (IsChecked(kIdLogOutput) != (g_pSettings->Value(AppSetting::LogAllNMEAOutput) == "T"))
        modified = true;
    for (int com = 1; com <= kPortCount; ++com)
        if (m_devicePaths[std::size_t(com - 1)] != g_portDevices.DevicePath(com))
            modified = true;
    OptionsPageChanged(*this, modified);
}

void CPPOptionsDevices::OnCommand(int id)
{
    switch (id) {
    case kIdLogInput:
    case kIdLogOutput:
        OnCheckChanged();
        break;
    case kIdConfigureAutopilot: {
        CAutopilotSettingsDlg dialog(OptionsBoat(), Window());
        dialog.DoModal();
        break;
    }
    default:
        break;
    }
}
