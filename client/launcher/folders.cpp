/*
 * Creates a folder with its missing parents and splits or joins paths, all by plain string work on
 * '/' separators.
 */
#include "client/launcher/folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kestrel::launcher {

namespace {

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Error mkdirError(const std::string& path, int err) {
  return Errorf("mkdir %s: %s", path.c_str(), SystemText(err).c_str());
}

}  // namespace

Error MakeFolders(const std::string& path) {
  if (path.empty() || isFolder(path)) return {};
  // Create each element in turn; one that appears meanwhile (EEXIST) is fine when it is a
  // folder.
  for (size_t at = 1; at <= path.size(); ++at) {
    // Each prefix ending just before a slash, and then the whole path, is tried in turn: "a/b/c"
    // tries "a", "a/b", then "a/b/c"; a leading or doubled slash yields an empty or slash-ended
    // prefix, which is skipped.
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (part.empty() || part.back() == '/') continue;
    if (::mkdir(part.c_str(), 0755) == 0) continue;
    int err = errno;
    if (err == EEXIST && isFolder(part)) continue;
    // A file already standing where a folder should be is reported as ENOTDIR rather than EEXIST.
    return mkdirError(part, err == EEXIST ? ENOTDIR : err);
  }
  return {};
}

std::string ParentFolder(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A path like "/x" has the root as its parent, not an empty string.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

}  // namespace kestrel::launcher
