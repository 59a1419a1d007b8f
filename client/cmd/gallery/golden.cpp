/*
 * Compares a screenshot pixel for pixel with a golden PNG: ReadPNG loads the golden file,
 * difference builds a red-over-faded picture while counting mismatches, and Compare writes the new
 * picture and that difference under outDir only when they disagree. A missing or unreadable golden
 * file still gets the new picture written, so it can become the next golden.
 */
#include "client/cmd/gallery/golden.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "client/embedfs/diskfile.hpp"

namespace kestrel::golden {

Result<gfx::Picture> ReadPNG(const std::string& path) {
  auto bytes = embedfs::ReadDiskFile(path);
  if (!bytes) return Fail(bytes.error());
  return gfx::DecodePNG(*bytes);
}

namespace {

// Differing pixels in red; the rest is the golden image faded towards grey so the red stands
// out. Where the sizes differ, the larger of the two is covered.
gfx::Picture difference(const gfx::Picture& got, const gfx::Picture& want, int* count) {
  // Covering the larger width and height counts every pixel outside the smaller picture as
  // differing, so a 960x540 shot against a 960x500 golden differs in at least 960*40 = 38400
  // pixels.
  const int w = std::max(got.W, want.W), h = std::max(got.H, want.H);
  gfx::Picture d = gfx::Picture::New(w, h);
  *count = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const bool inGot = x < got.W && y < got.H, inWant = x < want.W && y < want.H;
      gfx::Color a = inGot ? got.At(x, y) : gfx::Color{}, b = inWant ? want.At(x, y) : gfx::Color{};
      if (inGot != inWant || !(a == b)) {
        ++*count;
        d.Set(x, y, gfx::Color{255, 0, 0, 255});
      } else {
        // Maps 0..255 onto 96..159 (black becomes 96, white 159), so the faded pixels stay
        // mid-grey beside the red.
        auto fade = [](uint8_t v) { return static_cast<uint8_t>(96 + v / 4); };
        d.Set(x, y, gfx::Color{fade(b.R), fade(b.G), fade(b.B), 255});
      }
    }
  }
  return d;
}

}  // namespace

Error Compare(const gfx::Image& got, const std::string& goldenPath, const std::string& outDir) {
  gfx::Picture pic = got.ToPicture();
  auto want = ReadPNG(goldenPath);
  int differing = 0;
  gfx::Picture diff;
  if (want) {
    diff = difference(pic, *want, &differing);
    // Equal pictures write nothing to outDir.
    if (differing == 0) return Error();
  }
  const std::string name = std::filesystem::path(goldenPath).stem().string();
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  const std::string gotPath = outDir + "/" + name + ".png";
  const std::string diffPath = outDir + "/" + name + "-diff.png";
  if (Error err = gfx::WritePNG(gotPath, pic)) return Wrap("golden: write " + gotPath, err);
  // With no golden image there is no difference picture; only the new picture is written.
  if (!want) {
    return Errorf("golden: %s: %s; the new picture is %s", goldenPath.c_str(),
                  want.error().message().c_str(), gotPath.c_str());
  }
  if (Error err = gfx::WritePNG(diffPath, diff)) return Wrap("golden: write " + diffPath, err);
  return Errorf(
      "golden: %s differs in %d pixels (%dx%d, golden %dx%d); new picture %s, "
      "difference %s",
      goldenPath.c_str(), differing, pic.W, pic.H, want->W, want->H, gotPath.c_str(),
      diffPath.c_str());
}

}  // namespace kestrel::golden
