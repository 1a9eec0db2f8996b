// A fresh folder for one test's files, named after the test, removed afterwards; and the
// small file and point helpers the format tests share.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "PointSet.h"

namespace tervane::test {

class ScratchDir {
public:
    ScratchDir() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("tervane-") + info->test_suite_name() + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string PathOf(const std::string& name) const { return (path / name).string(); }

    std::string WriteFile(const std::string& name, const std::string& content) const {
        std::ofstream(PathOf(name), std::ios::binary) << content;
        return PathOf(name);
    }

    // The names in the folder other than those expected: a failed write leaves no file behind.
    std::vector<std::string> Leftovers(std::initializer_list<std::string> expected) const {
        std::vector<std::string> extra;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                extra.push_back(name);
            }
        }
        return extra;
    }

    std::filesystem::path path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes `points` hold exactly the points given.
inline void SetPoints(ScanPointSet& points, std::span<const std::array<double, 3>> xyz) {
    points.PointCount = 0;
    for (const auto& p : xyz) {
        const int32_t n = points.AddPoint();
        for (int k = 0; k < 3; ++k) {
            points.ScanPoints(k, n) = p[static_cast<size_t>(k)];
        }
    }
}
inline void SetPoints(ScanPointSet& points, std::initializer_list<std::array<double, 3>> xyz) {
    SetPoints(points, std::span(xyz.begin(), xyz.size()));
}

}  // namespace tervane::test
