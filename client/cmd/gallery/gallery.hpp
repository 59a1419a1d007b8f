// kestrelmark-gallery: every widget family of the toolkit on a 960 x 540 screen, one scene at a
// time, in any theme and at any whole scale. The same scenes, played with a short scripted
// input, give the screenshots and the golden images the tests compare.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/app.hpp"
#include "client/ui/core/canvas.hpp"
#include "client/ui/core/drag.hpp"
#include "client/ui/core/frame.hpp"
#include "client/ui/core/layout.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/theme.hpp"
#include "client/ui/widgets/toolbar.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::gallery {

// The gallery's logical screen.
constexpr int kWidth = 960, kHeight = 540;
// The largest window arrangement file read (a few hundred bytes per window).
constexpr int64_t maxArrangementFile = int64_t{1} << 20;

// A scene: a few windows showing one widget family, with its sample data as plain members.
// Build runs once per tick inside the frame the gallery made, below the gallery's bar (area).
// Script is the scripted input for screenshots: the devices of tick `step` (pointer in logical
// pixels at scale 1), found from the rectangles the last Build saw, or nothing when the script
// is over. The screenshot is taken after the last scripted tick, so a button still held there
// shows a drag in progress. A scene with a second picture (SceneInfo::Extra) plays ExtraScript
// for it instead, usually a key that switches the scene to what its first picture leaves out.
class Scene {
 public:
  virtual ~Scene() = default;
  virtual void Build(ui::Frame& f, ui::Rect area) = 0;
  virtual std::optional<app::Devices> Script(int step) = 0;
  virtual std::optional<app::Devices> ExtraScript(int) { return std::nullopt; }
};

struct SceneInfo {
  const char* ID;   // file name part: "lists"
  const char* Tab;  // tab caption: "Lists"
  std::unique_ptr<Scene> (*Make)();
  const char* Extra = nullptr;  // the second picture's name part: "ship"; none when null
};
// Every scene, in tab order (keys 1 to 9, then 0).
const std::vector<SceneInfo>& Scenes();

// One constructor per scene file.
std::unique_ptr<Scene> MakeWindows();
std::unique_ptr<Scene> MakeToolbar();
std::unique_ptr<Scene> MakeLists();
std::unique_ptr<Scene> MakeGrid();
std::unique_ptr<Scene> MakeTrees();
std::unique_ptr<Scene> MakePopups();
std::unique_ptr<Scene> MakeBars();
std::unique_ptr<Scene> MakeBubbles();
std::unique_ptr<Scene> MakeText();
std::unique_ptr<Scene> MakeIcons();

// Script steps: the pointer over a point, a left press there, the button held there (a drag
// going on) and its release there. Points are rounded to whole pixels.
app::Devices HoverAt(double x, double y);
app::Devices PressAt(double x, double y);
app::Devices HeldAt(double x, double y);
app::Devices ReleaseAt(double x, double y);
double CentreX(ui::Rect r);
double CentreY(ui::Rect r);

// The four built-in themes, in name order.
Result<std::vector<std::shared_ptr<ui::Theme>>> BuiltInThemes();
// A theme from a folder on disk (theme.json and its pictures; missing files are looked up in the
// built-in assets, so a theme may use the shared font). It is named after the folder.
Result<std::shared_ptr<ui::Theme>> FolderTheme(const std::string& dir);

class Gallery : public app::Game {
 public:
  // maxScale: the largest whole scale the screen takes (the window is 960 x 540 times it).
  Gallery(std::vector<std::shared_ptr<ui::Theme>> themes, int maxScale);

  void Layout(int outside_w, int outside_h, int* screen_w, int* screen_h) override;
  Error Update() override;
  void Draw(gfx::Image& screen) override;
  // Unchanged: the last Update recorded the same drawing as the one before it, so a still
  // gallery need not draw or present again.
  bool Unchanged() const override { return unchanged_; }

  void Show(int scene);
  void UseTheme(int theme);
  void UseScale(int scale);
  int SceneIndex() const { return scene_; }
  Scene& Current() { return *scenes_[scene_]; }
  const ui::Theme& Theme() const { return *themes_[theme_]; }
  // Whether something is being dragged (the drag went past its threshold).
  bool Dragging() const { return drag_.active.has_value(); }
  // Where the theme menu's button was in the last tick.
  ui::Rect ThemeMenuBox() const { return themeBox_; }
  // The arrangement of managed windows.
  ui::Layout& Arrangement() { return layout_; }
  // Keeps the arrangement in file: restores it from there now (a missing file or one that is
  // no arrangement leaves the natural arrangement) and writes it back after every tick that
  // changed it. A file that is not a regular file or is larger than maxArrangementFile is
  // neither read nor written over: the error names it, and the arrangement lasts this run only.
  Error KeepArrangementIn(std::string file);

 private:
  void buildBar(ui::Frame& f);

  std::vector<std::shared_ptr<ui::Theme>> themes_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  int theme_ = 0, scene_ = 0, scale_ = 1, maxScale_ = 1;
  int outsideW_ = kWidth, outsideH_ = kHeight;
  int offsetX_ = 0, offsetY_ = 0;  // where the scaled screen sits in the window
  ui::Canvas canvas_;
  std::optional<ui::Frame> frame_;
  bool finished_ = false;
  bool unchanged_ = false;
  int shownScale_ = 0, shownX_ = -1, shownY_ = -1;  // how the last frame was presented
  ui::Layout layout_;
  ui::Drag drag_;
  ui::DropdownState themeMenu_, scaleMenu_;
  // The bar's texts, made once: a steady tick builds the bar without new storage.
  std::vector<std::string> tabNames_, themeNames_, scaleNames_;
  ui::WindowSpec barSpec_;
  std::string arrangementFile_;
  ui::Rect themeBox_;
};

// Plays scene `scene` in theme `theme` with its script (its extra script when extra),
// headless at scale 1, and answers the screen after the last scripted tick.
Result<gfx::Image> Shoot(const std::vector<std::shared_ptr<ui::Theme>>& themes, int theme,
                         int scene, bool extra = false);
// The file name of a screenshot: "<theme>-<scene>.png", or "<theme>-<scene>-<extra>.png".
std::string ShotName(const ui::Theme& theme, int scene, bool extra = false);

}  // namespace kestrel::gallery
