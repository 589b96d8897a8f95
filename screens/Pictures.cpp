/*
 * Loads two image files from the application's Resources folder on demand, both through one helper
 * that fills whichever global cache it is handed by reference.
 */
#include "screens/Pictures.h"

#include <string>

Ref<Picture> g_mark;
Ref<Picture> g_Quorrel;

namespace {

Ref<Picture> Cached(Ref<Picture>& cache, const std::string& fileName) {
  if (!cache.IsNil()) return cache;
  Ref<FolderItem> resources = GetApplicationBundleResources();
  if (!resources.IsNil()) cache = resources->Child(fileName)->OpenAsPicture();
  return cache;
}

}  // namespace

Ref<Picture> mark() { return Cached(g_mark, "mark.gif"); }
Ref<Picture> Quorrel() { return Cached(g_Quorrel, "Quorrel.jpg"); }
