/*
 * Lowercases ASCII letters in a copied name.
 */
#include "framework/CaseFold.h"

namespace CaseFold {

// Two results are equal exactly when Same holds.
std::string Folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = Fold(c);
  return s;
}

}  // namespace CaseFold
