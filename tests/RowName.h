// Names the rows of a parameterised test after their `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tervane::test {

struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

}  // namespace tervane::test
