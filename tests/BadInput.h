// The shared harness of bad input: a file a reader must refuse, and the one report it must
// give, naming the file and the place.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FileFormat.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"

namespace tervane::test {

struct BadFile {
    std::string name;
    std::string file;
    std::string report;  // FILE stands for the path
};

inline void PrintTo(const BadFile& row, std::ostream* os) {
    *os << row.name;
}

// Writes `bad` as `fileName` in a scratch folder and reads it with `read` (into `points`, when
// given, so that what a set held before is seen kept): the read fails, and reports exactly
// `prefix` and the report, the path put in for FILE.
inline void ExpectRefused(ReaderFunction read, const std::string& prefix,
                          const std::string& fileName, const BadFile& bad,
                          ScanPointSet* points = nullptr) {
    ScratchDir scratch;
    ScanPointSet own;
    RecordingFileUi ui;
    const std::string path = scratch.WriteFile(fileName, bad.file);
    EXPECT_EQ(read({.path = path}, FileContext{points ? *points : own, ui}), -1);
    std::string expected = prefix + bad.report;
    expected.replace(expected.find("FILE"), 4, path);
    EXPECT_EQ(ui.errors, std::vector<std::string>{expected});
}

}  // namespace tervane::test
