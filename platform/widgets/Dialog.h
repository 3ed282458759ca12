#pragma once
// A dialog built from a dialog resource of res/dialogs.txt: caption, size and controls in
// dialog units converted with the dialog's font (the application font stands in for the
// resource's 8-point "MS Sans Serif"). The dialog's objectName is its resource id and
// every control's its control id, in decimal, so that tests find them. Enter presses the
// default button (IDOK unless the table marks another), Escape answers IDCANCEL, a Help
// button (or F1) opens help at the dialog's context (0x20000 + its id unless set).
//
// Derived dialogs override OnInitDialog, OnOK, OnCancel and OnCommand (a click of any
// other button), as the dialogs of the program read.
#include "platform/widgets/DialogBuilder.h"
#include "platform/widgets/DialogUnits.h"

#include <cstdint>
#include <string>

#include <QDialog>

namespace pf {

class Dialog : public QDialog {
    Q_OBJECT
public:
    // `factory` may make the widgets of some controls (see DialogBuilder.h).
    explicit Dialog(std::uint32_t resourceId, QWidget* parent = nullptr, const ControlFactory& factory = {});
    // From a table of its own (dialogs made in code, tests); its id is the resource id.
    Dialog(const res::DialogTable& table, QWidget* parent, const ControlFactory& factory = {});
    ~Dialog() override;

    std::uint32_t ResourceId() const { return m_resourceId; }
    // False when the resource does not exist (the dialog is then empty).
    bool IsValid() const { return m_valid; }
    DialogBaseUnits BaseUnits() const { return m_units; }
    // The table it was built from (empty when the resource does not exist).
    const res::DialogTable& Table() const { return m_table; }

    // The control with the id, or null.
    QWidget* Item(int id) const { return Items().Item(id); }
    template <class T>
    T* ItemAs(int id) const
    {
        return qobject_cast<T*>(Item(id));
    }

    // Texts (UTF-8) of edits, labels, buttons and combo boxes; checks of check boxes and
    // radio buttons.
    std::string GetItemText(int id) const { return Items().GetItemText(id); }
    void SetItemText(int id, const std::string& text) { Items().SetItemText(id, text); }
    bool IsChecked(int id) const { return Items().IsChecked(id); }
    void CheckItem(int id, bool checked) { Items().CheckItem(id, checked); }
    // Adds a string to a list or combo box, in its sorted place when the control is sorted;
    // returns its index, -1 when the id names neither.
    int AddString(int id, const std::string& text) { return Items().AddString(id, text); }
    DialogItems Items() const { return DialogItems(this); }

    // Runs it modally: OnInitDialog, then its loop until EndDialog; returns the end code.
    int DoModal();
    void EndDialog(int code);

    std::uint32_t HelpContext() const { return m_helpContext; }
    void SetHelpContext(std::uint32_t context) { m_helpContext = context; }

protected:
    // Before the dialog shows; true leaves the focus to the first control.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnHelp();
    // A button other than OK, Cancel and Help was clicked.
    virtual void OnCommand(int id);

    void reject() override;  // Escape and the close button
    void accept() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build(const res::DialogTable& table, const ControlFactory& factory);
    void Clicked(int id);

    std::uint32_t m_resourceId;
    std::uint32_t m_helpContext;
    bool m_valid = false;
    DialogBaseUnits m_units;
    res::DialogTable m_table;
};

} // namespace pf
