/*
 * Shortcut buttons: an optional theme icon, an optional key cap and an optional label in one row,
 * separated by partGap. ShortcutSize measures that row and Shortcut places it at x, y, adds it to
 * f.solid, takes the click when hovered and queues its drawing with f.add. The draw step repeats
 * ShortcutSize's layout part by part, so the two must change together.
 */
#include "client/ui/shortcut.hpp"

#include <algorithm>

#include "client/ui/draw.hpp"
#include "client/ui/iconborder.hpp"

namespace kestrel::ui {

namespace {

// The space around and between the parts of a shortcut.
double partGap(const Theme& th) {
  return 2.0 + th.Spacing.RowPad;
}
// The key cap is this much wider than its text.
constexpr double capExtra = 6;

}  // namespace

std::pair<double, double> ShortcutSize(const Theme& th, const ShortcutSpec& spec) {
  const double a = partGap(th), R = th.Spacing.RowPad;
  // Tall enough for the larger of an icon and a key cap (a text line with row padding on both
  // sides), plus 4.
  const double h = 4 + std::max<double>(th.iconSize, 2 * R + th.lineH);
  double w = a;
  // An icon the theme lacks takes no room, the same test the draw step uses through icon.
  if (!spec.Icon.empty() && th.HasIcon(spec.Icon)) w += th.iconSize + a;
  if (!spec.Key.empty()) w += th.TextWidth(spec.Key) + capExtra + a;
  if (!spec.Label.empty()) w += th.TextWidth(spec.Label) + a;
  return {w, h};
}

std::pair<Rect, bool> Shortcut(Frame& f, double x, double y, const ShortcutSpec& spec) {
  const Theme* th = f.Theme;
  auto [w, h] = ShortcutSize(*th, spec);
  const Rect r{x, y, w, h};
  f.solid.push_back(r);
  Input* in = f.In;
  // A disabled shortcut never hovers, so it neither takes a click nor highlights.
  const bool hover = !spec.Disabled && r.Contains(in->MouseX, in->MouseY);
  // TakeClick runs only when hovering, so a click elsewhere stays for other widgets.
  const bool clicked = hover && in->TakeClick();
  const bool icon = !spec.Icon.empty() && th->HasIcon(spec.Icon);
  f.add([th, r, spec, hover, icon](gfx::Image& dst) {
    const double a = partGap(*th), R = th->Spacing.RowPad, L = th->lineH;
    const double is = th->iconSize, textY = r.Y + (r.H - L) / 2;
    if (const NineSlice* s = th->nineSlice(hover ? "button_active" : "button")) s->Draw(dst, r);
    double cx = r.X + a;
    if (icon) {
      drawIcon(dst, *th, spec.Icon, cx, r.Y + (r.H - is) / 2);
      cx += is + a;
    }
    if (!spec.Key.empty()) {
      // k and kw are the key cap's height and width, the same terms ShortcutSize adds.
      const double k = 2 * R + L, kw = th->TextWidth(spec.Key) + capExtra;
      if (const NineSlice* s = th->nineSlice("keycap"))
        s->Draw(dst, Rect{cx, r.Y + (r.H - k) / 2, kw, k});
      // Disabled shortcuts draw key and label in the disabled tone, so a player can tell.
      drawText(dst, *th, spec.Key, spec.Disabled ? Tone::Disabled : Tone::Text, cx + 3, textY);
      cx += kw + a;
    }
    if (!spec.Label.empty()) {
      // Disabled wins over hover; hover turns only the label to the highlight tone, not the key.
      const Tone tone = spec.Disabled ? Tone::Disabled : hover ? Tone::Highlight : Tone::Text;
      drawText(dst, *th, spec.Label, tone, cx, textY);
    }
  });
  return {r, clicked};
}

}  // namespace kestrel::ui
