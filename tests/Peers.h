// Talking to a peer program none of us wrote (a CAD library's reader and writer): the points it
// reads, and the points given it to write, as text on its command line and output.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "PointSet.h"

namespace tervane::test {

using Xyz = std::array<double, 3>;

// The points of a point set, in order.
inline std::vector<Xyz> PointsOf(const ScanPointSet& points) {
    std::vector<Xyz> all;
    for (int32_t p = 1; p <= points.PointCount; ++p) {
        all.push_back({points.ScanPoints(0, p), points.ScanPoints(1, p), points.ScanPoints(2, p)});
    }
    return all;
}

// Runs `command` through the shell; its output, standard error included. Fails the test when
// the peer does not end with 0.
inline std::string RunPeer(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start the peer: " << command;
        return {};
    }
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << output;
    return output;
}

// The points a peer printed after "POINTS n", three numbers each.
inline std::vector<Xyz> PeerPoints(const std::string& output) {
    std::vector<Xyz> points;
    const auto marker = output.find("POINTS ");
    if (marker == std::string::npos) {
        ADD_FAILURE() << "the peer read nothing: " << output;
        return points;
    }
    std::istringstream in(output.substr(marker + 7));
    size_t count = 0;
    in >> count;
    for (size_t i = 0; i < count; ++i) {
        Xyz p{};
        in >> p[0] >> p[1] >> p[2];
        points.push_back(p);
    }
    return points;
}

// The points as arguments, each value to the bit (" 1 2 3 ...").
inline std::string PeerArguments(const std::vector<Xyz>& points) {
    std::string text;
    char number[64];
    for (const Xyz& p : points) {
        for (const double v : p) {
            std::snprintf(number, sizeof number, " %.17g", v);
            text += number;
        }
    }
    return text;
}

// The points with every coordinate times `factor` (inches as a peer reads them in mm: 25.4).
inline std::vector<Xyz> Scaled(std::vector<Xyz> points, double factor) {
    for (Xyz& p : points) {
        for (double& v : p) {
            v *= factor;
        }
    }
    return points;
}

// Points that try a peer's numbers: negative, zero, tiny, huge and 15-digit values.
inline const std::vector<Xyz> kPeerPoints = {
    {1, 2, 3},
    {-0.5, 0, 1e-7},
    {123456.789012345, -98765.4321098765, 0.000123456789012345},
    {-263.9519102625655, 1e-9, 42},
    {1e12, -1e-12, 7},
};

// As many points as expected, each coordinate within |expected| × relative + absolute.
inline void ExpectNearPoints(const std::vector<Xyz>& actual, const std::vector<Xyz>& expected,
                             double relative, double absolute) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(actual[i][k], expected[i][k],
                        std::fabs(expected[i][k]) * relative + absolute)
                << "point " << i + 1 << " coordinate " << k;
        }
    }
}

}  // namespace tervane::test
