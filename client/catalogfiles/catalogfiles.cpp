/*
 * Hands out the program's built-in file trees and the build-time source root, each passed straight
 * through from embedded accessors or a compile-time macro.
 */
#include "client/catalogfiles/catalogfiles.hpp"

#include "embedded/art.hpp"
#include "embedded/assets.hpp"
#include "embedded/items.hpp"

namespace kestrel::catalogfiles {

embedfs::FS Assets() {
  return embedfs::assets();
}

embedfs::FS Art() {
  return embedfs::art();
}

embedfs::FS Items() {
  return embedfs::items();
}

std::string Root() {
  return KESTREL_SOURCE_ROOT;
}

}  // namespace kestrel::catalogfiles
