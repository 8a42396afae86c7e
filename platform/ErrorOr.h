// The result of a file operation: its value, or the system's reason why
// there is none, as a Win32 error code (the code the boxes put into words
// with FormatMessageA). In the manner of LLVM's ErrorOr.
#pragma once

#include <utility>

#include "platform/Platform.h"

// The reason of a failed operation; ERROR_SUCCESS is no failure.
struct TError {
  DWORD code;
};

template <typename T>
class TErrorOr {
 public:
  TErrorOr(T value) : value_(std::move(value)) {}
  TErrorOr(TError error) : error_(error.code == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error.code) {}

  explicit operator bool() const { return error_ == ERROR_SUCCESS; }
  DWORD error() const { return error_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
  DWORD error_ = ERROR_SUCCESS;
};

// An operation that gives nothing but whether it worked.
template <>
class TErrorOr<void> {
 public:
  TErrorOr() = default;
  TErrorOr(TError error) : error_(error.code) {}

  explicit operator bool() const { return error_ == ERROR_SUCCESS; }
  DWORD error() const { return error_; }

 private:
  DWORD error_ = ERROR_SUCCESS;
};

using TStatus = TErrorOr<void>;
