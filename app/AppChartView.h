#pragma once
// What the main frame needs of a chart view (CCorvexView implements it).
class CChartBase;

class IAppChartView {
public:
    virtual ~IAppChartView() = default;

    // The chart the view shows, or null.
    virtual CChartBase* Chart() const = 0;
    // Day or night colours for this view: its chart's night or day palette, the image
    // rebuilt for the client rectangle, the view repainted, its QuickView window told.
    virtual void ApplyNightColors(bool night) = 0;
};
