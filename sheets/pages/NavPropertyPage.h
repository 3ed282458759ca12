#pragma once
// The base of the floating sheet's pages: the object (or chart) the sheet points the page
// at. The object is held by identity and pointer, so a page never takes a new object
// that happens to sit at a freed address for its own; the chart is a plain pointer that
// the sheet clears when the chart's view goes. A page built from a dialog that is not in
// the resource tables yet shows an empty page under its tab caption. GUI thread.
#include "model/objects/NavObjRef.h"
#include "platform/widgets/PropertySheet.h"

#include <cstdint>

class CChartBase;
class CCorvexEdit;
class CNavObject;

class CNavPropertyPage : public pf::PropertyPage {
public:
    // Every page of the sheet is 230 x 65 dialog units.
    static constexpr int kPageWidthDu = 230;
    static constexpr int kPageHeightDu = 65;

    // The page's single-line edits are CCorvexEdit controls, its multi-line edits
    // CMultiLineEdit; `factory` may make other controls first.
    CNavPropertyPage(std::uint32_t resourceId, const char* caption, pf::ControlFactory factory = {});

    void SetObject(CNavObject* object);
    // The object while it is still the one given, otherwise null (and forgotten).
    CNavObject* LiveObject();
    const CNavObjRef& ObjectRef() const { return m_object; }
    // The object a write-back of the edit goes to: the one the edit was typed for while it
    // lives (null once it is gone), else the page's live object.
    CNavObject* EditTarget(const CCorvexEdit& edit);

    // The chart pages refresh when the sheet points them at another chart.
    virtual void SetChart(CChartBase* chart) { m_chart = chart; }
    CChartBase* Chart() const { return m_chart; }

private:
    CNavObjRef m_object;
    CChartBase* m_chart = nullptr;  // not owned
};
