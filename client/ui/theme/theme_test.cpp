/*
 * Tests theme parsing and building against small themes held in memory, plus the built-in themes.
 * PNG, ThemeJSON and ThemeFiles build a valid tree of a description and solid-colour pictures, and
 * each test derives a failing case by editing one entry. The tests cover colour and description
 * parsing, the file checks of readSpec, the layered theme lookup and theme building. They also
 * cover icon sizing against the item sheet, punctuation replacement, image-set patching and
 * loading by name. The last tests change process-wide state: icons::Init, imageset::setDirs and a
 * captured log.
 */
#include "client/ui/theme/theme.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <map>
#include <string>

#include "client/catalogfiles/catalogfiles.hpp"
#include "client/icons/icons.hpp"
#include "client/imageset/imageset.hpp"
#include "shared/log/log.hpp"

namespace kestrel::ui {
namespace {

using Files = std::map<std::string, std::string>;

// Fills every pixel with one colour and returns the encoded bytes as a string, ready to be a file
// in a map tree.
std::string PNG(int w, int h, gfx::Color c = {200, 100, 50, 255}) {
  gfx::Picture p = gfx::Picture::New(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.Set(x, y, c);
  auto bytes = gfx::EncodePNG(p);
  return std::string(bytes->begin(), bytes->end());
}

// A small valid theme: eighteen 16 x 16 images with insets 4, a 48 x 16 icon sheet of three
// cells, a cursor and no font file (so the bitmap face stands in).
std::string ThemeJSON(const std::string& extra_images = "", const std::string& colors = "") {
  // Each required image gets insets of 4 and a trailing comma, so the fixed tab_x entry closes the
  // object. Any extra_images text must also end in a comma.
  std::string images;
  for (const char* name : requiredImages)
    images += Sprintf("\"%s\": {\"file\": \"%s.png\", \"insets\": [4, 4, 4, 4]},", name, name);
  // The default colours include "dim" without a '#' and "section" with an alpha of 0x80, so both
  // forms are exercised.
  std::string c = colors.empty() ? R"("text": "#d8f3f8", "dim": "8fb3bd", "title": "#ffffff",
      "highlight": "#ffc94a", "disabled": "#5a6f78", "good": "#6fe39a", "bad": "#ff6b6b",
      "warn": "#ffa63d", "warnRed": "#ff4d4d", "warnPink": "#ff5ce6", "section": "#5fd6e880")"
                                 : colors;
  // The icon names list "heart" twice. ThemeFiles provides no m5x7.ttf, so a theme built from this
  // uses the bitmap face.
  return R"({"font": {"file": "m5x7.ttf", "size": 16, "lineHeight": 0},
    "colors": {)" +
         c + R"(},
    "spacing": {"padding": 6, "rowPad": 2, "gap": 4, "margin": 8},
    "images": {)" +
         images + extra_images +
         R"("tab_x": {"file": "tab.png", "insets": [5,5,5,5], "tile": true}},
    "icons": {"file": "icons.png", "size": 16, "names": ["heart", "item:iron", "heart"]},
    "cursor": {"file": "cursor.png", "hotX": 1, "hotY": 2}})";
}

Files ThemeFiles(const std::string& json = ThemeJSON()) {
  // 48 x 16 gives exactly three 16px cells for the three icon names.
  Files f{{"theme.json", json}, {"icons.png", PNG(48, 16)}, {"cursor.png", PNG(12, 12)}};
  // Each 16-pixel image leaves an 8-pixel middle after insets of 4 and 4.
  for (const char* name : requiredImages) f[std::string(name) + ".png"] = PNG(16, 16);
  return f;
}

// Parses description bytes alone, with no file tree, so no picture checks run.
Error Parse(const std::string& json) {
  Spec spec;
  return ParseSpec({reinterpret_cast<const uint8_t*>(json.data()), json.size()}, &spec);
}

using log::Captured;

// An empty err means the text must parse to want. "+1234567" has eight characters, so it passes
// the length test and fails on the '+'. "##123456" loses one '#' and is left with seven.
TEST(ParseColor, FormsAndFailures) {
  struct Case {
    const char* text;
    gfx::Color want;
    const char* err;
  } cases[] = {
      {"d8f3f8", {0xd8, 0xf3, 0xf8, 0xff}, ""},
      {"#d8f3f880", {0xd8, 0xf3, 0xf8, 0x80}, ""},
      {"#ABCdef", {0xab, 0xcd, 0xef, 0xff}, ""},
      {"#12345g", {}, "bad hex \"#12345g\""},
      {"#1234567", {}, "want #rrggbb or #rrggbbaa, got \"#1234567\""},
      {"", {}, "want #rrggbb or #rrggbbaa, got \"\""},
      {"##123456", {}, "want #rrggbb or #rrggbbaa, got \"##123456\""},
      {"+1234567", {}, "bad hex \"+1234567\""},
  };
  for (const Case& c : cases) {
    auto got = parseColor(c.text);
    if (*c.err) {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error().message(), c.err);
    } else {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, c.want) << c.text;
    }
  }
}

TEST(ParseSpec, RulesInTheirOrder) {
  // The EXPECT_NE makes a case fail loudly when its from text no longer occurs in the template,
  // instead of silently testing the unedited description.
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  const std::string ok = ThemeJSON();
  struct Case {
    std::string json;
    std::string err;  // a trailing '*' matches any rest
  } cases[] = {
      {"{", "ui: theme.json: *"},
      {replace(ok, "\"size\": 16,", "\"size\": \"16\","), "ui: theme.json: *"},
      {replace(ok, R"("warn": "#ffa63d",)", ""),
       R"(ui: theme.json color "warn": want #rrggbb or #rrggbbaa, got "")"},
      // Two bad colours: the first in tone order is reported.
      {replace(replace(ok, R"("warn": "#ffa63d",)", ""), "\"#d8f3f8\"", "\"#12345g\""),
       R"(ui: theme.json color "text": bad hex "#12345g")"},
      {replace(ok, R"("row_hover": {"file": "row_hover.png", "insets": [4, 4, 4, 4]},)", ""),
       R"(ui: theme.json has no image "row_hover")"},
      {replace(ok, R"("file": "panel.png")", R"("file": "")"),
       R"(ui: theme.json has no image "panel")"},
      {replace(ok, R"("keycap.png", "insets": [4, 4, 4, 4])", R"("keycap.png", "insets": [4, -1])"),
       R"(ui: theme.json image "keycap" has a negative inset)"},
      // A bad colour is reported before a bad image.
      {replace(replace(ok, R"("file": "panel.png")", R"("file": "")"), "\"8fb3bd\"", "\"8fb3b\""),
       R"(ui: theme.json color "dim": want #rrggbb or #rrggbbaa, got "8fb3b")"},
      {replace(ok, R"("names": ["heart", "item:iron", "heart"])", R"("names": [])"),
       "ui: theme.json icons need a file, a size and names"},
      {replace(ok, R"("icons.png", "size": 16)", R"("icons.png", "size": 0)"),
       "ui: theme.json icons need a file, a size and names"},
      {replace(ok, R"("size": 16, "lineHeight")", R"("size": 0, "lineHeight")"),
       "ui: theme.json font size must be positive"},
      // Only required images must have non-negative insets.
      {replace(ok, R"("tab_x": {"file": "tab.png", "insets": [5,5,5,5])",
               R"("tab_x": {"file": "tab.png", "insets": [-5])"),
       ""},
      // Nothing may follow the object, not even after a NUL byte.
      {ok + std::string(1, '\0') + "junk", "ui: theme.json: json: a NUL byte at offset *"},
      {replace(ok, R"("names": ["heart", "item:iron", "heart"])", R"("names": "heart")"),
       "ui: theme.json: json: icons.names: want an array, got string"},
      // Member names in any case (long s folds onto s), unknown members ignored.
      {replace(ok, "\"icons\": {", "\"ICON\u017f\": {"), ""},
      {replace(replace(ok, "\"font\"", "\"FONT\""), "\"spacing\"", "\"extra\": 1, \"Spacing\""),
       ""},
  };
  // A trailing '*' makes the case a prefix match, used where the message ends in parser detail.
  for (const Case& c : cases) {
    Error err = Parse(c.json);
    if (c.err.empty()) {
      EXPECT_FALSE(err) << err.message();
    } else if (c.err.ends_with('*')) {
      ASSERT_TRUE(err);
      EXPECT_TRUE(err.message().starts_with(c.err.substr(0, c.err.size() - 1))) << err.message();
    } else {
      EXPECT_EQ(err.message(), c.err);
    }
  }
}

// Short insets are padded with zeros. A fifth entry, even a string, does not fail the parse and is
// dropped. The second parse reuses the filled spec and shows that a failure leaves no earlier
// images behind.
TEST(ParseSpec, FillsTheRecordOrLeavesItEmpty) {
  std::string json = ThemeJSON(R"("short": {"file": "a.png", "insets": [1, 2]},
                                  "long": {"file": "a.png", "insets": [1, 2, 3, 4, "five"]},)");
  Spec spec;
  ASSERT_FALSE(ParseSpec({reinterpret_cast<const uint8_t*>(json.data()), json.size()}, &spec));
  EXPECT_EQ(spec.Font.Size, 16);
  EXPECT_EQ(spec.Spacing, (ui::Spacing{6, 2, 4, 8}));
  EXPECT_EQ(spec.Images["short"].Insets, (std::array<int, 4>{1, 2, 0, 0}));
  EXPECT_EQ(spec.Images["long"].Insets, (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(spec.Images["tab_x"].Tile);
  EXPECT_EQ(spec.Cursor.HotY, 2);

  std::string bad = "{\"font\": {\"size\": 0}}";
  EXPECT_TRUE(ParseSpec({reinterpret_cast<const uint8_t*>(bad.data()), bad.size()}, &spec));
  EXPECT_TRUE(spec.Images.empty());
  EXPECT_EQ(spec.Font.Size, 0);
}

TEST(CheckFiles, PictureTests) {
  // Runs readSpec over a single-layer tree and returns the message, which is empty on success.
  auto check = [](Files files) {
    Spec spec;
    return readSpec(layeredFS(embedfs::FS::Map(files)), &spec).message();
  };
  Files ok = ThemeFiles();
  EXPECT_EQ(check(ok), "");

  Files f = ok;
  f.erase("panel.png");
  EXPECT_EQ(check(f), R"(ui: image "panel": open panel.png: file does not exist)");
  f = ok;
  f["badge.png"] = "junk";
  EXPECT_TRUE(check(f).starts_with(R"(ui: image "badge": decode badge.png: )")) << check(f);
  f = ok;
  f["slot.png"] = PNG(8, 9);  // 4 + 4 is not below 8
  EXPECT_EQ(check(f), R"(ui: image "slot" (8x9) is too small for insets [4 4 4 4])");
  f = ok;
  // 9 wide leaves a one-pixel middle, which is enough.
  f["slot.png"] = PNG(9, 9);
  EXPECT_EQ(check(f), "");
  f = ok;
  // 40 is not a whole number of 16px cells. In the next case, 32 is two cells, one short for three
  // names.
  f["icons.png"] = PNG(40, 16);
  EXPECT_EQ(check(f), "ui: icons sheet 40x16 isn't a grid of 16px cells");
  f = ok;
  f["icons.png"] = PNG(32, 16);
  EXPECT_EQ(check(f), "ui: icons sheet has 2 cells for 3 names");
  f = ok;
  f.erase("icons.png");
  EXPECT_EQ(check(f), "ui: icons: open icons.png: file does not exist");
  f = ok;
  f.erase("cursor.png");
  EXPECT_EQ(check(f), "ui: cursor: open cursor.png: file does not exist");
  f = ok;
  f.erase("theme.json");
  EXPECT_EQ(check(f), "ui: read theme.json: open theme.json: file does not exist");
}

// The theme's folder is layered over the asset root. A folder without theme.json, such as "empty",
// is no theme, and empty, absolute or ".." names are rejected before any lookup.
TEST(ThemeFS, LayeredLookup) {
  Files assets{{"m5x7.ttf", "font bytes"},
               {"themes/mine/theme.json", "{}"},
               {"themes/mine/m5x7.ttf", "own font"},
               {"themes/mine/panel.png", "p"},
               {"themes/empty/panel.png", "p"}};
  auto tree = embedfs::FS::Map(assets);
  auto fsys = ThemeFS(tree, "mine");
  ASSERT_TRUE(fsys) << fsys.error().message();
  EXPECT_EQ(fsys->Open("panel.png")->view(), "p");
  EXPECT_EQ(fsys->Open("m5x7.ttf")->view(), "own font");  // the theme's folder comes first
  // The shared font at the root, and the first layer's error when nothing has the file.
  auto other =
      ThemeFS(embedfs::FS::Map({{"m5x7.ttf", "font bytes"}, {"themes/t/theme.json", "{}"}}), "t");
  EXPECT_EQ(other->Open("m5x7.ttf")->view(), "font bytes");
  EXPECT_EQ(other->Open("none.png").error().message(), "open none.png: file does not exist");

  EXPECT_EQ(ThemeFS(tree, "empty").error().message(), R"(ui: no theme "empty")");
  EXPECT_EQ(ThemeFS(tree, "gone").error().message(), R"(ui: no theme "gone")");
  EXPECT_EQ(ThemeFS(tree, "../mine").error().message(), "sub ../mine: invalid argument");
  EXPECT_EQ(ThemeFS(tree, "").error().message(), "sub : invalid argument");
  EXPECT_EQ(ThemeFS(embedfs::FS(), "/abs").error().message(), "sub /abs: invalid argument");
  EXPECT_EQ(ThemeFS(embedfs::FS(), "mine").error().message(), R"(ui: no theme "mine")");
}

// An empty prefix means no image-set patching, so every picture is the theme's own.
TEST(NewTheme, BuildsFromTheDescription) {
  Files files = ThemeFiles();
  auto t = newTheme(layeredFS(embedfs::FS::Map(files)), "");
  ASSERT_TRUE(t) << t.error().message();
  const Theme& th = **t;
  EXPECT_TRUE(th.FontFallback);  // no m5x7.ttf in the tree
  // 13 is the bitmap face's own height, since lineHeight is 0 in the description.
  EXPECT_EQ(th.LineHeight(), 13);
  EXPECT_EQ(th.Spacing, (ui::Spacing{6, 2, 4, 8}));
  EXPECT_EQ(th.Color(Tone::Dim), (gfx::Color{0x8f, 0xb3, 0xbd, 0xff}));
  EXPECT_EQ(th.Color(Tone::Section), (gfx::Color{0x5f, 0xd6, 0xe8, 0x80}));
  EXPECT_EQ(th.Color(Tone(11)), th.Color(Tone::Text));
  EXPECT_EQ(th.Color(Tone(-1)), th.Color(Tone::Text));
  ASSERT_NE(th.nineSlice("tab_x"), nullptr);
  EXPECT_TRUE(th.nineSlice("tab_x")->tile);
  EXPECT_EQ(th.nineSlice("panel")->w, 16);
  EXPECT_EQ(th.nineSlice("nothing"), nullptr);
  EXPECT_EQ(th.iconIndex.at("heart"), 2);  // listed twice: the later cell
  EXPECT_EQ(th.cursorHotX, 1);
  EXPECT_TRUE(th.cursor.Valid());

  // Bitmap face: 7 pixels per character; typographic punctuation keeps its own glyph.
  EXPECT_EQ(th.TextWidth("a\u2014b"), 21);
  // The ellipsis measures one 7-pixel glyph, not the 21 of "...", so TextWidth does not go through
  // plainText.
  EXPECT_EQ(th.TextWidth("\u2026"), 7);
  EXPECT_EQ(th.TextWidth("ab\nabcd"), 28);

  // 15 is the length of "\"lineHeight\": 0", so only the value changes to 20.
  files["theme.json"] =
      ThemeJSON().replace(ThemeJSON().find("\"lineHeight\": 0"), 15, "\"lineHeight\": 20");
  EXPECT_EQ((*newTheme(layeredFS(embedfs::FS::Map(files)), ""))->LineHeight(), 20);

  // Once a font file exists, an unreadable one fails the build rather than falling back.
  files["m5x7.ttf"] = "not a font";
  auto broken = newTheme(layeredFS(embedfs::FS::Map(files)), "");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().message().starts_with("ui: font m5x7.ttf: "))
      << broken.error().message();
}

TEST(NewTheme, IconSizesAgainstTheItemSheet) {
  auto t = newTheme(layeredFS(embedfs::FS::Map(ThemeFiles())), "");
  ASSERT_TRUE(t);
  const Theme& th = **t;
  // icons::Init loads the item sheet. The theme, built earlier, reads CellSize at call time, so
  // ItemIconSize already sees 24.
  ASSERT_FALSE(icons::Init()) << icons::Init().message();
  ASSERT_EQ(icons::CellSize(), 24);
  EXPECT_EQ(th.ItemIconSize(), 24);
  EXPECT_EQ(th.FullIconSize("item:iron"), 16);  // also a theme icon: the theme wins
  EXPECT_EQ(th.FullIconSize("item:timber"), 24);
  EXPECT_EQ(th.FullIconSize("nothing"), 16);
  EXPECT_TRUE(th.HasIcon("item:timber"));
  EXPECT_TRUE(th.HasIcon("heart"));
  EXPECT_FALSE(th.HasIcon("nothing"));
}

TEST(PlainText, ReplacesTypographicPunctuation) {
  EXPECT_EQ(plainText("\u2014\u2013\u2026\u2018\u2019\u201c\u201d"), "--...''\"\"");
  // A two-byte character (é) and a cut-off E2 80 at the end both pass through unchanged.
  EXPECT_EQ(plainText("plain \u00e9 text \xE2\x80"), "plain \u00e9 text \xE2\x80");
}

// Image sets redraw whole theme pictures and single theme icons.
TEST(NewTheme, ImageSetsPatchPicturesAndIcons) {
  namespace fs = std::filesystem;
  // The process id keeps the folder apart from other runs of the test.
  fs::path set = fs::temp_directory_path() / ("theme_test_set_" + std::to_string(::getpid()));
  // The layout matches the cell names themeSheets builds: the prefix, then "icons/", the name and
  // ".png".
  fs::create_directories(set / "ui/fixture/icons");
  const gfx::Color green{0, 255, 0, 255};
  // A 32 x 32 panel is twice the theme's 16 x 16, so it is scaled to fit. The 16 x 16 icon fits
  // its cell as it is.
  gfx::Picture big = gfx::Picture::New(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) big.Set(x, y, green);
  ASSERT_FALSE(gfx::WritePNG((set / "ui/fixture/panel.png").string(), big));
  ASSERT_FALSE(
      gfx::WritePNG((set / "ui/fixture/icons/item:iron.png").string(), big.Sub({0, 0, 16, 16})));
  fs::create_directories(set / "empty");
  const layeredFS files(embedfs::FS::Map(ThemeFiles()));
  // Collects the log lines printed from here on.
  Captured log;
  imageset::setDirs({set.string()});
  auto t = newTheme(files, "ui/fixture/");
  // These three extra builds check when the summary line is printed: never without a prefix or
  // without sets, and still when a set supplies nothing.
  ASSERT_TRUE(newTheme(files, ""));  // no prefix: no patching, no line
  imageset::setDirs({(set / "empty").string()});
  ASSERT_TRUE(newTheme(files, "ui/fixture/"));  // nothing found: the line all the same
  imageset::setDirs({});
  ASSERT_TRUE(newTheme(files, "ui/fixture/"));  // no sets: no line
  // The folder is removed before the asserts, because a failing ASSERT would return early and
  // leave it behind.
  fs::remove_all(set);
  ASSERT_TRUE(t) << t.error().message();
  // 19 images, the cursor and 3 icon cells; panel scaled, the icon not.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "images: ui/fixture theme: 2 of 23 from " + set.string() + " (1 scaled to fit)\n",
                "images: ui/fixture theme: 0 of 23 from " + (set / "empty").string() +
                    " (0 scaled to fit)\n"}));
  EXPECT_EQ((*t)->nineSlice("panel")->img.At(5, 5), green);
  // The patched panel was scaled back to 16 wide, so the slice keeps the theme's size.
  EXPECT_EQ((*t)->nineSlice("panel")->w, 16);
  // Cell 1, item:iron, spans x 16 to 31, so (20, 3) lies in it. (3, 3) lies in cell 0, heart,
  // which no set redrew.
  EXPECT_EQ((*t)->icons.At(20, 3), green);  // cell 1 is item:iron
  EXPECT_NE((*t)->icons.At(3, 3), green);
}

// Uses the real built-in assets. Each theme must have a readable font, a 13-pixel line, 18 images
// and 47 icons.
TEST(LoadNamedTheme, BuiltInThemes) {
  for (const char* name : {"frontier", "nautical", "pirate", "terminal"}) {
    auto t = LoadNamedTheme(name);
    ASSERT_TRUE(t) << t.error().message();
    EXPECT_EQ((*t)->Name, name);
    EXPECT_FALSE((*t)->FontFallback) << name;
    EXPECT_EQ((*t)->LineHeight(), 13) << name;
    EXPECT_EQ((*t)->images.size(), 18u) << name;
    EXPECT_EQ((*t)->iconIndex.size(), 47u) << name;
  }
  EXPECT_EQ(LoadNamedTheme("nope").error().message(), R"(ui: no theme "nope")");
}

TEST(LoadNamedTheme, WrapsFailuresWithTheName) {
  Files files = ThemeFiles();
  files.erase("panel.png");
  Files assets;
  // Places the theme files under themes/broken/ so that ThemeFS finds the theme and the missing
  // panel fails later, inside newTheme.
  for (auto& [k, v] : files) assets["themes/broken/" + k] = v;
  auto t = loadNamedTheme(embedfs::FS::Map(assets), "broken");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message(),
            R"(ui: theme "broken": ui: image "panel": open panel.png: file does not exist)");
}

}  // namespace
}  // namespace kestrel::ui
