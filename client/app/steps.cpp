// Window sizes in whole steps, for windows drawn at whole scales only.
#include <algorithm>
#include <cmath>

#include "client/app/app.hpp"

namespace kestrel::app {

void StepSize(int w, int h, int step_w, int step_h, int* out_w, int* out_h) {
  int n = 1;
  if (step_w > 0 && step_h > 0) {
    // The nearest multiple by the larger of the two ratios, so a drag in either direction
    // counts; never below one step.
    const double ratio = std::max(double(w) / step_w, double(h) / step_h);
    n = std::max(1, static_cast<int>(std::lround(ratio)));
  }
  *out_w = step_w * n;
  *out_h = step_h * n;
}

}  // namespace kestrel::app
