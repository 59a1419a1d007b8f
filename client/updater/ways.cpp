// The ways of getting one listed file, cheapest first: a patch from the installed version's
// file, the file compressed whole, the file itself. A patch or compressed copy is downloaded like
// any file (into its own partial file, named by its own digest, so an interrupted one resumes;
// checked against its listed size and SHA-256), then decoded into a new file that replaces the
// destination only when its size and SHA-256 are the listed ones. Whatever goes wrong with one
// way, the next is taken, and the log says why.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "client/updater/internal.hpp"
#include "client/updater/unpack.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {

namespace {

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The release a listed path belongs to (the list's rules have checked it has one).
std::string releaseOf(const updates::File& f) {
  return f.File.substr(0, f.File.find('/'));
}

struct Way {
  enum Kind { patch, zst, plain } kind;
  updates::Blob blob;  // what is downloaded (for plain, the file itself)
  std::string what;    // for the log: "the patch from ...", "the compressed file", "the file"
};

// ways lists g's ways, cheapest first and the file itself last (the publisher lists only what
// saves bytes). Entries that break the list's rules are left out, and the log says so.
std::vector<Way> ways(const get& g, bool quiet = false) {
  const updates::File& f = g.file;
  const std::string release = releaseOf(f);
  std::vector<Way> out;
  auto usable = [&](const updates::Blob& b, const std::string& what) {
    if (Error e = b.check(release)) {
      if (!quiet)
        log::Printf("updater: %s: %s is listed wrongly (%s); not using it", f.File.c_str(),
                    what.c_str(), e.message().c_str());
      return false;
    }
    return true;
  };
  if (!g.olderSHA256.empty()) {
    // Named by the installed version it starts from: "the patch from 1.2.0's file".
    const std::string what =
        "the patch from " +
        (g.olderName.empty() ? nameOf(folderOf(g.olderPath)) + "'s file" : g.olderName);
    auto it = f.Patches.find(g.olderSHA256);
    if (it != f.Patches.end() && it->first != f.SHA256 && usable(it->second, what))
      out.push_back({Way::patch, it->second, what});
  }
  if (f.Zst && usable(*f.Zst, "the compressed file"))
    out.push_back({Way::zst, *f.Zst, "the compressed file"});
  out.push_back({Way::plain, {f.File, f.Size, f.SHA256}, "the whole file"});
  return out;
}

// viaBlob downloads way w's blob and decodes it into g.dest.
Error viaBlob(const Updater& u, const Context& ctx, const std::vector<std::string>& bases,
              const get& g, const Way& w, const Progress& progress) {
  const std::string folder = folderOf(g.dest);
  // Downloaded into ".download-<its digest>" as any file is; once whole, it is moved here.
  const std::string got = folder + "/.download-" + w.blob.SHA256 + ".got";
  if (Error err = u.download(ctx, addressesOf(bases, w.blob.File), got, progress, w.blob.File,
                             w.blob.Size, w.blob.SHA256))
    return err;
  // Decoded into a file of its own, never into the file's partial download, which a later
  // attempt could otherwise continue as if it were good data.
  const std::string made = folder + "/.download-" + g.file.SHA256 + ".new";
  const std::string older = w.kind == Way::patch ? g.olderPath : "";
  Error err = Unpack(got, older, made, g.file.Size, g.file.SHA256, u.limits.sync);
  ::unlink(got.c_str());
  if (err) return err;
  if (::chmod(made.c_str(), 0755) != 0 || ::rename(made.c_str(), g.dest.c_str()) != 0) {
    Error moved = SystemError("move into place", made, errno);
    ::unlink(made.c_str());
    return moved;
  }
  return {};
}

}  // namespace

void FindOlder(const Updater& u, const std::string& installed, std::vector<get>& gets) {
  if (installed.empty()) return;
  // The signed list gives the digests to trust. Installed checked it just now: its verdict is
  // taken again while the list's bytes are the same.
  auto olderList = u.keptManifestSeen(installed);
  if (!olderList) return;
  auto olderFiles = u.files(*olderList);
  if (!olderFiles) return;
  // The older file of a file is the one of the same name: looked up, not searched for, so a
  // release of many files costs one pass over each list.
  std::unordered_map<std::string, const get*> byName;
  byName.reserve(olderFiles->size());
  for (const get& o : *olderFiles) byName[nameOf(o.dest)] = &o;
  for (get& g : gets) {
    auto it = byName.find(nameOf(g.dest));
    if (it == byName.end()) continue;
    const get& o = *it->second;
    struct stat st;
    if (::stat(o.dest.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != o.file.Size)
      continue;
    g.olderPath = o.dest;
    g.olderSHA256 = o.file.SHA256;
  }
}

std::int64_t PlannedBytes(const get& g) {
  return ways(g, true).front().blob.Size;
}

std::vector<std::string> WayDigests(const updates::File& file) {
  std::vector<std::string> out;
  if (file.Zst && updates::ValidDigest(file.Zst->SHA256)) out.push_back(file.Zst->SHA256);
  for (const auto& [older, patch] : file.Patches)
    if (updates::ValidDigest(patch.SHA256)) out.push_back(patch.SHA256);
  return out;
}

Error GetFile(const Updater& u, const Context& ctx, const std::vector<std::string>& bases,
              const get& g, const Progress& progress, Tally& tally, long* status) {
  std::vector<Way> all = ways(g);
  std::string why;
  for (std::size_t i = 0; i < all.size(); i++) {
    const Way& w = all[i];
    std::int64_t done = 0;  // of this way's bytes, as last reported
    Progress adapter = [&](const Report& r) {
      done = r.done;
      if (!progress) return;
      Report whole = r;
      whole.done = tally.offset + r.done;
      if (r.resumedAt > 0) whole.resumedAt = tally.offset + r.resumedAt;
      whole.total = tally.total;
      whole.whole = tally.whole;
      progress(whole);
    };
    if (w.kind == Way::plain) {
      log::Printf("updater: %s: taking the whole file, %lld bytes%s", g.file.File.c_str(),
                  static_cast<long long>(g.file.Size), why.c_str());
      Error err = FetchFile(u, ctx, addressesOf(bases, g.file.File), g.dest, adapter, g.file.File,
                            g.file.Size, g.file.SHA256, status);
      if (!err) tally.offset += g.file.Size;
      return err;
    }
    log::Printf("updater: %s: taking %s, %lld bytes in place of %lld%s", g.file.File.c_str(),
                w.what.c_str(), static_cast<long long>(w.blob.Size),
                static_cast<long long>(g.file.Size), why.c_str());
    Error err = viaBlob(u, ctx, bases, g, w, adapter);
    if (!err) {
      log::Printf("updater: %s: rebuilt from %s", g.file.File.c_str(), w.what.c_str());
      tally.offset += w.blob.Size;
      return {};
    }
    if (ctx.Done()) return err;
    // The bytes fetched stay counted as done; what this way had left gives way to the next.
    const std::int64_t next = all[i + 1].blob.Size;
    tally.offset += done;
    tally.total += next - (w.blob.Size - done);
    why = " (" + w.what + " failed: " + err.message() + ")";
    log::Printf("updater: %s: %s failed: %s", g.file.File.c_str(), w.what.c_str(),
                err.message().c_str());
  }
  return Error::New("updater: no way to get the file");  // never reached: plain comes last
}

}  // namespace kestrel::updater
