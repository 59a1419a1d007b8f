// The gallery's frame loop: the bar with the scene tabs, the theme and the scale, then the
// chosen scene, on a 960 x 540 canvas presented at a whole scale in the middle of the window.
#include "client/cmd/gallery/gallery.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "client/catalogfiles/catalogfiles.hpp"
#include "client/embedfs/diskfile.hpp"
#include "client/ui/core/input.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/widgets/tabs.hpp"

namespace kestrel::gallery {

namespace {

constexpr gfx::Color kBackground{30, 30, 40, 255};

// Digit keys choose scenes: 1 to 9, then 0 for the tenth.
constexpr ui::Key kSceneKeys[] = {
    ui::Key::Digit1, ui::Key::Digit2, ui::Key::Digit3, ui::Key::Digit4, ui::Key::Digit5,
    ui::Key::Digit6, ui::Key::Digit7, ui::Key::Digit8, ui::Key::Digit9, ui::Key::Digit0};

}  // namespace

const std::vector<SceneInfo>& Scenes() {
  static const std::vector<SceneInfo> scenes = {
      {"windows", "Windows", MakeWindows}, {"toolbar", "Toolbar", MakeToolbar},
      {"lists", "Lists", MakeLists},       {"grid", "Grid", MakeGrid, "ship"},
      {"trees", "Trees", MakeTrees},       {"popups", "Popups", MakePopups},
      {"bars", "Bars", MakeBars},          {"bubbles", "Bubbles", MakeBubbles},
      {"text", "Text", MakeText},          {"icons", "Icons", MakeIcons},
  };
  return scenes;
}

Result<std::vector<std::shared_ptr<ui::Theme>>> BuiltInThemes() {
  std::vector<std::shared_ptr<ui::Theme>> themes;
  for (const char* name : {"frontier", "nautical", "pirate", "terminal"}) {
    auto t = ui::LoadNamedTheme(name);
    if (!t) return Fail(t.error());
    themes.push_back(*t);
  }
  return themes;
}

Result<std::shared_ptr<ui::Theme>> FolderTheme(const std::string& dir) {
  ui::layeredFS fsys(std::vector<embedfs::FS>{embedfs::FS::Dir(dir), catalogfiles::Assets()});
  auto t = ui::newTheme(fsys, "");
  if (!t) return Fail(Wrap(Sprintf("gallery: theme folder %s", Quote(dir).c_str()), t.error()));
  std::string name = dir;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  (*t)->Name = name;
  return t;
}

Gallery::Gallery(std::vector<std::shared_ptr<ui::Theme>> themes, int maxScale)
    : themes_(std::move(themes)), maxScale_(std::max(1, maxScale)) {
  scale_ = maxScale_;
  for (const SceneInfo& s : Scenes()) {
    scenes_.push_back(s.Make());
    tabNames_.emplace_back(s.Tab);
  }
  for (const auto& t : themes_) themeNames_.push_back(t->Name);
  for (int s = 1; s <= maxScale_; s++) scaleNames_.push_back("x" + std::to_string(s));
  barSpec_.Title = "Kestrelmark toolkit gallery  (keys 1-9 and 0 choose a scene)";
  barSpec_.X = -1;
  barSpec_.Y = 0;
  barSpec_.Width = static_cast<double>(kWidth);
}

void Gallery::Show(int scene) {
  scene_ = std::clamp(scene, 0, static_cast<int>(scenes_.size()) - 1);
}

void Gallery::UseTheme(int theme) {
  theme_ = std::clamp(theme, 0, static_cast<int>(themes_.size()) - 1);
}

void Gallery::UseScale(int scale) {
  scale_ = std::clamp(scale, 1, maxScale_);
}

Error Gallery::KeepArrangementIn(std::string file) {
  arrangementFile_.clear();
  auto data = embedfs::ReadDiskFile(file, maxArrangementFile);
  if (!data && !Is(data.error(), embedfs::ErrNotExist))
    return Wrap("gallery: window arrangement", data.error());
  arrangementFile_ = std::move(file);
  // Nothing is lost by a file that is no arrangement but where the windows were.
  if (data && !data->empty())
    (void)ui::RestorePlaces(
        layout_, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  return {};
}

namespace {

// Written beside the file and renamed over it, so a crash never leaves half an arrangement.
void saveArrangement(const ui::Layout& layout, const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << ui::SavePlaces(layout);
    if (!out) return;
  }
  fs::rename(tmp, file, ec);
}

}  // namespace

void Gallery::Layout(int outside_w, int outside_h, int* screen_w, int* screen_h) {
  outsideW_ = outside_w;
  outsideH_ = outside_h;
  *screen_w = outside_w;
  *screen_h = outside_h;
}

Error Gallery::Update() {
  // The canvas is always 960 x 540; a scale below the window's leaves a border around it.
  canvas_.ScaleOverride = scale_;
  const ui::CanvasLayout size = canvas_.Layout(kWidth * scale_, kHeight * scale_);
  offsetX_ = std::max(0, (outsideW_ - kWidth * scale_) / 2);
  offsetY_ = std::max(0, (outsideH_ - kHeight * scale_) / 2);
  ui::Input in = ui::ReadInput(size.Scale);
  in.MouseX -= static_cast<double>(offsetX_) / scale_;
  in.MouseY -= static_cast<double>(offsetY_) / scale_;

  // The previous frame stays until this one is built, to tell whether the picture changed.
  std::optional<ui::Frame> prev = std::move(frame_);
  const int prevScale = shownScale_, prevX = shownX_, prevY = shownY_;
  shownScale_ = scale_;
  shownX_ = offsetX_;
  shownY_ = offsetY_;
  frame_ = ui::NewFrame(themes_[theme_].get(), std::move(in), size.W, size.H,
                        {.Layout = &layout_, .Drag = &drag_});
  finished_ = false;
  ui::Frame& f = *frame_;
  // The background is the frame's backdrop: the canvas comes out opaque, so presenting it is a
  // plain copy, the screen under it needs no fill of its own, and the canvas can keep what it
  // drew of the steps that stay the same from tick to tick.
  f.Backdrop = kBackground;
  buildBar(f);
  const std::vector<ui::Rect>& bar = f.Windows();
  const double top = bar.empty() ? 0 : bar.back().Y + bar.back().H;
  Current().Build(f, ui::Rect{0, top, f.W(), f.H() - top});
  if (!arrangementFile_.empty() && layout_.Changed()) saveArrangement(layout_, arrangementFile_);
  // The same steps with the same values, presented at the same scale and place: the screen
  // already shows this tick. A scene with a step that cannot be compared is never unchanged.
  const bool same = prev && frame_->CompareWith(*prev);
  unchanged_ = same && prevScale == scale_ && prevX == offsetX_ && prevY == offsetY_;
  return Error();
}

// The gallery's own bar: the scene tabs, then the theme and scale menus. The keys come first,
// so the digits choose scenes even where a list would take them, unless a text field owns the
// keyboard.
void Gallery::buildBar(ui::Frame& f) {
  ui::Input& in = *f.In();
  if (!f.KeyboardOwned()) {
    for (int i = 0; i < static_cast<int>(scenes_.size()) && i < 10; i++) {
      if (in.TakeKey(kSceneKeys[i])) Show(i);
    }
  }

  const ui::Theme& th = *f.Theme();
  ui::Window win = f.Window(barSpec_);
  double tabsW = 0;
  for (const std::string& t : tabNames_) tabsW += th.TextWidth(t) + 2 * th.Spacing.Padding + 2;
  auto [left, right] = win.Split(tabsW);
  int scene = scene_;
  if (ui::Tabs(left, scene, tabNames_, {.NoKeys = true})) Show(scene);
  ui::Toolbar bar(right);
  int theme = theme_, scale = scale_ - 1;
  if (bar.Dropdown(themeMenu_, theme, themeNames_)) UseTheme(theme);
  themeBox_ = bar.Last();
  if (bar.Dropdown(scaleMenu_, scale, scaleNames_)) UseScale(scale + 1);
  bar.End();
  win.Join(left, right);
  win.End();
}

void Gallery::Draw(gfx::Image& screen) {
  const bool covered = frame_ && offsetX_ == 0 && offsetY_ == 0 &&
                       screen.Width() == kWidth * scale_ && screen.Height() == kHeight * scale_;
  if (!covered) screen.Fill(kBackground);
  if (!frame_) return;
  // Draw may come more than once per tick; the frame's end of tick runs once.
  if (!finished_) {
    frame_->Finish();
    finished_ = true;
  }
  if (offsetX_ == 0 && offsetY_ == 0) {
    canvas_.Present(screen, &*frame_);
    return;
  }
  // The canvas's own present puts it at the window's corner; here it is centred.
  canvas_.img.Fill(kBackground);
  frame_->Draw(canvas_.img);
  gfx::DrawImageOptions o;
  o.Geo.Scale(scale_, scale_);
  o.Geo.Translate(offsetX_, offsetY_);
  screen.DrawImage(canvas_.img, o);
}

}  // namespace kestrel::gallery
