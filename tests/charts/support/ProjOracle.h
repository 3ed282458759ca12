#pragma once
// PROJ's cs2cs as an oracle: many points through one run.
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Subprocess.h"

namespace helmora::test {

// Transforms (a, b) pairs (for geographic input: east-positive longitude, then latitude)
// with `cs2cs -f %.12f <args>`; an empty result fails the test.
inline std::vector<std::pair<double, double>> Cs2cs(const std::vector<std::string>& args,
                                                    const std::vector<std::pair<double, double>>& points)
{
    std::vector<std::string> argv{"cs2cs", "-f", "%.12f"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    for (const auto& [a, b] : points) {
        char line[128];
        std::snprintf(line, sizeof line, "%.15g %.15g\n", a, b);
        options.input += line;
    }
    const ProcessResult r = RunProcess(argv, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::pair<double, double>> out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double a = 0, b = 0;
        if (fields >> a >> b)
            out.emplace_back(a, b);
    }
    EXPECT_EQ(out.size(), points.size()) << r.out << r.err;
    return out;
}

} // namespace helmora::test
