#include "client/ui/widgets/shortcut.hpp"

#include <algorithm>

#include "client/ui/theme/iconborder.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// The space around and between the parts of a shortcut.
double partGap(const Theme& th) {
  return 2.0 + th.Spacing.RowPad;
}
// The key cap is this much wider than its text.
constexpr double capExtra = 6;

// A shortcut as recorded: its texts kept by the frame, comparable with the previous tick's.
struct ShortcutStep {
  const Theme* th;
  Rect r;
  std::string_view icon;  // empty when the theme shows none for it
  std::string_view key, label;
  bool disabled, hover;
  void operator()(gfx::Image& dst) const {
    const double a = partGap(*th), R = th->Spacing.RowPad, L = th->lineH;
    const double is = th->iconSize, textY = r.Y + (r.H - L) / 2;
    drawSlice(dst, *th, hover ? "button_active" : "button", r);
    double cx = r.X + a;
    if (!icon.empty()) {
      DrawIcon(dst, *th, icon, cx, r.Y + (r.H - is) / 2);
      cx += is + a;
    }
    if (!key.empty()) {
      const double k = 2 * R + L, kw = th->TextWidth(key) + capExtra;
      drawSlice(dst, *th, "keycap", Rect{cx, r.Y + (r.H - k) / 2, kw, k});
      // Disabled shortcuts draw key and label in the disabled tone, so a player can tell.
      DrawText(dst, *th, key, disabled ? Tone::Disabled : Tone::Text, cx + 3, textY);
      cx += kw + a;
    }
    if (!label.empty()) {
      const Tone tone = disabled ? Tone::Disabled : hover ? Tone::Highlight : Tone::Text;
      DrawText(dst, *th, label, tone, cx, textY);
    }
  }
  bool operator==(const ShortcutStep&) const = default;
};

}  // namespace

std::pair<double, double> ShortcutSize(const Theme& th, const ShortcutSpec& spec) {
  const double a = partGap(th), R = th.Spacing.RowPad;
  const double h = 4 + std::max<double>(th.iconSize, 2 * R + th.lineH);
  double w = a;
  if (!spec.Icon.empty() && th.HasIcon(spec.Icon)) w += th.iconSize + a;
  if (!spec.Key.empty()) w += th.TextWidth(spec.Key) + capExtra + a;
  if (!spec.Label.empty()) w += th.TextWidth(spec.Label) + a;
  return {w, h};
}

std::pair<Rect, bool> Shortcut(Frame& f, double x, double y, const ShortcutSpec& spec) {
  if (!Usable(x, y)) return {Rect{}, false};
  const Theme* th = f.Theme();
  auto [w, h] = ShortcutSize(*th, spec);
  const Rect r{x, y, w, h};
  detail::core(f).solid.push_back(r);
  Input* in = f.In();
  const bool hover = !spec.Disabled && r.Contains(in->MouseX, in->MouseY);
  const bool clicked = hover && in->TakeClick();
  const bool icon = !spec.Icon.empty() && th->HasIcon(spec.Icon);
  f.add(ShortcutStep{th, r, icon ? f.Keep(spec.Icon) : std::string_view{}, f.Keep(spec.Key),
                     f.Keep(spec.Label), spec.Disabled, hover});
  return {r, clicked};
}

}  // namespace kestrel::ui
