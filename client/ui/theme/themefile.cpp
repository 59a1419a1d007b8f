/*
 * Finds a theme's files, reads its theme.json into a Spec and tests it. ThemeFS stacks the theme's
 * own folder over the shared assets tree, so layeredFS::Open serves the theme's copy of a file
 * before a shared one of the same name. readSpec is the usual entry: it opens theme.json through
 * that tree, ParseSpec decodes it and runs the in-memory tests, and CheckFiles then decodes every
 * named picture through the same tree and tests its dimensions. decode and parseColor are the
 * helpers those steps share.
 */
#include "client/ui/theme/themefile.hpp"

#include "client/catalogfiles/catalogfiles.hpp"
#include "shared/jsonread/jsonread.hpp"

namespace kestrel::ui {

// Indexed by a tone's integer value, so the order must match the Tone enumerators; testSpec also
// checks colours in this order.
const std::array<const char*, ToneCount> colorNames = {
    "text", "dim",  "title",   "highlight", "disabled", "good",
    "bad",  "warn", "warnRed", "warnPink",  "section",
};

const std::array<const char*, 18> requiredImages = {
    "panel",    "titlebar",      "row_highlight", "row_hover", "tab",           "tab_active",
    "button",   "button_active", "input",         "slot",      "slot_equipped", "bar_frame",
    "bar_fill", "bar_wound",     "keycap",        "badge",     "scrollbar",     "scroll_thumb",
};

// Any value outside 0..ToneCount-1, such as Tone(11) or a negative one, gets the empty string
// instead of reading past the array.
const char* ToneName(Tone t) {
  int i = static_cast<int>(t);
  return i >= 0 && i < ToneCount ? colorNames[i] : "";
}

// Layers are tried front to back and the first that reads the file wins. Only the first failure is
// kept, so when every layer fails the caller sees the theme folder's error rather than the shared
// tree's. With no layers at all, a not-exist error is built so callers can still test for
// embedfs::ErrNotExist.
Result<embedfs::Bytes> layeredFS::Open(std::string_view name) const {
  Error first;
  for (const embedfs::FS& layer : layers) {
    auto data = layer.ReadFile(name);
    if (data) return data;
    if (!first) first = data.error();
  }
  if (!first)
    first = Error::WithCause(
        Sprintf("open %.*s: file does not exist", static_cast<int>(name.size()), name.data()),
        embedfs::ErrNotExist);
  return Fail(first);
}

Result<layeredFS> ThemeFS(std::string_view name) {
  return ThemeFS(catalogfiles::Assets(), name);
}

Result<layeredFS> ThemeFS(const embedfs::FS& assets, std::string_view name) {
  // An invalid name gets the tree's own error, whatever the tree holds; a valid one that names
  // no folder with a theme.json is no theme.
  if (!embedfs::ValidPath(name)) return Fail(assets.Sub(name).error());
  auto noTheme = [&] { return Fail(Errorf("ui: no theme %s", Quote(name).c_str())); };
  auto themes = assets.Sub("themes");
  if (!themes) return noTheme();
  auto dir = themes->Sub(name);
  if (!dir) return noTheme();
  auto info = dir->Stat("theme.json");
  if (!info || info->IsDir) return noTheme();
  // The theme folder comes first so its files shadow same-named shared assets; the assets tree
  // answers everything else.
  return layeredFS(std::vector<embedfs::FS>{*dir, assets});
}

namespace {

namespace jr = jsonread;

// Field readers bound to their destination, so each record reads as a list of its keys.
jr::Field str(std::string_view name, std::string& out) {
  // The lambda holds a reference to out, so the Field must be used while the destination lives;
  // every use here reads within the same decode call.
  return {name,
          [&out](const jr::Value& v, const std::string& p) { return jr::ReadString(v, p, out); }};
}
jr::Field num(std::string_view name, int& out) {
  return {name,
          [&out](const jr::Value& v, const std::string& p) { return jr::ReadInt(v, p, out); }};
}
template <typename Read>
jr::Field field(std::string_view name, Read read) {
  return {name, std::move(read)};
}

Error readImage(const jr::Value& v, const std::string& path, Spec::ImageSpec& im) {
  return jr::ReadObject(
      v, path,
      {
          str("file", im.File),
          field("insets", [&](const jr::Value& x,
                              const std::string& p) { return jr::ReadInts(x, p, im.Insets); }),
          field("tile", [&](const jr::Value& x,
                            const std::string& p) { return jr::ReadBool(x, p, im.Tile); }),
      });
}

// Decoding only fills s; whether required values are present and sensible is left to testSpec,
// which runs afterwards.
Error decodeSpec(const jr::Value& v, Spec& s) {
  return jr::ReadObject(
      v, "",
      {
          field("font",
                [&](const jr::Value& x, const std::string& p) {
                  return jr::ReadObject(x, p,
                                        {
                                            str("file", s.Font.File),
                                            field("size",
                                                  [&](const jr::Value& y, const std::string& q) {
                                                    return jr::ReadFloat(y, q, s.Font.Size);
                                                  }),
                                            num("lineHeight", s.Font.LineHeight),
                                        });
                }),
          field("colors",
                [&](const jr::Value& x, const std::string& p) {
                  return jr::ReadTable(
                      x, p, s.Colors, [](const jr::Value& y, const std::string& q, std::string& c) {
                        return jr::ReadString(y, q, c);
                      });
                }),
          field("spacing",
                [&](const jr::Value& x, const std::string& p) {
                  return jr::ReadObject(x, p,
                                        {
                                            num("padding", s.Spacing.Padding),
                                            num("rowPad", s.Spacing.RowPad),
                                            num("gap", s.Spacing.Gap),
                                            num("margin", s.Spacing.Margin),
                                        });
                }),
          field("images",
                [&](const jr::Value& x, const std::string& p) {
                  return jr::ReadTable(x, p, s.Images, readImage);
                }),
          field("icons",
                [&](const jr::Value& x, const std::string& p) {
                  return jr::ReadObject(x, p,
                                        {
                                            str("file", s.Icons.File),
                                            num("size", s.Icons.Size),
                                            field("names",
                                                  [&](const jr::Value& y, const std::string& q) {
                                                    return jr::ReadStrings(y, q, s.Icons.Names);
                                                  }),
                                        });
                }),
          field("cursor",
                [&](const jr::Value& x, const std::string& p) {
                  return jr::ReadObject(x, p,
                                        {
                                            str("file", s.Cursor.File),
                                            num("hotX", s.Cursor.HotX),
                                            num("hotY", s.Cursor.HotY),
                                        });
                }),
      });
}

// The tests of a decoded description, in their order.
Error testSpec(const Spec& s) {
  // A missing colour is looked up as empty text, which parseColor rejects with its format message,
  // so absence and a malformed value fail alike; colour names beyond colorNames are never tested.
  for (const char* name : colorNames) {
    auto it = s.Colors.find(name);
    auto c = parseColor(it == s.Colors.end() ? std::string_view() : it->second);
    if (!c) return Wrap(Sprintf("ui: theme.json color %s", Quote(name).c_str()), c.error());
  }
  // Only required names are tested here for a file and non-negative insets; other images are
  // checked only when CheckFiles decodes every entry.
  for (const char* name : requiredImages) {
    auto it = s.Images.find(name);
    if (it == s.Images.end() || it->second.File.empty())
      return Errorf("ui: theme.json has no image %s", Quote(name).c_str());
    for (int inset : it->second.Insets) {
      if (inset < 0)
        return Errorf("ui: theme.json image %s has a negative inset", Quote(name).c_str());
    }
  }
  if (s.Icons.File.empty() || s.Icons.Size <= 0 || s.Icons.Names.empty())
    return Error::New("ui: theme.json icons need a file, a size and names");
  // Written as !(Size > 0) so a NaN size fails too, since every comparison with NaN is false.
  if (!(s.Font.Size > 0)) return Error::New("ui: theme.json font size must be positive");
  return {};
}

}  // namespace

// *spec is cleared first and the result is decoded into a local that is moved in only after every
// test passes, so a failure never leaves a half-filled spec.
Error ParseSpec(std::span<const uint8_t> data, Spec* spec) {
  *spec = Spec{};
  auto v = jsonread::Parse(data);
  if (!v) return Wrap("ui: theme.json", v.error());
  Spec s;
  if (Error e = decodeSpec(*v, s)) return Wrap("ui: theme.json", e);
  // testSpec's messages already begin with "ui: theme.json", so they are returned without another
  // wrap.
  if (Error e = testSpec(s)) return e;
  *spec = std::move(s);
  return {};
}

Error CheckFiles(const Spec& spec, const layeredFS& fsys) {
  // std::map iterates in key order, so among several bad images the alphabetically first name is
  // reported.
  for (const auto& [name, entry] : spec.Images) {
    auto pic = decode(fsys, entry.File);
    if (!pic) return Wrap(Sprintf("ui: image %s", Quote(name).c_str()), pic.error());
    // The insets must leave at least one pixel between opposite edges: a 16-pixel-wide image with
    // left and right insets of 8 fails, since 16 >= 16, while 7 and 8 pass.
    const auto& in = entry.Insets;
    // Sums in 64 bits: insets near INT_MAX must fail the test, not overflow.
    if (int64_t{in[0]} + in[2] >= pic->W || int64_t{in[1]} + in[3] >= pic->H)
      return Errorf("ui: image %s (%dx%d) is too small for insets [%d %d %d %d]",
                    Quote(name).c_str(), pic->W, pic->H, in[0], in[1], in[2], in[3]);
  }
  auto sheet = decode(fsys, spec.Icons.File);
  if (!sheet) return Wrap("ui: icons", sheet.error());
  int size = spec.Icons.Size;
  // size is tested before the modulo so a zero size cannot divide by zero. A 64x32 sheet with size
  // 16 is a 4 by 2 grid of 8 cells, so nine names fail below; a 64x40 sheet fails here.
  if (size <= 0 || sheet->W % size != 0 || sheet->H % size != 0)
    return Errorf("ui: icons sheet %dx%d isn't a grid of %dpx cells", sheet->W, sheet->H, size);
  int64_t cells = int64_t{sheet->W / size} * (sheet->H / size);
  if (cells < static_cast<int64_t>(spec.Icons.Names.size()))
    return Errorf("ui: icons sheet has %lld cells for %zu names", static_cast<long long>(cells),
                  spec.Icons.Names.size());
  // The cursor is optional: an empty file skips it, and only its decoding is tested, not its size
  // or hot spot.
  if (!spec.Cursor.File.empty()) {
    auto cur = decode(fsys, spec.Cursor.File);
    if (!cur) return Wrap("ui: cursor", cur.error());
  }
  return {};
}

Error readSpec(const layeredFS& fsys, Spec* spec) {
  *spec = Spec{};
  auto data = fsys.Open("theme.json");
  if (!data) return Wrap("ui: read theme.json", data.error());
  // ParseSpec clears *spec on its own failure, but a CheckFiles failure comes after the spec was
  // filled, so on that path *spec holds the decoded description.
  if (Error e = ParseSpec(*data, spec)) return e;
  if (Error e = CheckFiles(*spec, fsys)) return e;
  return {};
}

Result<gfx::Picture> decode(const layeredFS& fsys, std::string_view file) {
  auto data = fsys.Open(file);
  if (!data) return Fail(data.error());
  auto pic = gfx::DecodePNG(*data);
  if (!pic)
    return Fail(
        Wrap(Sprintf("decode %.*s", static_cast<int>(file.size()), file.data()), pic.error()));
  return pic;
}

Result<gfx::Color> parseColor(std::string_view text) {
  std::string_view s = text;
  // Only one leading '#' is removed, so "##112233" is seven characters and fails the length test.
  if (s.starts_with('#')) s.remove_prefix(1);
  std::string digits(s);
  if (digits.size() == 6) {
    digits += "ff";
  } else if (digits.size() != 8) {
    return Fail(Errorf("want #rrggbb or #rrggbbaa, got %s", Quote(text).c_str()));
  }
  uint32_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return Fail(Errorf("bad hex %s", Quote(text).c_str()));
    // Eight hex digits fill exactly 32 bits. For example "#1a2b3c" becomes "1a2b3cff", v =
    // 0x1a2b3cff, and the shifts below give R 0x1a, G 0x2b, B 0x3c, A 0xff.
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return gfx::Color{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

}  // namespace kestrel::ui
