/*
 * Edits which COM ports serve input, repeaters and the autopilot, and which device, speed and
 * frame each COM number uses. The constructor copies the port settings into three arrays, and the
 * combos show one number of them at a time, m_deviceCom. Selecting or pressing a row in a list
 * goes to ShowDeviceOf, which first takes the text typed for the old number and then refills the
 * combos. Choices are stored in the arrays, and OnCheckChanged compares them and the checks with
 * the current settings. Applying them is not done here.
 */
#include "sheets/options/OptionsDevices.h"

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/ports/PortDevices.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "platform/services/SerialDevices.h"
#include "platform/services/SerialPort.h"
#include "sheets/options/AutopilotSettingsDlg.h"
#include "sheets/options/OptionsSheet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Building the controls, connecting, filling and comparing all run over these ids; SettingOf names
// the setting behind each.
constexpr int kLists[] = {CPPOptionsDevices::kIdInput, CPPOptionsDevices::kIdRepeater,
                          CPPOptionsDevices::kIdAutopilot};

AppSetting SettingOf(int listId)
{
    switch (listId) {
    case CPPOptionsDevices::kIdRepeater: return AppSetting::RepeaterCommPorts;
    case CPPOptionsDevices::kIdAutopilot: return AppSetting::AutopilotCommPorts;
    // The input list is the default case, so an id added to kLists needs a case of its own or it
    // would share the input setting.
    default: return AppSetting::InputCommPorts;
    }
}

bool IsCharacterDevice(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a stable name that links to a serial device passes. An empty
    // path, a missing one and a regular file fail.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The drop-down as wide as its longest path (the stable names of USB receivers run long),
// up to the screen's width, so that no name is cut; one longer even than that shows whole
// in its tooltip.
void FitDropDownToItems(QComboBox& combo)
{
    // Measures the items present now, so it has to run after the combo is filled. The view's own
    // font is used because the list is drawn with it.
    QAbstractItemView* view = combo.view();
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (int i = 0; i < combo.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo.itemText(i)));
    // The item's own margins, the list's frame and a scroll bar.
    const QStyle* style = combo.style();
    const int extra = 2 * view->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) +
                      4 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, view) + metrics.averageCharWidth() * 4;
    // The screen limit wins: items 1900 wide plus 60 extra on a screen 1920 wide give 1920.
    int width = widest + extra;
    if (const QScreen* screen = combo.screen())
        width = std::min(width, screen->availableGeometry().width());
    view->setMinimumWidth(width);
}

pf::ControlFactory ListFactory()
{
    return [](const pf::res::DialogControl& control, QWidget* parent) -> QWidget* {
        // Only the three port lists are made here; any other id returns null.
        for (int id : kLists)
            if (control.id == id)
                return new CCheckedListBox(parent, control.fixedHeight);
        return nullptr;
    };
}

} // namespace

CPPOptionsDevices::CPPOptionsDevices() : pf::PropertyPage(kResourceId, ListFactory())
{
    for (int com = 1; com <= kPortCount; ++com) {
        const std::size_t i = std::size_t(com - 1);
        m_devicePaths[i] = g_portDevices.DevicePath(com);
        m_speeds[i] = g_portDevices.SpeedText(com);
        m_frames[i] = g_portDevices.FrameText(com);
    }
}

CPPOptionsDevices::~CPPOptionsDevices() = default;

QComboBox* CPPOptionsDevices::DeviceCombo() const
{
    return ItemAs<QComboBox>(kIdDevice);
}

QComboBox* CPPOptionsDevices::SpeedCombo() const
{
    return ItemAs<QComboBox>(kIdSpeed);
}

QComboBox* CPPOptionsDevices::FrameCombo() const
{
    return ItemAs<QComboBox>(kIdFrame);
}

void CPPOptionsDevices::FillLists()
{
    if (!g_pSettings)
        return;
    // Emptying the lists and restoring the rows change the current row. The flag keeps the
    // handlers from treating that as a choice and switching the device combos.
    m_filling = true;
    for (int id : kLists) {
        CCheckedListBox* list = List(id);
        if (!list)
            continue;
        const std::string set = g_pSettings->Value(SettingOf(id));
        // Read before ResetContent empties the list, so that a refill leaves the user on the same
        // row.
        const int current = list->currentRow();
        list->ResetContent();
        // Character i of the setting belongs to COM i + 1, and only "T" checks it. A short text
        // leaves the rest unchecked: "TF" checks COM1 alone.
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
        // Rows count from 0 and COM numbers from 1, hence row + 1. A row of -1 means no current
        // row and is ignored.
        connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
            if (!m_filling && row >= 0)
                ShowDeviceOf(row + 1);
        });
        // Pressing a row that is already its list's current one changes no row, so the press is
        // handled too. Otherwise going back to COM5 in one list after COM2 in another would keep
        // showing COM2.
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
    // The devices are listed once, when the page opens; ShowDeviceOf offers this stored list each
    // time.
    m_present = pf::ListSerialDevices(pf::SerialDeviceFolder());
    // Pairs each combo with the array it edits, so one handler serves both. The activated signal
    // comes from the user's choices only, not from refilling.
    for (auto [combo, texts] : {std::pair{SpeedCombo(), &m_speeds}, std::pair{FrameCombo(), &m_frames}})
        if (combo)
            connect(combo, &QComboBox::activated, this, [this, combo, texts](int) { TakeLineChoice(combo, *texts); });
    if (QComboBox* combo = DeviceCombo()) {
        combo->setEditable(true);
        // Without this, Qt would add typed text to the list on Return, even a path that is then
        // refused.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Choosing an item and finishing the edit can both report the same path. The second call
        // finds it already stored and returns at once.
        connect(combo, &QComboBox::activated, this, [this](int) { TakeDeviceText(); });
        if (QLineEdit* edit = combo->lineEdit()) {
            connect(edit, &QLineEdit::editingFinished, this, [this] { TakeDeviceText(); });
            // Apply is there while a path is typed; it takes (or refuses) the path first.
            connect(edit, &QLineEdit::textEdited, this, [this] { OptionsPageChanged(*this, true); });
        }
    }
    // The number is the one already held, so ShowDeviceOf does not try to take the still empty
    // text as a device.
    ShowDeviceOf(m_deviceCom);
    return true;
}

void CPPOptionsDevices::ShowDeviceOf(int com)
{
    if (com < 1 || com > kPortCount)
        return;
    QComboBox* combo = DeviceCombo();
    // Must run while m_deviceCom is still the old number, because TakeDeviceText stores under it.
    // A refused path keeps the old device, and the switch goes ahead all the same.
    if (combo && com != m_deviceCom)
        TakeDeviceText();  // what was typed for the number shown before
    m_deviceCom = com;
    SetItemText(kIdDeviceLabel, pf::Format("&Device for COM%d:", com));
    FillLineCombos(com);
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    combo->clear();
    // Its own device, the devices other numbers are set to (a receiver in use elsewhere),
    // the machine's serial devices by their stable names first, and the number's default.
    std::vector<std::string> offered{m_devicePaths[std::size_t(com - 1)]};
    for (int other = 1; other <= kPortCount; ++other) {
        const std::string& path = m_devicePaths[std::size_t(other - 1)];
        // Numbers still on their default are left out, or the list would fill with devices nobody
        // has chosen.
        if (other != com && path != CPortDeviceSettings::DefaultDevicePath(other))
            offered.push_back(path);
    }
    offered.insert(offered.end(), m_present.begin(), m_present.end());
    offered.push_back(CPortDeviceSettings::DefaultDevicePath(com));
    for (const std::string& path : offered) {
        const QString text = QString::fromStdString(path);
        if (!path.empty() && combo->findText(text) < 0) {
            combo->addItem(text);
            combo->setItemData(combo->count() - 1, text, Qt::ToolTipRole);
        }
    }
    FitDropDownToItems(*combo);
    combo->setCurrentIndex(0);
}

void CPPOptionsDevices::FillLineCombos(int com)
{
    // Expects com from 1 to 32, as ShowDeviceOf has checked, since it indexes the arrays.
    const std::size_t i = std::size_t(com - 1);
    // The port's speed and frame as the port is opened: a text the serial layer cannot take
    // shows the default it falls back to.
    const pf::SerialLineSettings line = g_portDevices.Line(com);
    const std::optional<std::int32_t> speed = pf::ParseBaud(m_speeds[i]);
    const std::optional<pf::SerialLineSettings> frame = pf::ParseFrame(m_frames[i], line.baud);
    if (QComboBox* combo = SpeedCombo()) {
        const QSignalBlocker block(combo);
        combo->clear();
        for (std::int32_t baud : kOfferedPortBauds)
            combo->addItem(QString::number(baud));
        // The fallback is only shown; m_speeds keeps its text until the user chooses. A speed that
        // is valid but not among the offered ones is added at the end so that it can be selected.
        const QString shown = QString::number(speed.value_or(kDefaultPortBaud));
        if (combo->findText(shown) < 0)
            combo->addItem(shown);
        combo->setCurrentIndex(combo->findText(shown));
    }
    if (QComboBox* combo = FrameCombo()) {
        const QSignalBlocker block(combo);
        combo->clear();
        for (const char* f : kOfferedPortFrames)
            combo->addItem(QString::fromLatin1(f));
        // The parsed frame is written out again, so another spelling of an offered frame finds
        // that entry and adds no second one.
        const QString shown = QString::fromStdString(frame ? pf::FrameText(*frame) : std::string(kDefaultPortFrame));
        if (combo->findText(shown) < 0)
            combo->addItem(shown);
        combo->setCurrentIndex(combo->findText(shown));
    }
}

void CPPOptionsDevices::TakeLineChoice(QComboBox* combo, std::array<std::string, 32>& texts)
{
    if (m_deviceCom < 1 || m_deviceCom > kPortCount)
        return;
    std::string& text = texts[std::size_t(m_deviceCom - 1)];
    const std::string chosen = combo->currentText().toStdString();
    // The same choice as the text stored in another spelling ("8n1", " 9600") is no change.
    const bool same = &texts == &m_speeds ? pf::ParseBaud(text) == pf::ParseBaud(chosen)
                                          : pf::ParseFrame(text, kDefaultPortBaud) == pf::ParseFrame(chosen, kDefaultPortBaud);
    if (!same)
        text = chosen;
    OnCheckChanged();
}

bool CPPOptionsDevices::TakeDeviceText()
{
    QComboBox* combo = DeviceCombo();
    if (!combo || m_deviceCom < 1)
        return false;
    std::string& current = m_devicePaths[std::size_t(m_deviceCom - 1)];
    // Surrounding blanks are dropped before the comparison, so a stray space after the path is no
    // change.
    const std::string text = combo->currentText().trimmed().toStdString();
    if (text == current)
        return true;
    if (!IsCharacterDevice(text)) {
        FormattedMessageBox("Helmora Options", MB_OK | MB_ICONEXCLAMATION,
                            "\"%s\" is not a serial device (a character device). COM%d stays on \"%s\".",
                            text.c_str(), m_deviceCom, current.c_str());
        // The old path goes back into the edit field, so the text shown and the path stored agree
        // again.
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
        // The length alone makes the page modified, whatever the checks are; a text of 20
        // characters is enough.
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
    // Paths, speeds and frames are compared as plain text for every number, not only for the one
    // shown.
    for (int com = 1; com <= kPortCount; ++com) {
        const std::size_t i = std::size_t(com - 1);
        if (m_devicePaths[i] != g_portDevices.DevicePath(com) || m_speeds[i] != g_portDevices.SpeedText(com) ||
            m_frames[i] != g_portDevices.FrameText(com))
            modified = true;
    }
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
