/*
 * Finds an item's direct children by position or name; among equal names, the first appended wins.
 */
#include "framework/Menu.h"

Ref<MenuItem> MenuItem::Item(int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return children_[static_cast<size_t>(i)];
}

Ref<MenuItem> MenuItem::Child(const std::string& name) const {
  for (const auto& c : children_)
    if (c->Name() == name) return c;
  return nullptr;
}
