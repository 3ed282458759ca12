/*
 * Parses dialog tables written as text and builds pages from them with the program's own edits.
 * EditPage looks up its table by id and hands EditFactory to the page, which calls it for the
 * controls. A dialog can take the same table and factory directly. The parsed tables are shared by
 * the whole test program and are not changed after parsing.
 */
#pragma once
// Test tables and a page whose edits are CCorvexEdit and CMultiLineEdit, for the tests of
// the edit controls and data exchange.
#include "platform/widgets/DialogBuilder.h"
#include "platform/widgets/PropertySheet.h"
#include "platform/widgets/ResourceTables.h"
#include "sheets/controls/CorvexEdit.h"
#include "sheets/controls/MultiLineEdit.h"

#include <cstdint>

namespace helmora::test {

inline const pf::res::DialogTable& ControlsTable(std::uint32_t id)
{
    // Parsed at the first call and kept until the program ends, so the references handed out stay
    // valid.
    static const pf::res::ParseResult parsed = [] {
        pf::res::ParseResult r;
        pf::res::ParseDialogs(R"(
dialog 9101 "Three" 200 90
  edit 500 "alpha" 7 7 80 12
  edit 501 "beta" 7 24 80 12
  label -1 "Not a stop" 7 40 40 8
  edit 502 "gamma" 7 54 80 12
  edit 503 "hidden" 7 70 80 12 hidden
end
dialog 9102 "Single" 200 60
  label -1 "Name:" 7 7 40 8
  edit 510 "only" 50 7 80 12
end
dialog 9103 "Description" 200 80
  edit 520 "" 7 7 180 60 multiline vscroll
end
dialog 9104 "Edit" 180 60
  edit 530 "text" 7 7 80 12
  button 1 "OK" 120 7 50 14 default
  button 2 "Cancel" 120 24 50 14
end
dialog 9201 "Timer" 170 90
  edit 600 "" 7 7 40 12
  edit 601 "" 7 24 40 12
  edit 606 "" 7 41 60 12
  check 602 "&Show" 7 58 40 10
  radio 603 "&A" 60 58 20 10 groupstart
  radio 604 "&B" 80 58 20 10
  radio 605 "&C" 100 58 20 10
  button 1 "OK" 110 7 50 14 default
  button 2 "Cancel" 110 24 50 14
end
)",
                              "test", r);
        return r;
    }();
    for (const pf::res::DialogTable& t : parsed.dialogs) {
        if (t.id == id)
            return t;
    }
    // An unknown id gives an empty table instead of an error, so a mistyped id shows up as missing
    // controls.
    static const pf::res::DialogTable none;
    return none;
}

// Edits become the program's edit controls.
inline QWidget* EditFactory(const pf::res::DialogControl& c, QWidget* parent)
{
    // Null leaves labels, buttons, checks and radios to the builder's own widgets.
    if (c.kind != pf::res::DialogControl::Kind::Edit)
        return nullptr;
    if (c.multiline)
        return new CMultiLineEdit(parent);
    return new CCorvexEdit(parent);
}

class EditPage : public pf::PropertyPage {
public:
    explicit EditPage(std::uint32_t id) : pf::PropertyPage(ControlsTable(id), EditFactory) {}
    CCorvexEdit* Edit(int id) const { return ItemAs<CCorvexEdit>(id); }
};

} // namespace helmora::test
