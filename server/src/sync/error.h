#pragma once
#include <string>
#include <utility>
#include <variant>

namespace quillora::sync {

// Why a sync file could not be made or read. The kinds are what a caller acts on (fetch the
// pack again, ask for the passphrase again, tell the writer the folder holds something else);
// the wording for the writer belongs to the layer that talks to them.
enum class SyncErrorKind {
  WrongPassphrase,     // the passphrase does not unwrap the vault's data key
  UnsupportedVersion,  // a format version this program does not know (written by a newer one)
  Malformed,           // not a file of ours, or a field missing, of the wrong type or out of range
  NameMismatch,        // a pack's bytes do not hash to its name: a torn or damaged copy
  Truncated,           // the bytes end before the format says they do
  NotAuthentic,        // decryption failed: altered bytes, another vault's key, or a manifest
                       // that is not the one of this device and sequence
  TooLarge,            // past a size or count bound, or would inflate past one
  KeyDerivation,       // Argon2id could not run (not enough memory for its parameters)
};

struct SyncError {
  SyncErrorKind kind;
  std::string detail;  // for the log: never holds a key, a passphrase or the writer's text
};

// A value or the reason there is none.
template <class T>
class SyncResult {
 public:
  SyncResult(T value) : v_(std::move(value)) {}
  SyncResult(SyncError error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // std::bad_variant_access when asked for the side that is not there.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const SyncError& error() const { return std::get<1>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, SyncError> v_;
};

inline SyncError syncError(SyncErrorKind kind, std::string detail) { return SyncError{kind, std::move(detail)}; }

}  // namespace quillora::sync
