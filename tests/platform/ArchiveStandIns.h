#pragma once
// Small archived classes for the archive tests. Two of them carry the chart database's
// record class names, so that byte images match the chart database's own; their fields
// are a stand-in layout, not the records' (this test program links no chart code).
#include "platform/core/Archive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Grid record layout: four positions (latitude, longitude) and a name.
class CInstalledChartEmpty : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(CInstalledChartEmpty)
public:
    static constexpr double kUndefined = 999.999;
    double corners[8] = {kUndefined, kUndefined, kUndefined, kUndefined,
                         kUndefined, kUndefined, kUndefined, kUndefined};
    std::string name = "<Grid> - Plotting Grid";
    void Serialize(pf::Archive& ar) override;
};

// A few fields of each kind: a string, an int32, a byte and a raw pixel pair.
class CInstalledChartNOAARaster : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(CInstalledChartNOAARaster)
public:
    std::string path;
    std::int32_t scale = 0;
    std::uint8_t runMask = 0;
    std::int32_t pixelX = 0, pixelY = 0;
    void Serialize(pf::Archive& ar) override;
};

// No fields at all.
class StandInTiny : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(StandInTiny)
};
class StandInTinyB : public StandInTiny {
    PF_DECLARE_RUNTIME_CLASS(StandInTinyB)
};

// An object that holds another (owned) and refers to a third (not owned).
class StandInNode : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(StandInNode)
public:
    std::int32_t value = 0;
    std::unique_ptr<StandInNode> child;
    pf::Object* peer = nullptr;
    void Serialize(pf::Archive& ar) override;
};

// Created by class but never from an archive, as the navigation objects are.
class StandInNavObject : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(StandInNavObject)
};

// Kind tests only: no factory.
class StandInAbstract : public pf::Object {
    PF_DECLARE_RUNTIME_CLASS(StandInAbstract)
};
class StandInConcrete : public StandInAbstract {
    PF_DECLARE_RUNTIME_CLASS(StandInConcrete)
};
