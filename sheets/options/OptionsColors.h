#pragma once
// The Colors page: the default colours of active and inactive routes, tracks, boundaries
// and range/bearing lines, each shown in a swatch and chosen in the colour dialog.
#include "platform/core/Types.h"
#include "platform/widgets/PropertySheet.h"

#include <cstdint>

class CPPOptionsColors : public pf::PropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 256;

    // Copies the object manager's defaults.
    CPPOptionsColors();

    pf::COLORREF m_activeRouteColor = 0;
    pf::COLORREF m_inactiveRouteColor = 0;
    pf::COLORREF m_trackColor = 0;
    pf::COLORREF m_boundaryColor = 0;
    pf::COLORREF m_rangeBearingColor = 0;

    // The button's row: its colour, in the colour dialog; modified exactly when a colour
    // differs from the manager's default.
    void OnChangeColor(int buttonId);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void PaintSwatches();
};
