// hello: a first window with the toolkit (a list, a button and a tooltip). Run it to get a
// window; `hello -screenshot FILE` plays three ticks headless and writes what they show.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "client/app/app.hpp"
#include "client/icons/icons.hpp"
#include "client/ui/core/canvas.hpp"
#include "client/ui/widgets/list.hpp"
#include "client/ui/widgets/toolbar.hpp"
#include "client/ui/widgets/tooltip.hpp"

using namespace kestrel;

class Hello : public app::Game {
 public:
  explicit Hello(std::shared_ptr<ui::Theme> theme) : theme_(std::move(theme)) {
    canvas_.ScaleOverride = 2;  // every logical pixel is 2 x 2 screen pixels
  }

  void Layout(int w, int h, int* screen_w, int* screen_h) override {
    *screen_w = w_ = w;
    *screen_h = h_ = h;
  }

  // Update builds this tick's window: widgets take their input at once and record drawing.
  Error Update() override {
    ui::CanvasLayout size = canvas_.Layout(w_, h_);
    frame_ = ui::NewFrame(theme_.get(), ui::ReadInput(size.Scale), size.W, size.H);
    ui::Window win = frame_->Window({.Title = "Hello, sailor", .X = 8, .Y = 8, .Width = 180});
    ui::List(win, crew_, rows_, {.MaxRows = 3});
    ui::Toolbar bar(win);
    if (bar.Button("Wave")) waves_++;
    Button = bar.Last();
    bar.End();
    win.Text("Waves: " + std::to_string(waves_), ui::Tone::Dim);
    win.End();
    if (Button.Contains(frame_->In()->MouseX, frame_->In()->MouseY)) {
      ui::Tooltip(*frame_, {{"Wave at " + rows_[std::max(0, crew_.Selected)].Label}});
    }
    return Error();
  }

  // Draw replays what Update recorded, enlarged onto the screen.
  void Draw(gfx::Image& screen) override {
    screen.Fill({30, 30, 40, 255});
    if (frame_) canvas_.Present(screen, &*frame_);
  }

  ui::Rect Button;  // where the button was, in logical pixels (for the scripted run)

 private:
  std::shared_ptr<ui::Theme> theme_;
  ui::Canvas canvas_;
  std::optional<ui::Frame> frame_;
  int w_ = 0, h_ = 0, waves_ = 0;
  ui::ListState crew_;
  std::vector<ui::Row> rows_ = {{.Label = "Ada"}, {.Label = "Tom"}, {.Label = "Ines"}};
};

int main(int argc, char** argv) {
  Error err = icons::Init();  // the item icons, before any theme
  auto theme = ui::LoadNamedTheme("terminal");
  if (!err && !theme) err = theme.error();
  if (err) return std::fprintf(stderr, "hello: %s\n", err.message().c_str()), 1;
  Hello game(*theme);
  if (argc == 3 && std::string(argv[1]) == "-screenshot") {
    // Three scripted ticks without a window: lay out; choose Tom and click the button; point at
    // the button. The pointer is in screen pixels, twice the logical ones.
    app::Headless run(game, 480, 320);
    err = run.Tick(app::Devices());
    const int x = 2 * (game.Button.X + 8), y = 2 * (game.Button.Y + 4);
    if (!err) err = run.Tick(app::Devices().Click(x, y).Press(app::Key::ArrowDown));
    if (!err) err = run.Tick(app::Devices().MoveTo(x, y));
    if (!err) err = run.Screenshot(argv[2]);
  } else {
    err = app::RunGame(game, {.Width = 480, .Height = 320, .Title = "Hello"});
  }
  if (err) std::fprintf(stderr, "hello: %s\n", err.message().c_str());
  return err ? 1 : 0;
}
