#include "platform/core/RuntimeClass.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace pf {

namespace {

// Filled during static initialisation (one thread), read-only afterwards.
std::unordered_map<std::string_view, const RuntimeClass*>& Registry()
{
    static std::unordered_map<std::string_view, const RuntimeClass*> registry;
    return registry;
}

} // namespace

RuntimeClass::RuntimeClass(const char* name, std::uint16_t schema, const RuntimeClass* base,
                           Factory factory)
    : m_name(name), m_schema(schema), m_base(base), m_factory(factory)
{
    auto [it, added] = Registry().emplace(std::string_view(m_name), this);
    if (!added) {
        // Two classes of one name would make archives ambiguous: a build fault.
        std::fprintf(stderr, "run-time class \"%s\" is defined twice\n", m_name);
        std::abort();
    }
}

bool RuntimeClass::IsDerivedFrom(const RuntimeClass& base) const noexcept
{
    for (const RuntimeClass* c = this; c; c = c->m_base)
        if (c == &base)
            return true;
    return false;
}

std::unique_ptr<Object> RuntimeClass::CreateObject() const
{
    return m_factory ? m_factory() : nullptr;
}

const RuntimeClass* RuntimeClass::Find(std::string_view name)
{
    auto& registry = Registry();
    auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second;
}

std::vector<const RuntimeClass*> RuntimeClass::All()
{
    std::vector<const RuntimeClass*> all;
    for (const auto& [name, cls] : Registry())
        all.push_back(cls);
    return all;
}

const RuntimeClass& Object::ClassObject()
{
    static const RuntimeClass record("Object", kNoArchiveSchema, nullptr, nullptr);
    return record;
}

const RuntimeClass& Object::GetRuntimeClass() const
{
    return ClassObject();
}

void Object::Serialize(Archive&) {}

namespace {
[[maybe_unused]] const RuntimeClass& registeredObject = Object::ClassObject();
} // namespace

} // namespace pf
