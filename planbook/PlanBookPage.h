#pragma once
// The base of the PlanBook's four pages: what every page offers the window. The view
// passes update hints to OnNavUpdate and the print job to the printing operations; a
// page reacts to hints and prints only while it is the sheet's shown page (m_bShown), and
// feeds the floating property sheet only while m_bFollowSelection is set (the view keeps
// it in step with its activation). GUI thread only.
#include "planbook/plan/PrintRenderer.h"
#include "platform/widgets/PropertySheet.h"

#include <cstdint>
#include <optional>

#include <QPointer>

class CNavObject;
class QKeyEvent;

namespace pf {
class Dc;
struct PrintInfo;
} // namespace pf

class CPlanBookPage : public pf::PropertyPage {
    Q_OBJECT
public:
    explicit CPlanBookPage(std::uint32_t resourceId, pf::ControlFactory factory = {});
    explicit CPlanBookPage(const pf::res::DialogTable& table, pf::ControlFactory factory = {});
    ~CPlanBookPage() override;

    // An update hint as the view received it. Hint 0 (the initial update) is ignored.
    virtual void OnNavUpdate(int hint, void* object);
    // The print job's steps for the shown page: the fonts, the layout and the page count
    // (what prints is taken from the list as it stands when printing begins); one page;
    // the fonts released.
    virtual void BeginPrinting(pf::Dc& dc, pf::PrintInfo& info);
    virtual void PrintPage(pf::Dc& dc, pf::PrintInfo& info);
    virtual void EndPrinting(pf::Dc& dc, pf::PrintInfo& info);
    // What the page prints: its kind, title, grid values and rows with their objects'
    // positions and full names; none for a page that does not print.
    virtual std::optional<PrintContent> MakePrintContent() const;
    // Print and Print Preview are enabled while this page is shown.
    virtual bool PrintEnabled() const;
    const CPlanBookPrintState& PrintState() const { return m_print; }

    // Shows the object (or nothing) in the floating property sheet, without a chart, when
    // this page follows the selection; `forced` shows the sheet also while it is hidden.
    void ShowSelection(CNavObject* object, bool forced);

    // Gives the widget the keyboard focus: at once while the PlanBook is the current
    // window, else when it next becomes current (focus moving into a window that is not
    // current would bring it to the front).
    void TakeFocus(QWidget* widget);
    // The view, when the PlanBook has become the current window: the focus a page kept.
    void GivePendingFocus();
    // The PlanBook's frame is the current child window of its MDI area.
    bool IsPlanBookCurrent() const;

    bool m_bShown = false;            // the sheet's visible page
    bool m_bFollowSelection = false;  // row selections feed the property sheet

protected:
    // The page becomes (true) or stops being (false) the sheet's visible page; pages that
    // extend it call this first.
    void OnShowWindow(bool shown) override;
    // Control mnemonics of the page win over the menu bar's while the focus is in it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FocusInPage() const;
    // Alt+letter on the page's controls: true when a control of the page has the letter.
    bool HasMnemonic(QChar letter) const;
    void RunMnemonic(QChar letter);

    QPointer<QWidget> m_pendingFocus;
    CPlanBookPrintState m_print;
    std::optional<PrintContent> m_printing;  // the content of the job that runs
};
