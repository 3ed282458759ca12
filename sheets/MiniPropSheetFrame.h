#pragma once
// The floating property frame: a tool window of the main window holding the sheet of
// whatever is selected (a navigation object, the boat or a chart view's chart). It never
// takes the activation from the main window, its close box only hides it, and it hears
// every update hint first. Deletions and the closing of a chart view reach it also while
// it is hidden, so it never keeps a selection that is gone; the refreshes of the pages
// wait until it is shown. GUI thread.
#include "app/ShellLinks.h"
#include "platform/widgets/ContextHelp.h"
#include "sheets/ModelessNavPropSheet.h"

#include <cstdint>
#include <memory>

#include <QWidget>

class CChartBase;
class CNavObject;

class CMiniPropSheetFrame : public QWidget, public IPropertySheetFrame, public pf::HelpHitTarget {
    Q_OBJECT
public:
    // Hidden, at `rect` (screen coordinates; empty: the window's own place) until the
    // sheet gives it its size.
    CMiniPropSheetFrame(QWidget* owner, const pf::Rect& rect);
    ~CMiniPropSheetFrame() override;

    // IPropertySheetFrame
    void ShowProperties(CNavObject* object, CChartBase* chart, bool force) override;
    void SetShown(bool shown) override;
    bool IsShown() const override { return m_shown; }
    QWidget* Window() const override { return const_cast<CMiniPropSheetFrame*>(this); }
    void SetActivePageByIndex(int index) override;
    void RefreshDeadReckoningPage() override;
    void FocusFirstPage() override;
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object) override { OnObjectChanged(hint, object); }

    // Refreshes the pages a hint concerns; `object` is checked against the object
    // manager before it is read.
    void OnObjectChanged(int hint, void* object);

    // Help (F1, commands 57670 and 57671) at the selection's class and active page.
    void OnHelp();
    // The frame's commands while it is the active window; false for any other id.
    bool OnCommand(std::uint32_t id);
    // Shift+F1 over the frame: the context of the selection's class.
    std::uint32_t OnHelpHitTest(const QPoint& local) override;

    CModelessNavPropSheet* Sheet() const { return m_sheet.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Pulls a frame dragged to the last two rows or columns of its screen's available
    // area back onto it.
    void KeepOnScreen();
    bool CreateSheet();
    // After a rebuild: page 0, and painting on again.
    void FinishRebuild();

    bool m_shown = false;
    std::unique_ptr<CModelessNavPropSheet> m_sheet;
};

// The link the program installs (ShellLinks::makePropertySheetFrame).
std::unique_ptr<IPropertySheetFrame> MakeMiniPropSheetFrame(QWidget* owner, const pf::Rect& rect);
// Adds that link to the links in use, keeping the others.
void InstallMiniPropSheetFrameLink();
