#pragma once
// One input device of Ports: Prioritize: its COM port, its talker (one of the usual
// devices, or any two characters typed) and its time-out, 5 to 600 seconds.
#include "sheets/controls/DataExchange.h"

#include <cstdint>
#include <string>

class CDeviceEntryDlg : public CDataDialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 213;
    static constexpr int kIdPort = 1316, kIdDevice = 1315, kIdTimeOut = 1317;

    explicit CDeviceEntryDlg(QWidget* parent = nullptr);

    std::string m_talker = "GP";  // at most two characters; empty: any talker
    int m_port = 1;
    int m_timeOut = 10;           // seconds
    std::string m_caption;
    bool m_bEdit = false;         // show the values above; else the defaults of Add
    int m_timeOutValue = 10;

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
};
