#pragma once
// The Units page: speed, distance and depth, each metric, nautical or US (the letters M, N
// and U of StandardUnits).
#include "platform/widgets/PropertySheet.h"

#include <cstdint>
#include <string>

class CPPOptionsUnits : public pf::PropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 201;
    // The radios of each group, for M, N and U.
    static constexpr int kSpeed[3] = {1292, 1293, 1294};
    static constexpr int kDistance[3] = {1295, 1296, 1297};
    static constexpr int kDepth[3] = {1298, 1299, 1300};

    CPPOptionsUnits();

    // The three letters the page gives; a group without a checked radio keeps the
    // letter of `current`.
    std::string Letters(const std::string& current) const;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
};
