#pragma once
// The PlanBook's view: it holds the PlanBook sheet, passes update hints to the four pages
// and serves the PlanBook's commands. Its activation sets g_pActiveView and the pages'
// follow-selection flags. GUI thread only.
#include "model/core/UpdateHints.h"
#include "planbook/PSPlanBook.h"
#include "platform/widgets/View.h"

#include <cstdint>
#include <memory>

class CPlanBookView : public pf::View, public IUpdateHintReceiver {
    Q_OBJECT
public:
    // Commands of the view (the others it serves have the main frame's ids).
    static constexpr std::uint32_t kIdProperties = 32834;
    static constexpr std::uint32_t kIdLocate = 32877;
    static constexpr std::uint32_t kIdCloseAll = 32888;

    CPlanBookView();
    ~CPlanBookView() override;

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, pf::View* activated, pf::View* deactivated) override;
    // Passes the hint to the pages in the order Routes, Marks, Tracks, Boundaries once
    // the sheet exists.
    void OnUpdate(int hint, void* object);
    void OnDraw(QPainter& painter) override;

    void OnUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object) override;
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;

    // Printing: the shown page prints. The preparation refuses, with a warning, a printer
    // that cannot draw bit blocks, no printer at all and a printable area without room for
    // a row; a cancelled dialog shows nothing.
    bool OnPreparePrinting(pf::PrintInfo& info) override;
    void OnBeginPrinting(QPainter& painter, pf::PrintInfo& info) override;
    void OnPrint(QPainter& painter, pf::PrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, pf::PrintInfo& info) override;
    // The hints dropped while the preview ran are made good by one refresh of everything.
    void OnEndPrintPreview(pf::PrintInfo& info) override;
    void OnFilePrint();
    void OnFilePrintPreview();
    // A job whose printer or file could not be opened: the box that names it and why, and
    // the focus back here.
    void OnPrintFailed(bool preview);
    // The first page in the order Routes, Marks, Tracks, Boundaries that is shown, or null.
    CPlanBookPage* ShownPage() const;

    // The commands.
    void OnEditProperties();
    void OnEditBoatProperties();
    void OnToolsLocate();
    void OnFileCloseAll();
    void OnNewLogEntry();
    void OnViewShipsLog();
    void OnHelpTopics();

    bool m_bBoatPropertiesPending = false;
    std::unique_ptr<CPSPlanBook> m_pSheet;  // null until the initial update

private:
    void SetFollowSelection(bool follow);
};
