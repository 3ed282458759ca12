#pragma once
// The Captain's Log Entry dialog: a free text of several lines (Enter breaks the line) for
// the ship's log. GUI thread only.
#include "platform/widgets/Dialog.h"

#include <cstdint>
#include <optional>
#include <string>

class CLogEntryDlg : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 239;
    static constexpr int kIdText = 1514;

    explicit CLogEntryDlg(QWidget* parent = nullptr);

    std::string m_text;  // UTF-8, lines separated by line feeds; preset by the caller

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

// Runs the dialog modally with `text` in it: the text on OK, nothing on Cancel. The form
// the boat's VesselHooks::logEntryDialog takes.
std::optional<std::string> RunLogEntryDialog(const std::string& text);
