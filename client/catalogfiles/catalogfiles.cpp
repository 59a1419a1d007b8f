#include "client/catalogfiles/catalogfiles.hpp"

// Each tree is built in when its folder existed at configure time; otherwise it reads as empty,
// which the loaders report as missing files.
#ifdef KESTREL_HAVE_ASSETS
#include "embedded/assets.hpp"
#endif
#ifdef KESTREL_HAVE_ART
#include "embedded/art.hpp"
#endif
#ifdef KESTREL_HAVE_ITEMS
#include "embedded/items.hpp"
#endif

namespace kestrel::catalogfiles {

embedfs::FS Assets() {
#ifdef KESTREL_HAVE_ASSETS
  return embedfs::assets();
#else
  return embedfs::FS();
#endif
}

embedfs::FS Art() {
#ifdef KESTREL_HAVE_ART
  return embedfs::art();
#else
  return embedfs::FS();
#endif
}

embedfs::FS Items() {
#ifdef KESTREL_HAVE_ITEMS
  return embedfs::items();
#else
  return embedfs::FS();
#endif
}

std::string Root() {
  return KESTREL_SOURCE_ROOT;
}

}  // namespace kestrel::catalogfiles
