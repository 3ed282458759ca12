// Run-time class records: lookup by stored name, kind tests, creation by class.
#include "platform/core/RuntimeClass.h"

#include "tests/platform/ArchiveStandIns.h"

#include <algorithm>

#include <gtest/gtest.h>

TEST(RuntimeClass, FoundByExactName)
{
    EXPECT_EQ(pf::RuntimeClass::Find("CInstalledChartEmpty"), &CInstalledChartEmpty::ClassObject());
    EXPECT_EQ(pf::RuntimeClass::Find("cinstalledchartempty"), nullptr);
    EXPECT_EQ(pf::RuntimeClass::Find("CInstalledChartEmpty "), nullptr);
    EXPECT_EQ(pf::RuntimeClass::Find(""), nullptr);
    EXPECT_EQ(pf::RuntimeClass::Find("Object"), &pf::Object::ClassObject());

    const auto all = pf::RuntimeClass::All();
    EXPECT_NE(std::find(all.begin(), all.end(), &StandInTinyB::ClassObject()), all.end());
}

TEST(RuntimeClass, RecordsCarryNameSchemaBaseAndFactory)
{
    struct Case {
        const pf::RuntimeClass& cls;
        const char* name;
        std::uint16_t schema;
        const pf::RuntimeClass* base;
        bool canCreate;
        bool serializable;
    };
    const Case cases[] = {
        {CInstalledChartEmpty::ClassObject(), "CInstalledChartEmpty", 2, &pf::Object::ClassObject(), true, true},
        {StandInTinyB::ClassObject(), "StandInTinyB", 2, &StandInTiny::ClassObject(), true, true},
        {StandInNavObject::ClassObject(), "StandInNavObject", pf::kNoArchiveSchema, &pf::Object::ClassObject(),
         true, false},
        {StandInAbstract::ClassObject(), "StandInAbstract", pf::kNoArchiveSchema, &pf::Object::ClassObject(),
         false, false},
        {pf::Object::ClassObject(), "Object", pf::kNoArchiveSchema, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cls.Name(), c.name);
        EXPECT_EQ(c.cls.Schema(), c.schema);
        EXPECT_EQ(c.cls.Base(), c.base);
        EXPECT_EQ(c.cls.CanCreate(), c.canCreate);
        EXPECT_EQ(c.cls.IsSerializable(), c.serializable);
        auto object = c.cls.CreateObject();
        EXPECT_EQ(object != nullptr, c.canCreate);
        if (object) {
            EXPECT_EQ(&object->GetRuntimeClass(), &c.cls);
        }
    }
}

TEST(RuntimeClass, KindTestsFollowTheBaseChain)
{
    StandInTinyB b;
    StandInTiny a;
    StandInConcrete concrete;
    EXPECT_TRUE(b.IsKindOf<StandInTinyB>());
    EXPECT_TRUE(b.IsKindOf<StandInTiny>());
    EXPECT_TRUE(b.IsKindOf<pf::Object>());
    EXPECT_FALSE(a.IsKindOf<StandInTinyB>());
    EXPECT_FALSE(b.IsKindOf<StandInNode>());
    EXPECT_TRUE(concrete.IsKindOf<StandInAbstract>());

    // Through a base pointer the object's own class answers.
    const pf::Object& asObject = b;
    EXPECT_EQ(&asObject.GetRuntimeClass(), &StandInTinyB::ClassObject());
    EXPECT_TRUE(StandInTinyB::ClassObject().IsDerivedFrom(pf::Object::ClassObject()));
    EXPECT_FALSE(pf::Object::ClassObject().IsDerivedFrom(StandInTiny::ClassObject()));
}

TEST(RuntimeClassDeathTest, ASecondClassOfOneNameEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(pf::RuntimeClass("StandInTiny", 2, nullptr, nullptr), "defined twice");
}
