#pragma once
// A non-owning reference to a navigation object: its identity and a cached pointer.
// References are plain values; destroying one only forgets the pointer. Objects refer to
// each other only through these, and whoever keeps a reference across time (a page, a
// queued request) checks it with CNavObjectManager::IsLiveObject before using the pointer.
#include <cstdint>

#include "model/objects/NavOID.h"

class CNavObjRef : public CNavOID {
    PF_DECLARE_RUNTIME_CLASS(CNavObjRef)
public:
    CNavObjRef() = default;
    CNavObjRef(std::uint32_t id, CNavObject* object)
    {
        m_id = id;
        m_pObject = object;
    }
    // The reference an object holds to itself, copied.
    explicit CNavObjRef(const CNavObject* object);
    CNavObjRef(const CNavObjRef& other) : CNavOID() { Set(other.m_id, other.m_pObject); }
    CNavObjRef& operator=(const CNavObjRef& other)
    {
        Set(other.m_id, other.m_pObject);
        return *this;
    }
    // Forgets the pointer, so that the owning base deletes nothing.
    ~CNavObjRef() override { m_pObject = nullptr; }

    void Set(std::uint32_t id, CNavObject* object)
    {
        m_id = id;
        m_pObject = object;
    }
    void Clear() { Set(0, nullptr); }
    bool IsEmpty() const { return m_id == 0; }
    CNavObject* Get() const { return m_pObject; }

    // Same identity (the pointer is not compared).
    bool Refers(const CNavObjRef& other) const { return m_id != 0 && m_id == other.m_id; }
};
