#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

struct zip;

namespace quillora {

// Why an archive could not be read. `kind` lets the caller word the message for the user.
struct ZipReadError : std::runtime_error {
  enum Kind { NotAnArchive, Damaged, TooLarge };
  Kind kind;
  ZipReadError(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
};

// A zip archive held in memory, read with libzip. Entries are looked up by name without regard
// to letter case, as Office packages name their parts.
class ZipReader {
 public:
  // The bytes must outlive the reader. Throws ZipReadError (NotAnArchive).
  explicit ZipReader(std::string_view bytes);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool has(const std::string& name) const;

  // Hands the entry's bytes to `chunk` piece by piece as they are inflated, until `chunk`
  // returns false: a reader that has refused what it saw needs no more inflating. More than
  // `maxBytes` inflated bytes throw TooLarge, whatever the archive claims the size is, so a
  // small archive that inflates to gigabytes stops early. A damaged or encrypted entry throws
  // Damaged.
  void read(const std::string& name, std::size_t maxBytes, const std::function<bool(std::string_view)>& chunk) const;
  std::string readAll(const std::string& name, std::size_t maxBytes) const;

 private:
  zip* archive_ = nullptr;
};

}  // namespace quillora
