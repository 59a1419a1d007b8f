#include "client/ui/core/keep.hpp"

#include <vector>

namespace kestrel::ui {

std::string_view keepFit(Frame& f, std::string_view text, double width) {
  const size_t cut = detail::fitCut(*f.Theme(), text, width);
  if (cut == std::string_view::npos) return f.Keep(text);
  return f.Keep(text.substr(0, cut), detail::dotsFor(*f.Theme(), cut, width));
}

Items<std::string_view> keepWrap(Frame& f, std::string_view text, double width) {
  // Reused from call to call, so wrapping takes no heap block once it has grown.
  thread_local std::vector<std::string_view> lines;
  lines.clear();
  struct Ctx {
    Frame* f;
    double width;
  } ctx{&f, width};
  detail::wrapEach(
      *f.Theme(), text, width,
      [](void* p, std::string_view l) {
        auto* c = static_cast<Ctx*>(p);
        lines.push_back(keepFit(*c->f, l, c->width));
      },
      &ctx);
  return f.Store().Array<std::string_view>(lines);
}

}  // namespace kestrel::ui
