#pragma once
// The identity record of a navigation object. The object manager keeps one record per
// object, in creation order, and the record owns its object: nothing else holds an
// owning pointer to a navigation object. CNavObjRef (NavObjRef.h) is the non-owning form.
//
// An identity is id = n | ((t & 0xFFFF) << 8): n the new value of the settings counter
// OIDSequenceNumber (0 to 65535), t the calendar time in seconds; the counter's upper
// byte and the time's lower byte overlap in bits 8 to 15. An identity is never 0.
#include <cstdint>

#include "platform/core/RuntimeClass.h"

class CNavObject;

class CNavOID : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(CNavOID)
public:
    CNavOID() = default;
    // Deletes the object when the record points to one that still has its identity (the
    // object's own reference is cleared first, so that its destructor finds nothing to
    // unregister); an object whose identity is already 0 is left alone.
    ~CNavOID() override;
    CNavOID(const CNavOID&) = delete;
    CNavOID& operator=(const CNavOID&) = delete;

    // A new identity, unused by every record of the object manager: the counter advances
    // (65535 wraps to 0) and is saved back to the settings as "%u"; drawn again while the
    // identity is 0 or in use. GUI thread (it saves the settings).
    void AssignNewId();

    // The identity of counter value n at calendar time t.
    static constexpr std::uint32_t MakeId(std::uint32_t n, std::int64_t t)
    {
        return n | ((std::uint32_t(std::uint64_t(t)) & 0xFFFFu) << 8);
    }

    std::uint32_t m_id = 0;          // 0 = none
    CNavObject* m_pObject = nullptr; // the object (owned by a record, cached by a reference)
};
