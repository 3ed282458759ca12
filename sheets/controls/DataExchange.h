#pragma once
// Dialogs whose fields are bound to variables: DoDataExchange runs once to load the
// fields before the dialog shows and once to save them on OK; OK ends the dialog only
// when every field is valid. A whole number is the whole text of its field (blanks
// around it allowed); anything else, a value past int, "nan" or "inf" is refused with
// "Please enter an integer.", a value outside its range with "Please enter an integer
// between LO and HI.", and the focus goes back into the field with its text selected.
// GUI thread.
#include "platform/widgets/Dialog.h"

#include <string>

class DataExchange {
public:
    // `save`: from the fields into the variables.
    DataExchange(pf::Dialog& dialog, bool save) : m_dialog(dialog), m_save(save) {}

    bool Saving() const { return m_save; }
    // A field was refused (its box was shown); the fields after it were not read.
    bool Failed() const { return m_failed; }
    // The id of the refused field, 0 for none.
    int FailedId() const { return m_failedId; }

    void Int(int id, int& value);
    void IntRange(int id, int& value, int lo, int hi);
    void Text(int id, std::string& value);
    void Check(int id, bool& value);
    // Radio buttons of one group, the first `firstId`: the index of the checked one, -1
    // for none.
    void Radio(int firstId, int& index);

private:
    bool ReadInt(int id, int& value);
    void Fail(int id);

    pf::Dialog& m_dialog;
    bool m_save;
    bool m_failed = false;
    int m_failedId = 0;
};

class CDataDialog : public pf::Dialog {
    Q_OBJECT
public:
    explicit CDataDialog(std::uint32_t resourceId, QWidget* parent = nullptr, const pf::ControlFactory& factory = {});
    CDataDialog(const pf::res::DialogTable& table, QWidget* parent, const pf::ControlFactory& factory = {});

    // Loads (save false) or saves the fields; false when a field was refused.
    bool UpdateData(bool save);

protected:
    virtual void DoDataExchange(DataExchange& dx);
    // Loads the fields; a derived dialog calls it first.
    bool OnInitDialog() override;
    // Saves the fields and ends the dialog with OK when all are valid.
    void OnOK() override;
};
