/*
 * Turns the three-letter units setting into checked radios and back: a letter's position picks the
 * group, the letter itself the radio within it. The setting is only read here; each command
 * compares the letters the radios give with the stored ones and reports whether they differ.
 */
#include "sheets/options/OptionsUnits.h"

#include "model/core/AppSettings.h"
#include "sheets/options/OptionsSheet.h"

namespace {

constexpr char kLetters[3] = {'M', 'N', 'U'};
constexpr const int* kGroups[3] = {CPPOptionsUnits::kSpeed, CPPOptionsUnits::kDistance, CPPOptionsUnits::kDepth};

std::string StoredUnits()
{
    return g_pSettings ? g_pSettings->Value(AppSetting::StandardUnits) : std::string();
}

} // namespace

CPPOptionsUnits::CPPOptionsUnits() : pf::PropertyPage(kResourceId) {}

bool CPPOptionsUnits::OnInitDialog()
{
    const std::string code = StoredUnits();
    for (int group = 0; group < 3; ++group) {
        // A setting shorter than the group's position gives '\0', which matches no radio.
        const char letter = code.size() > std::size_t(group) ? code[std::size_t(group)] : '\0';
        for (int i = 0; i < 3; ++i)
            if (letter == kLetters[i])
                CheckItem(kGroups[group][i], true);
    }
    return true;
}

std::string CPPOptionsUnits::Letters(const std::string& current) const
{
    std::string letters = current.substr(0, 3);
    letters.resize(3, 'N');  // a letter missing from the setting reads as nautical
    // Stored "MNU" with the third speed radio now checked gives "UNU".
    for (int group = 0; group < 3; ++group)
        for (int i = 0; i < 3; ++i)
            if (IsChecked(kGroups[group][i]))
                letters[std::size_t(group)] = kLetters[i];
    return letters;
}

void CPPOptionsUnits::OnCommand(int /*id*/)
{
    const std::string current = StoredUnits();
    OptionsPageChanged(*this, Letters(current) != current.substr(0, 3));
}
