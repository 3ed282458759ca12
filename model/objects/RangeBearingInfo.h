#pragma once
// One leg of a collection: the mark at its end, its great-circle distance and initial
// bearing from the previous mark. Leg 0 has no start: -1.0 for both.
#include "model/objects/NavObjRef.h"
#include "platform/core/RuntimeClass.h"

class CRangeBearingInfo : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(CRangeBearingInfo)
public:
    CRangeBearingInfo() = default;
    CRangeBearingInfo(const CRangeBearingInfo&) = default;
    CRangeBearingInfo& operator=(const CRangeBearingInfo&) = default;

    CNavObjRef m_mark;        // the mark at the end of the leg
    double m_distance = -1.0; // km; -1.0 = not computed
    double m_bearing = -1.0;  // degrees true, (0, 360]; -1.0 = not computed
};
