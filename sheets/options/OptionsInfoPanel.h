#pragma once
// The Console page: which panes the console shows, whether it shows at all, the docked
// panes' border, one font for every title, label or value (at once, not undone by Cancel)
// and Default Configuration, which replaces the console with a new one in its default
// layout. The page keeps no pointer to the console or a pane: it asks the sheet each time.
#include "sheets/controls/CheckedListBox.h"
#include "platform/widgets/PropertySheet.h"

#include <cstdint>

class CPPOptionsInfoPanel : public pf::PropertyPage, public ICheckedListOwner {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 177;
    static constexpr int kIdList = 1430;
    static constexpr int kIdTitleFont = 1967, kIdLabelFont = 1968, kIdValueFont = 1969;
    static constexpr int kIdRaised = 1970, kIdSunken = 1972, kIdFlat = 1971, kIdNoBorder = 1973;
    static constexpr int kIdShowConsole = 1977, kIdDefaultConfiguration = 1979;

    CPPOptionsInfoPanel();
    ~CPPOptionsInfoPanel() override;

    CCheckedListBox* List() const { return ItemAs<CCheckedListBox>(kIdList); }

    // The panes' titles in the console's order, checked by their visible flags (refreshed
    // first from what shows while the console is shown).
    void FillPaneList();
    void OnCheckChanged();
    void OnListCheckChanged() override { OnCheckChanged(); }
    void OnDefaultConfiguration();

    // The border style of the first checked radio, -1 when none is.
    int CheckedBorderStyle() const;

    bool showConsole = true;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void EditFont(int id);
};
