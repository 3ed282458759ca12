/*
 * Copies an object's reference to itself; a null object gives an empty reference.
 */
#include "model/objects/NavObjRef.h"

#include "model/objects/NavObject.h"

PF_IMPLEMENT_DYNCREATE(CNavObjRef, CNavOID)

CNavObjRef::CNavObjRef(const CNavObject* object)
{
    if (object)
        Set(object->m_selfRef.m_id, object->m_selfRef.m_pObject);
}
