// The "terminal" theme, loaded once for the toolkit benchmarks; a load failure ends the program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "client/ui/theme/theme.hpp"

namespace kestrel::ui {

inline const Theme& theme() {
  static std::shared_ptr<Theme> th = [] {
    auto t = LoadNamedTheme("terminal");
    if (!t) {
      std::fprintf(stderr, "%s\n", t.error().message().c_str());
      std::exit(1);
    }
    return *t;
  }();
  return *th;
}

}  // namespace kestrel::ui
