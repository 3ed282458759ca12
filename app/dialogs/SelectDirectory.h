#pragma once
// The directory chooser of the chart installation and the directory settings: a dialog
// titled "Select Directory" that lets the user pick an existing directory. GUI thread only.
#include <string>

class QWidget;

// Opens at `directory`, over `owner` (null: the active window). True with the chosen
// directory in `directory` as the system gives it ("/" for the root, no trailing "/"
// otherwise; callers add it); false on cancel, with `directory` unchanged.
bool SelectDirectory(std::string& directory, QWidget* owner = nullptr);
