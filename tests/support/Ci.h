// Whether the tests run under CI, whose set-up (scripts/setup-deps.sh)
// installs every tool they use: there a missing tool is a fault of the
// set-up and fails the test instead of skipping it.
#pragma once

#include <cstdlib>
#include <string_view>

namespace veltra::test {

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  if (!ci) return false;
  const std::string_view v(ci);
  return !v.empty() && v != "false" && v != "0";
}

}  // namespace veltra::test
