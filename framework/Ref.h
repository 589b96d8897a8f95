#pragma once
// Object references that may be nil, and the exceptions the framework raises.

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

// Base of the exceptions that the framework raises for faults in program code.
class RuntimeException : public std::runtime_error {
 public:
  explicit RuntimeException(const std::string& what) : std::runtime_error(what) {}
  virtual std::string ClassName() const { return "RuntimeException"; }
};

// Raised by any operation on a nil reference.
class NilObjectException : public RuntimeException {
 public:
  NilObjectException() : RuntimeException("an operation was attempted on a nil object") {}
  std::string ClassName() const override { return "NilObjectException"; }
};

// Raised by an array access outside the array's bounds.
class OutOfBoundsException : public RuntimeException {
 public:
  explicit OutOfBoundsException(const std::string& what) : RuntimeException(what) {}
  std::string ClassName() const override { return "OutOfBoundsException"; }
};

// A reference to a framework object that may be nil. Dereferencing a nil
// reference raises NilObjectException instead of crashing.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(std::shared_ptr<T> p) : p_(std::move(p)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : p_(other.shared()) {}

  T* operator->() const { return &get_checked(); }
  T& operator*() const { return get_checked(); }

  bool IsNil() const { return p_ == nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  T* get() const { return p_.get(); }
  const std::shared_ptr<T>& shared() const { return p_; }

  // The same object seen as a U, or nil when it is not one.
  template <class U>
  Ref<U> As() const { return Ref<U>(std::dynamic_pointer_cast<U>(p_)); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T& get_checked() const {
    if (!p_) throw NilObjectException();
    return *p_;
  }
  std::shared_ptr<T> p_;
};
