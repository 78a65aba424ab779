#include "platform/setting.h"

#include <gtest/gtest.h>

namespace pelk {
namespace {

TEST(Setting, AcceptsNumbersAsTyped) {
  struct Case {
    const char* text;
    const char* sep;
    double want;
  };
  const Case cases[] = {
      {"0.1", ".", 0.1},
      {"1", ".", 1},
      {"2", ".", 2},
      {"0.5", ".", 0.5},
      {"-1", ".", -1},
      {" 0 ", ".", 0},
      {"+3", ".", 3},
      {"1.3", ".", 1.3},
      {".5", ".", 0.5},
      {"5.", ".", 5},
      {"1e2", ".", 100},
      {"2.5E-1", ".", 0.25},
      {"\t300\t", ".", 300},
      {"0,2", ",", 0.2},
      {"0.2", ",", 0.2},
      {"-0", ".", 0},
      {"1e-400", ".", 0},
      {"-0.000001e-399", ".", 0},
      // Exponents at the ends of 64 bits: far below the smallest double, so zero.
      {"0.1e-9223372036854775808", ".", 0},
      {"-0.001e-9223372036854775807", ".", 0},
      {"100e-9223372036854775808", ".", 0},
      {"1e-99999999999999999999", ".", 0},
  };
  for (const Case& c : cases) {
    const auto v = parseSetting(c.text, c.sep);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*v, c.want) << c.text;
  }
}

TEST(Setting, RefusesWhatIsNotAFiniteNumber) {
  struct Case {
    const char* text;
    const char* sep;
  };
  const Case cases[] = {
      {"", "."},
      {"   ", "."},
      {"abc", "."},
      {"1,2,3", ","},
      {"1,2", "."},
      {"1e999", "."},
      {"-1e999", "."},
      {"nan", "."},
      {"inf", "."},
      {"-inf", "."},
      {"1.2.3", "."},
      {"1 2", "."},
      {"--1", "."},
      {"1e", "."},
      {"e5", "."},
      {".", "."},
      {"0x10", "."},
      {"1 e5", "."},
      {"1.5a", "."},
      {"１", "."},
      {"123456789e301", "."},
      {"1e99999999999999999999", "."},
      // Exponents at the ends of 64 bits: far above the largest double.
      {"10e9223372036854775807", "."},
      {"-10e9223372036854775807", "."},
      {"1e9223372036854775807", "."},
      {"0.1e9223372036854775807", "."},
      {"12345e9223372036854775806", "."},
  };
  for (const Case& c : cases) EXPECT_FALSE(parseSetting(c.text, c.sep).has_value()) << c.text;
}

}  // namespace
}  // namespace pelk
