#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quarvane::test {

// Names each row of a parameter table after its `name` field.
struct CaseName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

}  // namespace quarvane::test
