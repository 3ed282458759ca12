#pragma once
// Run-time classes: a class record (name, schema, base class, factory) per class that
// derives from pf::Object and declares one, and the registry of those records by name.
//
// A class takes part with one macro in its declaration and one in its source file:
//
//     class CInstalledChart : public pf::Object {
//         PF_DECLARE_RUNTIME_CLASS(CInstalledChart)
//     public:
//         void Serialize(pf::Archive& ar) override;
//     };
//     PF_IMPLEMENT_SERIAL(CInstalledChart, pf::Object, 2)       // in InstalledChart.cpp
//
// PF_IMPLEMENT_SERIAL      archived with the schema given, created from a stored class name
// PF_IMPLEMENT_DYNCREATE   created by class (RuntimeClass::CreateObject), never from an archive
// PF_IMPLEMENT_DYNAMIC     kind tests only
//
// The name stored in archives is the class name as written in the macro, so the class
// must be declared at namespace scope under that exact name. Records register when the
// program starts (static initialisation of the source file), so a class is found by
// name only when its object file is linked in: a static library's unreferenced object
// files are not. Code that reads an archive therefore names the classes it accepts
// (ReadObject's base class, or CreateObject of a record's class) somewhere in its code.
//
// Registration happens before main(); lookups may run on any thread afterwards.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pf {

class Archive;
class Object;

// The schema of classes that are never stored in or created from an archive.
inline constexpr std::uint16_t kNoArchiveSchema = 0xFFFF;

class RuntimeClass {
public:
    using Factory = std::unique_ptr<Object> (*)();

    // Registers the record. `name` must stay valid for the whole run (a literal) and be
    // unique: a second record of the same name ends the program at start-up.
    RuntimeClass(const char* name, std::uint16_t schema, const RuntimeClass* base, Factory factory);
    RuntimeClass(const RuntimeClass&) = delete;
    RuntimeClass& operator=(const RuntimeClass&) = delete;

    std::string_view Name() const noexcept { return m_name; }
    std::uint16_t Schema() const noexcept { return m_schema; }
    const RuntimeClass* Base() const noexcept { return m_base; }

    // This class or one derived from it, any number of levels down.
    bool IsDerivedFrom(const RuntimeClass& base) const noexcept;

    // Whether an archive may hold objects of this class: it has a schema and a factory.
    bool IsSerializable() const noexcept { return m_schema != kNoArchiveSchema && m_factory; }
    bool CanCreate() const noexcept { return m_factory != nullptr; }

    // A new object of this class, or nullptr when the class has no factory.
    std::unique_ptr<Object> CreateObject() const;

    // The registered class of that name (compared with case), or nullptr.
    static const RuntimeClass* Find(std::string_view name);
    // Every registered class, in no particular order.
    static std::vector<const RuntimeClass*> All();

private:
    const char* m_name;
    std::uint16_t m_schema;
    const RuntimeClass* m_base;
    Factory m_factory;
};

// The base of every class with a run-time class record.
class Object {
public:
    virtual ~Object() = default;

    static const RuntimeClass& ClassObject();
    virtual const RuntimeClass& GetRuntimeClass() const;

    // Stores the object's fields when `ar` stores, loads them when it loads, in one fixed
    // order. Storing must not change the object. The base does nothing.
    virtual void Serialize(Archive& ar);

    // The object's class is `cls` or derives from it.
    bool IsKindOf(const RuntimeClass& cls) const noexcept { return GetRuntimeClass().IsDerivedFrom(cls); }
    template <class T>
    bool IsKindOf() const noexcept { return IsKindOf(T::ClassObject()); }

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

} // namespace pf

// Inside the class body. Leaves the access at public.
#define PF_DECLARE_RUNTIME_CLASS(Class)                                                            \
public:                                                                                            \
    static const ::pf::RuntimeClass& ClassObject();                                                \
    const ::pf::RuntimeClass& GetRuntimeClass() const override;

// The definition of a class record; not used directly.
#define PF_IMPLEMENT_RUNTIME_CLASS_(Class, Base, schema, factory)                                  \
    const ::pf::RuntimeClass& Class::ClassObject()                                                 \
    {                                                                                              \
        static const ::pf::RuntimeClass record(#Class, (schema), &Base::ClassObject(), (factory)); \
        return record;                                                                             \
    }                                                                                              \
    const ::pf::RuntimeClass& Class::GetRuntimeClass() const { return ClassObject(); }             \
    namespace {                                                                                    \
    [[maybe_unused]] const ::pf::RuntimeClass& pfRegisteredClass_##Class = Class::ClassObject();   \
    }

#define PF_IMPLEMENT_SERIAL(Class, Base, schema)                                                   \
    PF_IMPLEMENT_RUNTIME_CLASS_(Class, Base, schema,                                               \
                                []() -> std::unique_ptr<::pf::Object> { return std::make_unique<Class>(); })

#define PF_IMPLEMENT_DYNCREATE(Class, Base)                                                        \
    PF_IMPLEMENT_RUNTIME_CLASS_(Class, Base, ::pf::kNoArchiveSchema,                              \
                                []() -> std::unique_ptr<::pf::Object> { return std::make_unique<Class>(); })

#define PF_IMPLEMENT_DYNAMIC(Class, Base)                                                          \
    PF_IMPLEMENT_RUNTIME_CLASS_(Class, Base, ::pf::kNoArchiveSchema, nullptr)
