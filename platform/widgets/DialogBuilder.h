#pragma once
// The controls of a dialog table built into a host widget (a dialog, a property page's
// window), and the accessors that find them by id.
//
// Every control's objectName is its id in decimal (controls of id -1 have none); its
// geometry is the table's rectangle in pixels of the host's dialog units; "hidden"
// controls start hidden; radios of a group exclude each other; a label with a mnemonic is
// the buddy of the next control that takes the focus; a spin steps the edit before it; the
// default button is the table's or, when it marks none, the OK button (1). The host is
// marked as a dialog host (the property kDialogHostProperty), so that controls find the
// dialog they belong to.
#include "platform/widgets/DialogUnits.h"
#include "platform/widgets/ResourceTables.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pf {

// Makes the widget of a control (a subclass for an edit or a list, say), a child of
// `parent`; null for the default widget of the control's kind. The builder then applies
// the table's name, geometry, text, hidden and read-only flags to what it returns.
using ControlFactory = std::function<QWidget*(const res::DialogControl& control, QWidget* parent)>;

// The property set on a host by BuildDialogControls.
inline constexpr const char* kDialogHostProperty = "pfDialogHost";

// Builds the table's controls into `host` (the caption and the host's size are the
// caller's). `clicked` hears clicks of buttons, check boxes and radio buttons by control
// id, those a factory made included. Returns the widgets in table order.
std::vector<QWidget*> BuildDialogControls(QWidget& host, const res::DialogTable& table, DialogBaseUnits units,
                                          const ControlFactory& factory, std::function<void(int id)> clicked);

// The nearest dialog host that holds `widget` (itself included), or null.
QWidget* DialogHostOf(const QWidget* widget);

// Access to the controls of a host by id, the same for dialogs and pages.
class DialogItems {
public:
    explicit DialogItems(const QWidget* host) : m_host(host) {}

    // The control with the id, or null (also when there is no host).
    QWidget* Item(int id) const;
    // Texts (UTF-8) of edits, labels, buttons, group boxes and combo boxes.
    std::string GetItemText(int id) const;
    void SetItemText(int id, const std::string& text) const;
    // Checks of check boxes and radio buttons.
    bool IsChecked(int id) const;
    void CheckItem(int id, bool checked) const;
    // Adds a string to a list or combo box, in its sorted place when the control is sorted;
    // returns its index, -1 when the id names neither.
    int AddString(int id, const std::string& text) const;

private:
    const QWidget* m_host;
};

} // namespace pf
