#pragma once
// The name of a parameterised test's case: the case's own name field.
#include <gtest/gtest.h>

#include <string>

template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case> &info) { return info.param.name; }
