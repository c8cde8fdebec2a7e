// The one I/O error type that travels through every reader, writer, decoder and channel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace brosk {

enum class IoErrorKind : std::uint8_t {
  Other,             // errors the program makes, cancellation included
  UnexpectedEof,     // the data ended before the count asked for
  Interrupted,       // a read that is simply retried
  InvalidData,
  InvalidInput,
  BrokenPipe,        // the receiving end of a channel is gone
  AlreadyExists,
  WriteZero,         // a write that accepted no bytes
  Unsupported,
  NotFound,
  PermissionDenied,
  StorageFull,
};

// Debug name of a kind ("UnexpectedEof"); for tests and diagnostics, never shown to users.
std::string_view io_error_kind_name(IoErrorKind kind);

// A typed value carried inside an IoError. Callers recognise payloads by their C++ type, never by text.
// Payloads are immutable and shared, so an error copied through any number of wrappers keeps the very
// same payload object.
class IoPayload {
 public:
  virtual ~IoPayload() = default;
  // Text shown to the user; resolved each time it is displayed (so it follows the interface language).
  virtual std::string display() const = 0;
  virtual std::string_view debug_name() const = 0;
};

class IoError {
 public:
  // An error the program makes, displayed as `text`.
  IoError(IoErrorKind kind, std::string text);
  // An error carrying a payload; it displays as the payload's display text.
  IoError(IoErrorKind kind, std::shared_ptr<const IoPayload> payload);
  // An error the operating system reported: displays as "<system message> (os error <code>)".
  static IoError from_os(IoErrorKind kind, int code, std::string_view system_message);

  IoErrorKind kind() const { return kind_; }
  std::optional<int> os_code() const { return os_code_; }
  const IoPayload* payload() const { return payload_.get(); }
  // The payload when it is exactly of type T, else nullptr.
  template <class T>
  const T* payload_as() const {
    if (!payload_) return nullptr;
    const IoPayload& payload = *payload_;
    return typeid(payload) == typeid(T) ? static_cast<const T*>(&payload) : nullptr;
  }
  // The display text: the payload's text, else the stored text.
  std::string message() const;

 private:
  IoErrorKind kind_;
  std::optional<int> os_code_;
  std::shared_ptr<const IoPayload> payload_;
  std::string text_;
};

}  // namespace brosk
