// kestrelmark-gallery: the toolkit's showroom. Without flags it opens a window 960 x 540 times
// the largest whole scale that fits the screen. With -screenshots DIR it runs headless, plays
// every scene in every theme with its script, writes DIR/<theme>-<scene>.png (and
// DIR/<theme>-<scene>-<extra>.png for a scene's second picture) and prints each path.
// -theme-dir DIR adds a theme folder of your own to the four built-in ones.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/app/app.hpp"
#include "client/cmd/gallery/gallery.hpp"
#include "client/cmd/launcher/flags.hpp"
#include "client/icons/icons.hpp"

namespace {

using namespace kestrel;
namespace fs = std::filesystem;

int fail(const std::string& message) {
  std::fprintf(stderr, "kestrelmark-gallery: %s\n", message.c_str());
  return 1;
}

int screenshots(const std::vector<std::shared_ptr<ui::Theme>>& themes, const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("create " + dir + ": " + LowerFirst(ec.message()));
  for (int t = 0; t < static_cast<int>(themes.size()); t++) {
    for (int s = 0; s < static_cast<int>(gallery::Scenes().size()); s++) {
      for (bool extra : {false, true}) {
        if (extra && gallery::Scenes()[s].Extra == nullptr) continue;
        auto shot = gallery::Shoot(themes, t, s, extra);
        if (!shot) return fail(shot.error().message());
        const std::string path = (fs::path(dir) / gallery::ShotName(*themes[t], s, extra)).string();
        if (Error err = gfx::WritePNG(path, shot->ToPicture())) return fail(err.message());
        std::printf("%s\n", path.c_str());
      }
    }
  }
  return 0;
}

// The largest whole scale at which 960 x 540 fits the first display's desktop, so a 1080p screen
// gets x2 (the window then covers the screen); 1 when there is no display to ask.
int screenScale() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_DisplayMode mode{};
  int scale = 1;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    scale = std::max(1, std::min(mode.w / gallery::kWidth, mode.h / gallery::kHeight));
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return scale;
}

// Where the window arrangement is kept between runs.
std::string arrangementFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = xdg && *xdg ? fs::path(xdg) : home && *home ? fs::path(home) / ".config" : "";
  if (base.empty()) return "";
  return (base / "kestrelmark-gallery" / "arrangement.json").string();
}

}  // namespace

int main(int argc, char** argv) {
  if (Error err = icons::Init()) return fail(err.message());
  std::string shots, themeDir;
  cmd::FlagSet flags("kestrelmark-gallery");
  flags.Text("screenshots", &shots, "write every scene in every theme to `DIR` headless and exit");
  flags.Text("theme-dir", &themeDir, "also offer the theme in folder `DIR`");
  if (Error err = flags.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(flags.Usage().c_str(), stderr);
    return Is(err, cmd::ErrHelp) ? 0 : (std::fprintf(stderr, "%s\n", err.message().c_str()), 2);
  }

  auto themes = gallery::BuiltInThemes();
  if (!themes) return fail(themes.error().message());
  if (!themeDir.empty()) {
    auto own = gallery::FolderTheme(themeDir);
    if (!own) return fail(own.error().message());
    themes->push_back(*own);
  }
  if (!shots.empty()) return screenshots(*themes, shots);

  const int scale = screenScale();
  gallery::Gallery g(*themes, scale);
  if (std::string file = arrangementFile(); !file.empty()) {
    if (Error e = g.KeepArrangementIn(file))
      std::fprintf(stderr, "kestrelmark-gallery: %s (kept for this run only)\n",
                   e.message().c_str());
  }
  // Nothing in the gallery moves on its own: a still gallery rests until the next event.
  Error err = app::RunGame(g, app::RunOptions{.Width = gallery::kWidth * scale,
                                              .Height = gallery::kHeight * scale,
                                              .Title = "Kestrelmark toolkit gallery",
                                              .IdleRestMs = 250});
  if (err) return fail(err.message());
  return 0;
}
