// The frame palettes and night colours. On a true-colour display a palette is only a
// colour table: nothing is realised, and nothing here can run out of resources. Night
// colours change this program's own window colours (the application palette and the MDI
// background), never the desktop's; window borders and captions are the window
// manager's and keep its colours.
#include "app/MainFrame.h"

#include "app/AppChartView.h"
#include "charts/core/ChartBase.h"
#include "model/core/DrawHelpers.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/View.h"

#include <QApplication>
#include <QColor>
#include <QMdiArea>

const std::array<pf::PaletteEntry, 39> kFrameColorTable{{
    {209, 221, 239, 0}, {244, 232, 193, 0}, {170, 216, 229, 0}, {219, 181, 242, 0}, {114, 114, 114, 0},
    {188, 188, 188, 0}, {150, 175, 155, 0}, {94, 153, 193, 0},  {219, 73, 150, 0},  {239, 216, 163, 0},
    {214, 219, 201, 0}, {59, 143, 47, 0},   {183, 119, 103, 0}, {0, 159, 47, 0},    {0, 0, 227, 0},
    {227, 0, 203, 0},   {255, 227, 187, 0}, {223, 223, 233, 0}, {183, 183, 183, 0}, {83, 187, 255, 0},
    {255, 255, 0, 0},   {191, 219, 255, 0}, {255, 0, 0, 0},     {255, 207, 255, 0}, {223, 159, 119, 0},
    {56, 96, 47, 0},    {182, 119, 102, 0}, {0, 159, 44, 0},    {0, 0, 225, 0},     {225, 0, 201, 0},
    {255, 227, 187, 0}, {222, 222, 222, 0}, {182, 182, 182, 0}, {82, 187, 255, 0},  {255, 255, 0, 0},
    {189, 218, 255, 0}, {255, 0, 0, 0},     {255, 204, 255, 0}, {222, 147, 119, 0},
}};

// Button face, button highlight, button text, menu and menu text, window and window text.
// Scroll bars are drawn in the button colours.
const std::array<NightColorRole, 7> kNightColorRoles{{
    {QPalette::Button, 64, 64, 64},
    {QPalette::Light, 112, 112, 112},
    {QPalette::ButtonText, 0, 0, 0},
    {QPalette::Window, 64, 64, 64},
    {QPalette::WindowText, 0, 0, 0},
    {QPalette::Base, 64, 64, 64},
    {QPalette::Text, 0, 0, 0},
}};

void CMainFrame::CreatePalettes()
{
    m_dayPalette = pf::Palette(std::vector<pf::PaletteEntry>(kFrameColorTable.begin(), kFrameColorTable.end()));
    m_nightPalette = CreateNightPalette(m_dayPalette);
    m_hPalette = g_bNightColors == 1 ? &m_nightPalette : &m_dayPalette;
}

void CMainFrame::SetNightWindowColors(bool night)
{
    if (night) {
        if (m_savedAppPalette)
            return;
        m_savedAppPalette = QApplication::palette();
        m_savedWorkspace = MdiArea()->background();
        QPalette palette = *m_savedAppPalette;
        for (const NightColorRole& r : kNightColorRoles)
            palette.setColor(r.role, QColor(r.red, r.green, r.blue));
        QApplication::setPalette(palette);
        MdiArea()->setBackground(QColor(kNightWorkspaceGrey, kNightWorkspaceGrey, kNightWorkspaceGrey));
        return;
    }
    if (!m_savedAppPalette)
        return;
    QApplication::setPalette(*m_savedAppPalette);
    MdiArea()->setBackground(m_savedWorkspace);
    m_savedAppPalette.reset();
}

void CMainFrame::OnToggleNightColors()
{
    const bool night = !NightColorsOn();
    SetNightWindowColors(night);
    g_bNightColors = night ? 1 : 0;
    m_hPalette = night ? &m_nightPalette : &m_dayPalette;
    {
        pf::WaitCursor wait;
        for (pf::ChildFrame* child : Children()) {
            pf::Document* document = child->GetDocument();
            pf::View* view = document ? document->FirstView() : nullptr;
            if (auto* chartView = dynamic_cast<IAppChartView*>(view))
                chartView->ApplyNightColors(night);
        }
    }
    // The indicator repaints in the new colours.
    SetFixState(m_fixState);
}

void CMainFrame::OnUpdateNightColors(pf::CommandUI& ui)
{
    ui.Enable(true);
    ui.SetCheck(NightColorsOn());
}
