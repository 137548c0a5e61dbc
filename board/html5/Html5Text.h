// Html5Text: how the replay's generator forms its lines (printf-style
// formatting into UTF-8 strings). Only the generator's own units use it.
#pragma once

#include <cstdio>
#include <string>

namespace veltra::html5 {

// The format filled like printf; the numbers and texts the generator puts
// into its lines are short, a longer result is formed in a second pass.
template <typename... Args>
[[nodiscard]] std::string Format(const char* format, Args... args) {
  char small[256];
  const int n = std::snprintf(small, sizeof small, format, args...);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace veltra::html5
