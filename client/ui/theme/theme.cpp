/*
 * Builds a ready-to-draw Theme from a theme description in a layered file tree, and supplies the
 * text helpers used when drawing. newTheme reads and checks the description first. When a prefix
 * is given and image sets exist, it has themeSheets cut the pictures into named cells and
 * patchTheme let the sets redraw them. It then fills colours, font, nine-slices, icon sheet and
 * cursor, taking a patched picture over the theme's own file when there is one. loadNamedTheme
 * wires this to the built-in assets with the prefix "ui/<name>/".
 */
#include "client/ui/theme/theme.hpp"

#include <algorithm>

#include "client/catalogfiles/catalogfiles.hpp"
#include "client/icons/icons.hpp"
#include "shared/log/log.hpp"

namespace kestrel::ui {

// The face is replaced only after the font parses. lineH is recomputed last because it depends on
// the new face's ascent and descent.
Error Theme::SetFont(std::span<const uint8_t> data, double size) {
  auto f = gfx::NewTrueTypeFace(data, size);
  if (!f) return f.error();
  // What the theme's font lacks (other scripts, symbols) comes from the built-in fallbacks.
  face = gfx::WithFallback(std::move(*f));
  // Clears the flag newTheme sets when the bitmap face stood in for a missing font file.
  FontFallback = false;
  setLineHeight();
  // The printable ASCII glyphs are made now, so that a number or word first shown late (a
  // download's speed, a time left) does not make a tick fill the glyph cache.
  std::string ascii;
  // Covers the 95 characters from 0x20 to 0x7E.
  for (char c = ' '; c <= '~'; c++) ascii += c;
  (void)face->Advance(ascii);
  return {};
}

void Theme::setLineHeight() {
  // Adding 0.5 before truncating rounds to the nearest pixel; for example, ascent 9.6 plus descent
  // 3.1 gives 12.7, then 13.2, so 13. With no face the height is 0.
  lineH = face ? static_cast<int>(face->Ascent() + face->Descent() + 0.5) : 0;
  // A positive fontLineHeight always overrides the face's own height; for example, 20 gives 20.
  if (fontLineHeight > 0) lineH = fontLineHeight;
}

gfx::Color Theme::Color(Tone tone) const {
  int i = static_cast<int>(tone);
  // Any out-of-range tone, such as 11 or -1, gets index 0.
  return i >= 0 && i < ToneCount ? colors[i] : colors[0];
}

int Theme::ItemIconSize() const {
  // For example, theme icons of 16 and item cells of 24 give 24.
  return std::max(iconSize, icons::CellSize());
}

int Theme::FullIconSize(std::string_view name) const {
  // A name in both sheets counts as a theme icon. A name in neither also gets iconSize.
  return !hasThemeIcon(name) && icons::Has(name) ? icons::CellSize() : iconSize;
}

bool Theme::HasIcon(std::string_view name) const {
  return hasThemeIcon(name) || icons::Has(name);
}

bool Theme::hasThemeIcon(std::string_view name) const {
  // The std::less<> comparator lets a string_view be looked up without building a std::string.
  return iconIndex.find(name) != iconIndex.end();
}

// Each line is measured separately and the widest is kept. With 7-pixel glyphs, "ab\nabcd" gives
// max(14, 28) = 28, and a trailing newline adds an empty line of width 0.
double Theme::TextWidth(std::string_view text) const {
  if (!face) return 0;
  std::string_view rest = text;
  double widest = 0;
  for (;;) {
    size_t nl = rest.find('\n');
    widest = std::max(widest, face->Advance(rest.substr(0, nl)));
    // The check comes after measuring so the last line, or a text with no newline, is counted;
    // substr(0, npos) takes the rest.
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return widest;
}

const NineSlice* Theme::nineSlice(std::string_view name) const {
  auto it = images.find(name);
  return it == images.end() ? nullptr : &it->second;
}

// Any 0xE2 byte counts, so other characters with that lead byte also take the copying path, where
// plainTextInto passes them through unchanged.
bool hasTypography(std::string_view text) {
  // Every replaced character is a three-byte sequence E2 80 xx.
  return text.find('\xE2') != std::string_view::npos;
}

void plainTextInto(std::string& out, std::string_view text) {
  out.clear();
  if (!hasTypography(text)) {
    out.assign(text);
    return;
  }
  // Each replacement writes at most three bytes for three input bytes, so the output never
  // outgrows this reservation.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    // i + 2 < size makes sure the third byte exists, so a cut-off E2 80 at the end is copied as it
    // is.
    if (text[i] == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80') {
      const char* by = nullptr;
      switch (static_cast<unsigned char>(text[i + 2])) {
        case 0x93:  // en dash
        case 0x94:  // em dash
          by = "-";
          break;
        case 0xA6:  // ellipsis
          by = "...";
          break;
        case 0x98:  // left and right single quotes
        case 0x99:
          by = "'";
          break;
        case 0x9C:  // left and right double quotes
        case 0x9D:
          by = "\"";
          break;
      }
      if (by) {
        out += by;
        // With the loop's own i++, this skips all three bytes of the replaced character.
        i += 2;
        continue;
      }
    }
    // An E2 80 sequence with no replacement falls through to here, and the following iterations
    // copy its other bytes, so the character survives intact.
    out += text[i];
  }
}

// The view points into either text or scratch, so it is valid only while the one it points into is
// unchanged.
std::string_view plainView(std::string_view text, std::string& scratch) {
  if (!hasTypography(text)) return text;
  plainTextInto(scratch, text);
  return scratch;
}

std::string plainText(std::string_view text) {
  std::string out;
  plainTextInto(out, text);
  return out;
}

Result<std::vector<imageset::Sheet>> themeSheets(const layeredFS& fsys, std::string_view prefix,
                                                 const Spec& spec) {
  std::vector<imageset::Sheet> sheets;
  std::string pre(prefix);
  // Each whole picture becomes one sheet with a single cell covering it, named prefix plus file
  // name. A decode failure aborts the whole list.
  auto whole = [&](const std::string& file) -> Error {
    auto pic = decode(fsys, file);
    if (!pic) return pic.error();
    gfx::IRect all{0, 0, pic->W, pic->H};
    sheets.push_back({pre + file, std::move(*pic), {production::Cell{pre + file, all}}});
    return {};
  };
  for (const auto& [name, entry] : spec.Images) {  // std::map: names in byte order
    if (Error e = whole(entry.File)) return Fail(e);
  }
  if (!spec.Cursor.File.empty()) {
    if (Error e = whole(spec.Cursor.File)) return Fail(e);
  }
  auto pic = decode(fsys, spec.Icons.File);
  if (!pic) return Fail(pic.error());
  int size = spec.Icons.Size;
  // A size of 0 gives 0 columns instead of a division. The icon sheet is still added, with no
  // cells.
  int columns = size > 0 ? pic->W / size : 0;
  imageset::Sheet icons{pre + "icons", std::move(*pic), {}};
  if (columns > 0) {
    for (size_t j = 0; j < spec.Icons.Names.size(); j++) {
      // Cells run left to right, then down. A 48-wide sheet of 16px cells has 3 columns, so name j
      // = 1 sits at (16, 0).
      gfx::IRect cell{static_cast<int>(j % columns) * size, static_cast<int>(j / columns) * size,
                      size, size};
      icons.Cells.push_back({pre + "icons/" + spec.Icons.Names[j] + ".png", cell});
    }
  }
  sheets.push_back(std::move(icons));
  return sheets;
}

namespace {

// Turns a prefix like "ui/fixture/" into "ui/fixture" for the log line.
std::string_view trimSlashes(std::string_view s) {
  while (s.starts_with('/')) s.remove_prefix(1);
  while (s.ends_with('/')) s.remove_suffix(1);
  return s;
}

// The theme's pictures as image-set folders have redrawn them, keyed by file name ("icons" for
// the icon sheet). Logs one line for the whole theme.
Result<std::map<std::string, gfx::Picture>> patchTheme(const layeredFS& fsys,
                                                       std::string_view prefix, const Spec& spec) {
  std::map<std::string, gfx::Picture> patched;
  auto sheets = themeSheets(fsys, prefix, spec);
  if (!sheets) return Fail(sheets.error());
  int replaced = 0, total = 0, scaled = 0;
  for (imageset::Sheet& sheet : *sheets) {
    total += static_cast<int>(sheet.Cells.size());
    // The sheet's picture is moved out, since the sheet is not used again.
    auto r = imageset::PatchQuiet(std::move(sheet.Image), sheet.Cells);
    replaced += r.Replaced;
    scaled += r.Scaled;
    std::string_view key = sheet.What;
    // Stripping the prefix leaves the plain file name, or "icons", which are the keys newTheme's
    // picture lookup uses.
    if (key.starts_with(prefix)) key.remove_prefix(prefix.size());
    patched[std::string(key)] = std::move(r.Pic);
  }
  std::string_view label = trimSlashes(prefix);
  log::Printf("images: %.*s theme: %d of %d from %s (%d scaled to fit)",
              static_cast<int>(label.size()), label.data(), replaced, total,
              imageset::SetNames().c_str(), scaled);
  return patched;
}

}  // namespace

Result<std::shared_ptr<Theme>> newTheme(const layeredFS& fsys, std::string_view prefix) {
  Spec spec;
  if (Error e = readSpec(fsys, &spec)) return Fail(e);

  std::map<std::string, gfx::Picture> patched;
  // Patching runs only when there is a prefix and at least one image-set folder. Otherwise patched
  // stays empty and every picture comes from the theme's own files.
  if (!prefix.empty() && !imageset::SetNames().empty()) {
    auto p = patchTheme(fsys, prefix, spec);
    if (!p) return Fail(p.error());
    patched = std::move(*p);
  }
  // A patched picture when an image set redrew it, else the theme's own file. The description's
  // tests decoded every file already, so decoding cannot fail here.
  auto picture = [&](const std::string& file) -> gfx::Picture {
    if (auto it = patched.find(file); it != patched.end()) return it->second;
    if (file == spec.Icons.File) {
      // The icon sheet is keyed "icons" rather than by its file name, so it needs this second
      // lookup.
      if (auto it = patched.find("icons"); it != patched.end()) return it->second;
    }
    auto pic = decode(fsys, file);
    return pic ? std::move(*pic) : gfx::Picture{};
  };

  auto t = std::make_shared<Theme>();
  t->Spacing = spec.Spacing;
  for (int i = 0; i < ToneCount; i++) {
    // A colour that fails to parse leaves its entry at the zero value set by the array's
    // initializer.
    auto c = parseColor(spec.Colors[colorNames[i]]);
    if (c) t->colors[i] = *c;
  }
  // This is set before either font branch because setLineHeight reads it.
  t->fontLineHeight = spec.Font.LineHeight;
  // Only a font file that cannot be opened falls back to the bitmap face. A file that opens but
  // does not parse fails the whole theme.
  if (auto font = fsys.Open(spec.Font.File); !font) {
    t->face = gfx::BitmapFace();
    t->FontFallback = true;
    t->setLineHeight();
  } else if (Error e = t->SetFont(*font, spec.Font.Size)) {
    return Fail(Wrap(Sprintf("ui: font %s", spec.Font.File.c_str()), e));
  }

  for (const auto& [name, entry] : spec.Images) {
    gfx::Picture pic = picture(entry.File);
    NineSlice ns;
    ns.img = gfx::Image::FromPicture(pic);
    ns.w = pic.W;
    ns.h = pic.H;
    // The four insets are read in the order left, top, right, bottom.
    ns.left = entry.Insets[0];
    ns.top = entry.Insets[1];
    ns.right = entry.Insets[2];
    ns.bottom = entry.Insets[3];
    ns.tile = entry.Tile;
    t->images.emplace(name, std::move(ns));
  }

  t->icons = gfx::Image::FromPicture(picture(spec.Icons.File));
  t->iconSize = spec.Icons.Size;
  for (size_t i = 0; i < spec.Icons.Names.size(); i++)
    t->iconIndex[spec.Icons.Names[i]] = static_cast<int>(i);

  // With no cursor file, cursor stays not Valid() and the hot spot stays 0, 0.
  if (!spec.Cursor.File.empty()) {
    t->cursor = gfx::Image::FromPicture(picture(spec.Cursor.File));
    t->cursorHotX = spec.Cursor.HotX;
    t->cursorHotY = spec.Cursor.HotY;
  }
  return t;
}

Result<std::shared_ptr<Theme>> LoadNamedTheme(std::string_view name) {
  return loadNamedTheme(catalogfiles::Assets(), name);
}

Result<std::shared_ptr<Theme>> loadNamedTheme(const embedfs::FS& assets, std::string_view name) {
  auto fsys = ThemeFS(assets, name);
  if (!fsys) return Fail(fsys.error());
  std::string n(name);
  // The prefix places the theme's pictures under ui/<name>/ inside each image set.
  auto t = newTheme(*fsys, "ui/" + n + "/");
  if (!t) return Fail(Wrap(Sprintf("ui: theme %s", Quote(n).c_str()), t.error()));
  (*t)->Name = n;
  return t;
}

}  // namespace kestrel::ui
