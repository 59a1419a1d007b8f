// Theme: the loaded, ready-to-draw form of a theme description. Colours by tone, spacing,
// nine-slice pictures by name, the icon sheet, the cursor, the face and the line height.
//
// A theme is built once and never freed while the program runs; it is shared by reference (or
// shared_ptr) and never copied. Its lower-case fields are the toolkit's own: text, icon and
// cursor drawing read them directly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/embedfs/embedfs.hpp"
#include "client/gfx/gfx.hpp"
#include "client/imageset/imageset.hpp"
#include "client/ui/theme/nineslice.hpp"
#include "client/ui/theme/themefile.hpp"
#include "client/ui/theme/types.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::ui {

class Theme {
 public:
  Theme() = default;
  Theme(const Theme&) = delete;
  Theme& operator=(const Theme&) = delete;

  // Replaces the face with a TrueType or OpenType font at size pixels, with the built-in
  // fallback faces behind it (gfx::WithFallback). On a parse failure the theme stays as it was
  // and the font library's error is returned.
  Error SetFont(std::span<const uint8_t> data, double size);
  // Recomputes lineH from the face (or fontLineHeight when above 0).
  void setLineHeight();

  // The colour of a tone; tones outside 0..10 give the colour of Tone::Text.
  gfx::Color Color(Tone tone) const;
  int LineHeight() const { return lineH; }
  int IconSize() const { return iconSize; }
  // The larger of the theme's icon size and the item icons' cell size.
  int ItemIconSize() const;
  // The size at which name is drawn in full: the item cell size for an item icon that is not
  // a theme icon, else the theme's icon size.
  int FullIconSize(std::string_view name) const;
  // Whether name is a theme icon or an item icon.
  bool HasIcon(std::string_view name) const;
  // The advance width of text (its widest line).
  double TextWidth(std::string_view text) const;

  // The nine-slice named name, or nullptr when the theme has none (a missing picture is simply
  // not drawn).
  const NineSlice* nineSlice(std::string_view name) const;
  // Whether name is in the theme's own icon sheet.
  bool hasThemeIcon(std::string_view name) const;

  std::string Name;
  ui::Spacing Spacing;
  std::array<gfx::Color, ToneCount> colors{};  // used as premultiplied colours when scaling
  std::shared_ptr<gfx::Face> face;
  int lineH = 0;
  int fontLineHeight = 0;
  bool FontFallback = false;  // the bitmap face stands in for an unreadable font file
  std::map<std::string, NineSlice, std::less<>> images;
  gfx::Image icons;  // the icon sheet
  int iconSize = 0;
  std::map<std::string, int, std::less<>> iconIndex;  // name to cell position
  gfx::Image cursor;                                  // not Valid() when the theme has none
  int cursorHotX = 0, cursorHotY = 0;
  // Rotated text pictures by text, drawn white, lineH high; grows on use, never emptied.
  mutable std::map<std::string, gfx::Image, std::less<>> sideways;
};

// Builds a theme from a layered theme tree. prefix is where the theme's pictures sit inside an
// image set ("ui/<name>/"), or empty for no image-set patching.
Result<std::shared_ptr<Theme>> newTheme(const layeredFS& fsys, std::string_view prefix);

// The theme's pictures as sheets of cells for image-set patching: the images in name order,
// then the cursor, then the icon sheet with one cell per icon.
Result<std::vector<imageset::Sheet>> themeSheets(const layeredFS& fsys, std::string_view prefix,
                                                 const Spec& spec);

// Loads the built-in theme name ("frontier", "nautical", "pirate", "terminal").
Result<std::shared_ptr<Theme>> LoadNamedTheme(std::string_view name);
// The same over an assets tree of the caller's.
Result<std::shared_ptr<Theme>> loadNamedTheme(const embedfs::FS& assets, std::string_view name);

// Typographic punctuation turned into plain characters (dashes, ellipsis, curly quotes), in one
// left-to-right pass, for a face that lacks them. The toolkit's own drawing and measuring keep
// them: its faces have the fallbacks behind them, which draw them all.
std::string plainText(std::string_view text);
// The same into out, reusing its storage.
void plainTextInto(std::string& out, std::string_view text);
// The plain text of text: text itself when it has nothing to replace, else scratch filled with
// it. Drawing and measuring every tick so take no new storage.
std::string_view plainView(std::string_view text, std::string& scratch);
// Whether plainText would change text (drawing and measuring skip the copy when not).
bool hasTypography(std::string_view text);

}  // namespace kestrel::ui
