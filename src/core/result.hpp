// Results are values: std::expected with IoError, and a few helpers that keep call sites short.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "core/io_error.hpp"

namespace brosk {

template <class T>
using IoResult = std::expected<T, IoError>;

// `return io_fail(IoErrorKind::InvalidData, "bad header");`
inline std::unexpected<IoError> io_fail(IoErrorKind kind, std::string text) {
  return std::unexpected<IoError>(IoError(kind, std::move(text)));
}
inline std::unexpected<IoError> io_fail(IoError error) { return std::unexpected<IoError>(std::move(error)); }

}  // namespace brosk

// Evaluates an IoResult-like expression and returns its error from the enclosing function on failure.
// The enclosing function's result must be constructible from std::unexpected of that error type.
#define BROSK_TRY(expr)                                     \
  do {                                                      \
    if (auto brosk_try_result_ = (expr); !brosk_try_result_) \
      return std::unexpected(std::move(brosk_try_result_).error()); \
  } while (0)
