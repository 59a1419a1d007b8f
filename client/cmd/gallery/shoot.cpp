// Screenshots: a scene played headless at scale 1 with its script, and the script helpers.
#include <cmath>

#include "client/cmd/gallery/gallery.hpp"

namespace kestrel::gallery {

namespace {

int px(double v) {
  return static_cast<int>(std::lround(v));
}

// Ticks run before a script starts, so that managed windows know their heights and every
// rectangle a script aims at has been built once.
constexpr int kSettleTicks = 2;
// A script longer than this is a mistake in the scene; the shot is taken there.
constexpr int kMaxScriptTicks = 200;

}  // namespace

app::Devices HoverAt(double x, double y) {
  return app::Devices().MoveTo(px(x), px(y));
}

app::Devices PressAt(double x, double y) {
  return app::Devices().Click(px(x), px(y));
}

app::Devices HeldAt(double x, double y) {
  app::Devices d = HoverAt(x, y);
  d.ButtonHeld[0] = true;
  return d;
}

app::Devices ReleaseAt(double x, double y) {
  return HoverAt(x, y).Release();
}

double CentreX(ui::Rect r) {
  return std::floor(r.X + r.W / 2);
}

double CentreY(ui::Rect r) {
  return std::floor(r.Y + r.H / 2);
}

std::string ShotName(const ui::Theme& theme, int scene, bool extra) {
  const SceneInfo& s = Scenes()[scene];
  if (extra && s.Extra != nullptr) return theme.Name + "-" + s.ID + "-" + s.Extra + ".png";
  return theme.Name + "-" + s.ID + ".png";
}

Result<gfx::Image> Shoot(const std::vector<std::shared_ptr<ui::Theme>>& themes, int theme,
                         int scene, bool extra) {
  Gallery g(themes, 1);
  g.UseTheme(theme);
  g.Show(scene);
  app::Headless run(g, kWidth, kHeight);
  for (int i = 0; i < kSettleTicks; i++) {
    if (Error err = run.Tick(app::Devices())) return Fail(err);
  }
  for (int step = 0; step < kMaxScriptTicks; step++) {
    std::optional<app::Devices> d =
        extra ? g.Current().ExtraScript(step) : g.Current().Script(step);
    if (!d) break;
    if (Error err = run.Tick(*d)) return Fail(err);
  }
  gfx::Image shot = run.Draw();
  if (!shot.Valid()) return Fail(Errorf("gallery: scene %s drew nothing", Scenes()[scene].ID));
  return shot;
}

}  // namespace kestrel::gallery
