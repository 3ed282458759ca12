#include "tests/platform/ArchiveStandIns.h"

PF_IMPLEMENT_SERIAL(CInstalledChartEmpty, pf::Object, 2)
PF_IMPLEMENT_SERIAL(CInstalledChartNOAARaster, pf::Object, 2)
PF_IMPLEMENT_SERIAL(StandInTiny, pf::Object, 2)
PF_IMPLEMENT_SERIAL(StandInTinyB, StandInTiny, 2)
PF_IMPLEMENT_SERIAL(StandInNode, pf::Object, 2)
PF_IMPLEMENT_DYNCREATE(StandInNavObject, pf::Object)
PF_IMPLEMENT_DYNAMIC(StandInAbstract, pf::Object)
PF_IMPLEMENT_SERIAL(StandInConcrete, StandInAbstract, 2)

void CInstalledChartEmpty::Serialize(pf::Archive& ar)
{
    for (double& c : corners)
        ar.Transfer(c);
    ar.Transfer(name);
}

void CInstalledChartNOAARaster::Serialize(pf::Archive& ar)
{
    ar.Transfer(path);
    ar.Transfer(scale);
    ar.Transfer(runMask);
    ar.Transfer(pixelX);
    ar.Transfer(pixelY);
}

void StandInNode::Serialize(pf::Archive& ar)
{
    ar.Transfer(value);
    if (ar.IsStoring()) {
        ar.WriteObject(child.get());
        ar.WriteObject(peer);
    } else {
        child = ar.ReadObject<StandInNode>();
        peer = ar.ReadObjectReference(pf::Object::ClassObject());
    }
}
