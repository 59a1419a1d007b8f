#include "client/icons/icons.hpp"

#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "client/catalogfiles/catalogfiles.hpp"
#include "client/imageset/imageset.hpp"

namespace kestrel::icons {

namespace {

using Json = nlohmann::ordered_json;  // members in document order: a later one wins

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Error readInt(const Json& v, const char* field, int& out) {
  if (v.is_null()) return {};
  if (!v.is_number_integer() || v.get<int64_t>() < std::numeric_limits<int>::min() ||
      v.get<int64_t>() > std::numeric_limits<int>::max() ||
      (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())))
    return Errorf("%s: want an integer", field);
  out = v.get<int>();
  return {};
}

// Reads the description with the lenient rules: member names in any case, others ignored,
// null leaves a field alone, a wrong type is an error.
Error decode(const Json& v, spec& s) {
  if (v.is_null()) return {};
  if (!v.is_object()) return Error::New("want an object");
  for (const auto& [key, member] : v.items()) {
    if (equalFold(key, "size")) {
      if (Error e = readInt(member, "size", s.Size)) return e;
    } else if (equalFold(key, "columns")) {
      if (Error e = readInt(member, "columns", s.Columns)) return e;
    } else if (equalFold(key, "names")) {
      if (member.is_null()) {
        s.Names.clear();
        continue;
      }
      if (!member.is_array()) return Error::New("names: want an array");
      s.Names.clear();
      for (const Json& n : member) {
        if (!n.is_string()) return Error::New("names: want strings");
        s.Names.push_back(n.get<std::string>());
      }
    } else if (equalFold(key, "aliases")) {
      if (member.is_null()) continue;
      if (!member.is_object()) return Error::New("aliases: want an object");
      for (const auto& [alias, target] : member.items()) {
        if (!target.is_string() && !target.is_null()) return Error::New("aliases: want strings");
        s.Aliases[alias] = target.is_string() ? target.get<std::string>() : "";
      }
    }
  }
  return {};
}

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
  Error err;
  try {
    Json v = Json::parse(data.begin(), data.end());
    err = decode(v, s);
  } catch (const std::exception& e) {
    std::string msg = e.what();
    if (auto at = msg.find("] "); msg.starts_with("[json.exception") && at != std::string::npos)
      msg.erase(0, at + 2);
    err = Error::New(msg);
  }
  if (err) return Fail(Wrap("items.json", err));
  if (s.Size <= 0 || s.Columns <= 0 || s.Names.empty())
    return Fail(Error::New("items.json needs a size, columns and names"));
  return s;
}

std::vector<production::Cell> cells(const spec& s) {
  std::vector<production::Cell> out;
  out.reserve(s.Names.size());
  for (size_t i = 0; i < s.Names.size(); i++) {
    int col = static_cast<int>(i % s.Columns), row = static_cast<int>(i / s.Columns);
    out.push_back({"icons/" + production::NamePath(s.Names[i]) + ".png",
                   gfx::IRect{col * s.Size, row * s.Size, s.Size, s.Size}});
  }
  return out;
}

Result<Table> build(std::span<const uint8_t> json, std::span<const uint8_t> png) {
  auto s = parse(json);
  if (!s) return Fail(Wrap("icons", s.error()));
  auto pic = gfx::DecodePNG(png);
  if (!pic) return Fail(Wrap("icons: decode items.png", pic.error()));
  int64_t rows = (static_cast<int64_t>(s->Names.size()) + s->Columns - 1) / s->Columns;
  if (pic->W != int64_t{s->Columns} * s->Size || pic->H != rows * s->Size)
    return Fail(Errorf("icons: items.png is (%d,%d), not %d columns by %lld rows of %dpx", pic->W,
                       pic->H, s->Columns, static_cast<long long>(rows), s->Size));

  gfx::Picture sheet = production::Patch("item icons", std::move(*pic), cells(*s));
  sheet = imageset::Patch("item icons", std::move(sheet), cells(*s));

  Table t;
  t.CellSize = s->Size;
  t.Sheet = gfx::Image::FromPicture(sheet);
  const auto cs = cells(*s);
  for (size_t i = 0; i < s->Names.size(); i++)
    t.Icons.insert_or_assign(s->Names[i], t.Sheet.SubImage(cs[i].Rect));
  for (const auto& [alias, target] : s->Aliases) {
    auto it = t.Icons.find(target);
    if (it == t.Icons.end())
      return Fail(Errorf("icons: alias %s names no icon %s", alias.c_str(), target.c_str()));
    gfx::Image view = it->second;
    t.Icons.insert_or_assign(alias, std::move(view));
  }
  return t;
}

Error Init() {
  Built& b = built();
  if (b.done) return b.err;
  b.done = true;
  embedfs::FS files = catalogfiles::Items();
  auto json = files.ReadFile("items.json");
  if (!json) return b.err = Wrap("icons", json.error());
  auto png = files.ReadFile("items.png");
  if (!png) return b.err = Wrap("icons: decode items.png", png.error());
  auto t = build(*json, *png);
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

bool Has(std::string_view name) {
  return Icons().find(name) != Icons().end();
}

gfx::Image Image(std::string_view name) {
  auto it = Icons().find(name);
  return it == Icons().end() ? gfx::Image{} : it->second;
}

void Draw(gfx::Image& dst, std::string_view name, const gfx::DrawImageOptions& opts) {
  auto it = Icons().find(name);
  if (it != Icons().end()) dst.DrawImage(it->second, opts);
}

}  // namespace kestrel::icons
