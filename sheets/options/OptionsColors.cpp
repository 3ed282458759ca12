/*
 * Edits five colours as page members and leaves the object manager's own values untouched. One
 * table ties each button to its swatch, the page's colour and the manager's colour, and the
 * constructor, the painting, the click and the comparison all run over it, so a new colour needs a
 * member and a row. A click goes from OnCommand to OnChangeColor, which asks for the colour,
 * compares all rows with the manager and repaints.
 */
#include "sheets/options/OptionsColors.h"

#include "model/objects/NavObjectManager.h"
#include "platform/widgets/CommonDialogs.h"
#include "sheets/options/OptionsSheet.h"

#include <QFrame>
#include <QPalette>

namespace {

// Button, swatch and the page's colour of each row.
struct ColorRow {
    int button;
    int swatch;
    // Pointers to members, applied to the page and to the manager, let one loop copy or compare
    // every colour.
    pf::COLORREF CPPOptionsColors::*color;
    pf::COLORREF CNavObjectManager::*managerColor;
};
constexpr ColorRow kRows[] = {
    {1817, 1818, &CPPOptionsColors::m_inactiveRouteColor, &CNavObjectManager::m_routeColor},
    {1825, 1826, &CPPOptionsColors::m_activeRouteColor, &CNavObjectManager::m_activeRouteColor},
    {1819, 1820, &CPPOptionsColors::m_trackColor, &CNavObjectManager::m_trackColor},
    {1821, 1822, &CPPOptionsColors::m_boundaryColor, &CNavObjectManager::m_boundaryColor},
    {1823, 1824, &CPPOptionsColors::m_rangeBearingColor, &CNavObjectManager::m_rangeBearingColor},
};

QColor QColorOf(pf::COLORREF c)
{
    // A COLORREF holds red in its lowest byte: 0x00FF8000 becomes red 0, green 128, blue 255.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

CPPOptionsColors::CPPOptionsColors() : pf::PropertyPage(kResourceId)
{
    // Without an object manager the colours keep their initial 0, which is black.
    if (g_pNavObjects)
        for (const ColorRow& row : kRows)
            this->*row.color = g_pNavObjects->*row.managerColor;
}

bool CPPOptionsColors::OnInitDialog()
{
    PaintSwatches();
    return true;
}

void CPPOptionsColors::PaintSwatches()
{
    // Each swatch a framed rectangle of its colour.
    for (const ColorRow& row : kRows) {
        auto* swatch = ItemAs<QFrame>(row.swatch);
        if (!swatch)
            continue;
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, QColorOf(this->*row.color));
        // WindowText is set apart from the fill so that the frame stays black whatever the colour.
        palette.setColor(QPalette::WindowText, Qt::black);
        swatch->setPalette(palette);
        swatch->setAutoFillBackground(true);
        swatch->update();
    }
}

void CPPOptionsColors::OnCommand(int id)
{
    for (const ColorRow& row : kRows)
        if (row.button == id)
            OnChangeColor(id);
}

void CPPOptionsColors::OnChangeColor(int buttonId)
{
    for (const ColorRow& row : kRows) {
        if (row.button != buttonId)
            continue;
        // A cancelled dialog returns no colour and the row keeps the one it had.
        if (const auto chosen = pf::ChooseColor(Window(), this->*row.color, g_customColors))
            this->*row.color = *chosen;
    }
    // Every row is compared, not just the changed one, so choosing the default again clears the
    // mark only when no other colour differs.
    bool modified = false;
    if (g_pNavObjects)
        for (const ColorRow& row : kRows)
            modified = modified || this->*row.color != g_pNavObjects->*row.managerColor;
    OptionsPageChanged(*this, modified);
    PaintSwatches();
}
