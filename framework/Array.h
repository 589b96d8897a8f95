#pragma once
// One-dimensional string arrays, created with an upper bound and nil until then.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/Ref.h"

class StringArray {
 public:
  StringArray() = default;  // nil

  // Creates the array with elements 0 to upperBound, each empty (CreateArray).
  static StringArray Create(int32_t upperBound);

  bool IsNil() const { return !elements_.has_value(); }
  int32_t Ubound() const;   // raises NilObjectException when nil
  // Element i; raises NilObjectException when nil, OutOfBoundsException outside 0 to Ubound.
  std::string& operator()(int32_t i);
  const std::string& operator()(int32_t i) const;
  // Drops the elements; the array is nil again.
  void Release() { elements_.reset(); }

 private:
  std::optional<std::vector<std::string>> elements_;
};
