/*
 * Implements the string array over an optional vector, where an absent vector means nil; writable
 * element access goes through the const version, so both make the same nil and bounds checks.
 */
#include "framework/Array.h"

StringArray StringArray::Create(int32_t upperBound) {
  StringArray a;
  // An upper bound of 4 gives five elements; a negative one gives none, yet the array is not nil.
  a.elements_.emplace(static_cast<size_t>(upperBound < 0 ? 0 : upperBound + 1));
  return a;
}

int32_t StringArray::Ubound() const {
  if (!elements_) throw NilObjectException();
  return static_cast<int32_t>(elements_->size()) - 1;
}

std::string& StringArray::operator()(int32_t i) {
  return const_cast<std::string&>(static_cast<const StringArray&>(*this)(i));
}

const std::string& StringArray::operator()(int32_t i) const {
  if (!elements_) throw NilObjectException();
  if (i < 0 || static_cast<size_t>(i) >= elements_->size())
    throw OutOfBoundsException("index " + std::to_string(i) + " outside 0 to " + std::to_string(elements_->size() - 1));
  return (*elements_)[static_cast<size_t>(i)];
}
