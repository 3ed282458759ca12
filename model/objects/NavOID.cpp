#include "model/objects/NavOID.h"

#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Text.h"

PF_IMPLEMENT_DYNCREATE(CNavOID, pf::Object)

namespace {

// The counter when no settings object exists (objects made by tests of single classes).
std::uint32_t g_fallbackCounter = 0;

} // namespace

CNavOID::~CNavOID()
{
    CNavObject* object = m_pObject;
    m_pObject = nullptr;
    if (object && object->m_selfRef.m_id != 0) {
        object->m_selfRef.Clear();
        delete object;
    }
}

void CNavOID::AssignNewId()
{
    std::uint32_t n = g_pSettings ? std::uint32_t(pf::AtoI(g_pSettings->Value(AppSetting::OIDSequenceNumber)))
                                  : g_fallbackCounter;
    const std::int64_t t = NavNowSeconds();
    std::uint32_t id = 0;
    // With a fixed time only so many identities exist (the counter's upper byte overlaps
    // the time); after a whole turn of the counter the identities after the last one drawn
    // are searched instead, so that the loop always ends.
    for (int draws = 0;; ++draws) {
        n = n + 1 > 65535 ? 0 : n + 1;
        id = MakeId(n, t);
        if (draws > 65536) {
            while (id == 0 || (g_pNavObjects && g_pNavObjects->IsIdInUse(id)))
                ++id;
            break;
        }
        if (id != 0 && !(g_pNavObjects && g_pNavObjects->IsIdInUse(id)))
            break;
    }
    m_id = id;
    if (g_pSettings) {
        g_pSettings->SetValue(AppSetting::OIDSequenceNumber, pf::Format("%u", n));
        g_pSettings->Save();
    } else {
        g_fallbackCounter = n;
    }
}
