#pragma once
// Ports: Configure: the COM ports for input, for repeaters and for the autopilot, one
// check-list of COM1 to COM32 each, NMEA logging of all input and output, and the device a
// COM number stands for on this machine with its speed and frame (the number last clicked
// in any of the lists; the devices present are offered, a path of the user's own is
// allowed).
#include "sheets/controls/CheckedListBox.h"
#include "platform/widgets/PropertySheet.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;

class CPPOptionsDevices : public pf::PropertyPage, public ICheckedListOwner {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 168;
    static constexpr int kIdInput = 1537, kIdRepeater = 1540, kIdAutopilot = 1538;
    static constexpr int kIdLogInput = 1835, kIdLogOutput = 1836, kIdConfigureAutopilot = 1541;
    static constexpr int kIdDeviceLabel = 2001, kIdDevice = 2002, kIdSpeed = 2004, kIdFrame = 2006;

    CPPOptionsDevices();
    ~CPPOptionsDevices() override;

    CCheckedListBox* List(int id) const { return ItemAs<CCheckedListBox>(id); }
    QComboBox* DeviceCombo() const;
    QComboBox* SpeedCombo() const;
    QComboBox* FrameCombo() const;

    // After a release in a list and a click of either log box: modified exactly when a
    // check differs from its setting (any port setting not 32 long: modified).
    void OnCheckChanged();
    void OnListCheckChanged() override { OnCheckChanged(); }

    // The COM number whose device, speed and frame the combos show, and the paths, speeds
    // and frames the page holds (index com - 1, the texts of the port settings), written by
    // Apply.
    int DeviceCom() const { return m_deviceCom; }
    void ShowDeviceOf(int com);
    const std::array<std::string, 32>& DevicePaths() const { return m_devicePaths; }
    const std::array<std::string, 32>& Speeds() const { return m_speeds; }
    const std::array<std::string, 32>& Frames() const { return m_frames; }
    // Takes the combo's text as the shown COM number's device: a path that is not a
    // character device is refused with a message and the old one shown again. Returns
    // whether the path is the page's now.
    bool TakeDeviceText();

    // Fills the three lists from the settings (Apply's refill too).
    void FillLists();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void FillLineCombos(int com);
    void TakeLineChoice(QComboBox* combo, std::array<std::string, 32>& texts);

    std::array<std::string, 32> m_devicePaths;
    std::array<std::string, 32> m_speeds;
    std::array<std::string, 32> m_frames;
    std::vector<std::string> m_present;
    int m_deviceCom = 1;
    bool m_filling = false;
};
