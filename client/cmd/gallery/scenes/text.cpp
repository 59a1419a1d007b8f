// Text: one line shortened with "..." to fit, greedy word wrapping, a line in six scripts, a
// sideways title strip, a scrolling text, and every tone of the theme.
#include "client/ui/theme/text.hpp"
#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/keep.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/widgets/picture.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

constexpr const char* kTale =
    "The lighthouse keeper had not seen a ship in forty days when the Kestrel came round the "
    "point, sails torn and the crew singing anyway. \u201cCurly quotes\u201d \u2014 and dashes "
    "\u2014 keep their own glyphs, and so does the ellipsis\u2026";

// A line in six scripts, drawn by the theme's font and the built-in fallback faces: Latin with
// diacritics, Greek, Cyrillic, CJK, Arabic (joined, right to left) and emoji with a joiner and
// a variation selector (no built-in face has these emoji: each draws as the missing glyph, the
// joiner and selector as nothing).
constexpr const char* kScripts =
    "Cr\u00e8me br\u00fbl\u00e9e \u00b7 \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 "
    "\u00b7 \u041f\u0440\u0438\u0432\u0435\u0442 \u00b7 \u822a\u6d77\u65e5\u8a8c "
    "\u00b7 \u0645\u0631\u062d\u0628\u0627 \u00b7 \U0001f469\u200d\U0001f680 "
    "\u2764\ufe0f \u2713 \u2122";

constexpr const char* kLongName = "Captain Ada Reyes of the merchant ship Kestrel, Harbour Town";

// The sideways words' picture: it draws the same for the same theme, so it compares.
struct SidewaysWords {
  const ui::Theme* th;
  void operator()(gfx::Image& view, ui::Rect a) const {
    const char* words[] = {"Ship's log", "Cargo manifest", "Charts"};
    const Tone tones[] = {Tone::Title, Tone::Text, Tone::Highlight};
    for (int i = 0; i < 3; i++) {
      ui::drawTextSideways(view, *th, words[i], tones[i], a.X + 8 + i * (th->lineH + 16), a.Y + 4);
    }
  }
  bool operator==(const SidewaysWords&) const = default;
};

class TextScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    const ui::Theme* th = f.Theme();

    tonesSpec_.Y = top;
    ui::Window tones = f.Window(tonesSpec_);
    for (int t = 0; t < ui::ToneCount; t++) tones.Text(toneLines_[t], Tone(t));
    tones.End();

    fitSpec_.Y = top;
    ui::Window fit = f.Window(fitSpec_);
    fit.Text("Fit to 300, 200 and 100 pixels:", Tone::Section);
    for (double width : {300.0, 200.0, 100.0}) {
      fit.Text(ui::keepFit(f, kLongName, width), Tone::Text);
    }
    fit.Divider();
    fit.Text("Wrapped to the window (Window::Text wraps):", Tone::Section);
    fit.Text(kTale, Tone::Text);
    fit.Divider();
    fit.Text("Six scripts through the fallback faces:", Tone::Section);
    fit.Text(kScripts, Tone::Text);
    fit.Divider();
    fit.Text("A scrolling text, four lines at a time:", Tone::Section);
    scrollArea_ = ui::Rect{fit.ContentX(), fit.ContentY(), fit.InnerWidth(), 4.0 * th->lineH};
    fit.ScrollText(scroll_, twoTales_, Tone::Dim, 4);
    fit.End();

    // Sideways text, as rolled-up windows show their titles; drawn into a picture.
    sideSpec_.Y = top;
    ui::Window side = f.Window(sideSpec_);
    side.Text("Text turned a quarter turn, reading top to bottom:", Tone::Dim);
    ui::Picture(side, 200, SidewaysWords{th});
    side.End();
  }

  // Scrolls the text down with the wheel.
  std::optional<app::Devices> Script(int step) override {
    if (step > 0) return std::nullopt;
    return HoverAt(CentreX(scrollArea_), CentreY(scrollArea_)).Scroll(-1);
  }

 private:
  // What the windows show, made once.
  ui::WindowSpec tonesSpec_{.Title = "Tones", .Subtitle = "twelve colours", .X = 16, .Width = 200};
  ui::WindowSpec fitSpec_{.Title = "Fit and wrap", .X = 232, .Width = 420};
  ui::WindowSpec sideSpec_{.Title = "Sideways", .X = 668, .Width = 276};
  std::vector<std::string> toneLines_ = [] {
    std::vector<std::string> lines;
    for (int t = 0; t < ui::ToneCount; t++)
      lines.push_back(std::string(ui::ToneName(Tone(t))) + " tone");
    return lines;
  }();
  const std::string twoTales_ = std::string(kTale) + " " + kTale;
  ui::ScrollState scroll_;
  ui::Rect scrollArea_;
};

}  // namespace

std::unique_ptr<Scene> MakeText() {
  return std::make_unique<TextScene>();
}

}  // namespace kestrel::gallery
