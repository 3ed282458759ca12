#pragma once
// The PlanBook's property sheet, embedded in its view: the Routes (page 0), Marks, Tracks
// and Boundaries pages, which it owns. GUI thread only.
#include "planbook/PlanBookPage.h"
#include "platform/widgets/PropertySheet.h"

#include <functional>
#include <memory>
#include <string>

class CPSPlanBook : public pf::PropertySheet {
    Q_OBJECT
public:
    // The page of one of the four places (0 Routes, 1 Marks, 2 Tracks, 3 Boundaries).
    using PageFactory = std::function<std::unique_ptr<CPlanBookPage>(int place)>;

    // The four real pages.
    static std::unique_ptr<CPlanBookPage> MakeStandardPage(int place);
    // The factory of every sheet made after it (tests put recording pages in the real
    // ones' place); an empty one restores the real pages.
    static void SetPageFactory(PageFactory factory);

    // Creates the four pages in order, each added right after it is made. A page that
    // cannot be allocated is a fatal error (not enough memory).
    CPSPlanBook(const std::string& caption, QWidget* parent, int selectedPage);
    ~CPSPlanBook() override;

    // The pages in the order Routes, Marks, Tracks, Boundaries (those that exist).
    std::vector<CPlanBookPage*> Pages() const;

    std::unique_ptr<CPlanBookPage> m_pRoutesPage;
    std::unique_ptr<CPlanBookPage> m_pMarksPage;
    std::unique_ptr<CPlanBookPage> m_pTracksPage;
    std::unique_ptr<CPlanBookPage> m_pBoundariesPage;
};
