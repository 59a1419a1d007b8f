/*
 * Builds the item icon table once from the catalog's items.json and items.png and serves name
 * lookups from it. parse decodes the description and checks its required values, and cells turns
 * each name's index into a square rectangle, filled row by row. build reads both files and checks
 * the picture's size against the grid. It then draws production pictures and image sets over the
 * cells and maps every name and alias to a view of the finished sheet. Init runs build on the
 * first call only and keeps its table or error in a function-local static, which every accessor
 * reaches through Init.
 */
#include "client/icons/icons.hpp"

#include <cstdint>

#include "client/catalogfiles/catalogfiles.hpp"
#include "client/imageset/imageset.hpp"
#include "shared/jsonread/jsonread.hpp"

namespace kestrel::icons {

namespace {

namespace jr = jsonread;

// Reads the description with the lenient rules: member names in any case, others ignored.
Error decode(const jr::Value& v, spec& s) {
  return jr::ReadObject(
      v, "",
      {
          {"size",
           [&](const jr::Value& x, const std::string& p) { return jr::ReadInt(x, p, s.Size); }},
          {"columns",
           [&](const jr::Value& x, const std::string& p) { return jr::ReadInt(x, p, s.Columns); }},
          {"names", [&](const jr::Value& x,
                        const std::string& p) { return jr::ReadStrings(x, p, s.Names); }},
          {"aliases",
           [&](const jr::Value& x, const std::string& p) {
             return jr::ReadTable(x, p, s.Aliases,
                                  [](const jr::Value& y, const std::string& q, std::string& out) {
                                    return jr::ReadString(y, q, out);
                                  });
           }},
      });
}

// The once-only state: done marks that a build was tried, err keeps its failure and table its
// result.
struct Built {
  bool done = false;
  Error err;
  Table table;
};

Built& built() {
  static Built b;
  return b;
}

}  // namespace

Result<spec> parse(std::span<const uint8_t> data) {
  spec s;
  auto v = jr::Parse(data);
  // A parse failure and a decode failure both come back prefixed "items.json: ".
  if (Error err = v ? decode(*v, s) : v.error()) return Fail(Wrap("items.json", err));
  // Missing members keep the spec's zero or empty defaults, so they are caught here rather than by
  // decode.
  if (s.Size <= 0 || s.Columns <= 0 || s.Names.empty())
    return Fail(Error::New("items.json needs a size, columns and names"));
  return s;
}

std::vector<production::Cell> cells(const spec& s) {
  std::vector<production::Cell> out;
  out.reserve(s.Names.size());
  for (size_t i = 0; i < s.Names.size(); i++) {
    // Example: with 2 columns, index 3 gives col 1 and row 1, so the rectangle is {Size, Size,
    // Size, Size}.
    int col = static_cast<int>(i % s.Columns), row = static_cast<int>(i / s.Columns);
    out.push_back({"icons/" + production::NamePath(s.Names[i]) + ".png",
                   gfx::IRect{col * s.Size, row * s.Size, s.Size, s.Size}});
  }
  return out;
}

Result<Table> build(const embedfs::FS& files) {
  auto json = files.ReadFile("items.json");
  if (!json) return Fail(Wrap("icons", json.error()));
  auto s = parse(*json);
  if (!s) return Fail(Wrap("icons", s.error()));
  auto png = files.ReadFile("items.png");
  auto pic = png ? gfx::DecodePNG(*png) : Result<gfx::Picture>(Fail(png.error()));
  if (!pic) return Fail(Wrap("icons: decode items.png", pic.error()));
  // The row count is rounded up, so a last row that is not full still needs full height: 3 names
  // in 2 columns give (3+1)/2 = 2 rows. The arithmetic is done in int64_t so the products cannot
  // overflow int.
  int64_t rows = (static_cast<int64_t>(s->Names.size()) + s->Columns - 1) / s->Columns;
  if (pic->W != int64_t{s->Columns} * s->Size || pic->H != rows * s->Size)
    return Fail(Errorf("icons: items.png is (%d,%d), not %d columns by %lld rows of %dpx", pic->W,
                       pic->H, s->Columns, static_cast<long long>(rows), s->Size));

  // Production pictures first, image sets over them: a set wins over production art. The set
  // folders are known (and their log lines written) before any patching starts.
  imageset::Init();
  // The cells are computed once, so both patch passes and the icon views use the same rectangles.
  const std::vector<production::Cell> cs = cells(*s);
  gfx::Picture sheet = production::Patch("item icons", std::move(*pic), cs);
  sheet = imageset::Patch("item icons", std::move(sheet), cs);

  Table t;
  t.CellSize = s->Size;
  t.Sheet = gfx::Image::FromPicture(sheet);
  // A name listed twice keeps its later cell, because insert_or_assign overwrites.
  for (size_t i = 0; i < s->Names.size(); i++)
    t.Icons.insert_or_assign(s->Names[i], t.Sheet.SubImage(cs[i].Rect));
  for (const auto& [alias, target] : s->Aliases) {
    auto it = t.Icons.find(target);
    // One alias whose target is not an icon fails the whole build.
    if (it == t.Icons.end())
      return Fail(Error::New("icons: alias " + alias + " names no icon " + target));
    // The alias gets the same view as its target; the tests show it shares the sheet's storage.
    gfx::Image view = it->second;
    t.Icons.insert_or_assign(alias, std::move(view));
  }
  return t;
}

Error Init() {
  Built& b = built();
  if (b.done) return b.err;
  // done is set before building, so a failed build is not retried and later calls return the same
  // err.
  b.done = true;
  auto t = build(catalogfiles::Items());
  // After a failure the table stays default, so the accessors see no icons and a cell size of 0.
  if (!t) return b.err = t.error();
  b.table = std::move(*t);
  return {};
}

const std::map<std::string, gfx::Image, std::less<>>& Icons() {
  Init();
  return built().table.Icons;
}

int CellSize() {
  Init();
  return built().table.CellSize;
}

gfx::Image Sheet() {
  Init();
  return built().table.Sheet;
}

bool Has(std::string_view name) {
  return Icons().find(name) != Icons().end();
}

gfx::Image Image(std::string_view name) {
  auto it = Icons().find(name);
  // An unknown name gives a default-constructed image, which the tests show is not Valid.
  return it == Icons().end() ? gfx::Image{} : it->second;
}

void Draw(gfx::Image& dst, std::string_view name, const gfx::DrawImageOptions& opts) {
  auto it = Icons().find(name);
  if (it != Icons().end()) dst.DrawImage(it->second, opts);
}

}  // namespace kestrel::icons
