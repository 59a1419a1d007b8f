/*
 * Draws pictures from a file set over cells of a sheet picture. Patch takes the built-in art set
 * and passes it to patchFrom, which binds load to that set as the loader for patchCells. load
 * cleans the path with cleanPath and decodes the PNG; patchCells clears each cell whose picture
 * loads and draws it resized by Fit, which picks placement and filter through wholeMultiple.
 */
#include "client/production/production.hpp"

#include <vector>

#include "client/catalogfiles/catalogfiles.hpp"
#include "shared/log/log.hpp"

namespace kestrel::production {

std::string cleanPath(std::string_view p) {
  bool rooted = p.starts_with('/');
  std::vector<std::string_view> parts;
  size_t i = 0;
  // The bound includes p.size(), so the element after the last slash is still visited; find then
  // gives npos, and j becomes the end.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view e = p.substr(i, j - i);
    if (e.empty() || e == ".") {
    } else if (e == "..") {
      // A ".." cancels the previous real element. At the root it is dropped, and in a relative
      // path it is kept: "../a.png" stays, "/x/../../a.png" becomes "/a.png".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!rooted)
        parts.push_back(e);
    } else {
      parts.push_back(e);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); k++) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

Patched patchCells(gfx::Picture pic, std::span<const Cell> cells, const Loader& loader) {
  Patched out{std::move(pic), 0, 0};
  for (const Cell& cell : cells) {
    std::optional<gfx::Picture> repl = loader(cell.Path);
    // A missing or undecodable picture leaves the cell as it was and is not counted.
    if (!repl) continue;
    // The sheet was handed over by value: the first replacement works on that copy, and a
    // sheet without replacements goes back untouched.
    if (repl->W != cell.Rect.W || repl->H != cell.Rect.H) out.Scaled++;
    // Clearing first means transparent parts of the replacement, and the margins Fit leaves around
    // aspect-kept pictures, show empty instead of the old art.
    out.Pic.ClearRect(cell.Rect);
    out.Pic.DrawOver(Fit(*repl, cell.Rect.W, cell.Rect.H), cell.Rect.X, cell.Rect.Y);
    out.Count++;
  }
  return out;
}

Patched patchFrom(const embedfs::FS& source, gfx::Picture pic, std::span<const Cell> cells) {
  return patchCells(std::move(pic), cells,
                    [&](std::string_view path) { return load(source, path); });
}

gfx::Picture Patch(std::string_view label, gfx::Picture pic, std::span<const Cell> cells) {
  Patched r = patchFrom(catalogfiles::Art(), std::move(pic), cells);
  if (r.Count > 0)
    log::Reportf("images: %.*s: %d production pictures", static_cast<int>(label.size()),
                 label.data(), r.Count);
  return std::move(r.Pic);
}

std::optional<gfx::Picture> load(const embedfs::FS& source, std::string_view path) {
  auto data = source.ReadFile(cleanPath(path));
  if (!data) return std::nullopt;
  auto pic = gfx::DecodePNG(*data);
  if (!pic) {
    log::Printf("images: production %.*s: %s", static_cast<int>(path.size()), path.data(),
                pic.error().message().c_str());
    return std::nullopt;
  }
  return std::move(*pic);
}

bool wholeMultiple(int sw, int sh, int dw, int dh) {
  // 48x48 to 24x24 gives factors 2 and 2, a reduction. The >0 checks guard each division, and both
  // axes must share one factor.
  bool reduction = dw > 0 && dh > 0 && sw % dw == 0 && sh % dh == 0 && sw / dw == sh / dh;
  bool enlargement = sw > 0 && sh > 0 && dw % sw == 0 && dh % sh == 0 && dw / sw == dh / sh;
  return reduction || enlargement;
}

gfx::Picture Fit(const gfx::Picture& pic, int w, int h) {
  const int sw = pic.W, sh = pic.H;
  if (sw == w && sh == h) return pic;
  // A zero-sized target gives an empty picture; an empty source gives a transparent w x h one.
  if (w <= 0 || h <= 0) return gfx::Picture{};
  gfx::Picture out = gfx::Picture::New(w, h);
  if (sw <= 0 || sh <= 0) return out;
  double ratio = (double(sw) / sh) / (double(w) / h);
  gfx::IRect target{0, 0, w, h};
  // Aspect ratios within 2% stretch to fill: 100x99 into 24x24 gives about 1.01.
  if (ratio < 0.98 || ratio > 1.02) {
    // Keep the aspect: centred across, resting on the bottom edge.
    double s = std::min(double(w) / sw, double(h) / sh);
    // 10x20 into 24x24 gives s = 1.2, so a 12x24 target at x = 6; each side rounds and is at least
    // 1.
    int rw = std::max(1, static_cast<int>(sw * s + 0.5));
    int rh = std::max(1, static_cast<int>(sh * s + 0.5));
    target = {(w - rw) / 2, h - rh, rw, rh};
  }
  gfx::Filter f =
      wholeMultiple(sw, sh, target.W, target.H) ? gfx::Filter::Nearest : gfx::Filter::CatmullRom;
  gfx::ScaleInto(out, target, pic, f);
  return out;
}

std::string NamePath(std::string_view name) {
  std::string out;
  size_t i = 0;
  for (;;) {
    size_t j = name.find(':', i);
    // An empty part, from a leading, doubled or trailing colon, becomes "_silhouette".
    std::string_view part = name.substr(i, j == std::string_view::npos ? j : j - i);
    out += part.empty() ? std::string_view("_silhouette") : part;
    if (j == std::string_view::npos) break;
    out += '/';
    i = j + 1;
  }
  return out;
}

}  // namespace kestrel::production
