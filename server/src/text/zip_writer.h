#pragma once
#include <deque>
#include <stdexcept>
#include <string>

struct zip;
struct zip_source;

namespace quillora {

struct ZipError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A zip archive built in memory with libzip. Entries are written in the order they are added,
// which e-book readers rely on for the first one.
class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // `stored`: kept uncompressed (EPUB's mimetype must be).
  void add(const std::string& name, std::string content, bool stored = false);
  // Closes the archive and returns its bytes; the writer is spent afterwards.
  std::string finish();

 private:
  zip_source* buffer_ = nullptr;
  zip* archive_ = nullptr;
  std::deque<std::string> contents_;  // libzip reads them only when the archive is closed
};

}  // namespace quillora
