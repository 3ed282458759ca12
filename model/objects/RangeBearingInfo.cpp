/*
 * Supplies the runtime class support that lets leg records be created dynamically.
 */
#include "model/objects/RangeBearingInfo.h"

PF_IMPLEMENT_DYNCREATE(CRangeBearingInfo, pf::Object)
