/*
 * Opens an in-memory zip with libzip and streams a named entry out through a callback in pieces of
 * up to 64 KiB, counting inflated bytes against the caller's cap. readAll gathers those pieces
 * into one string. Lookups ignore letter case, and each failure becomes a ZipReadError whose kind
 * separates a non-archive from a damaged entry or one that is too large.
 */
#include "text/zip_reader.h"

#include <zip.h>

#include <memory>

namespace quillora {

ZipReader::ZipReader(std::string_view bytes) {
  // libzip takes no bytes at all for a new, empty archive; a file to read is never that.
  if (bytes.empty()) throw ZipReadError(ZipReadError::NotAnArchive, "zip: empty file");
  zip_error_t err;
  zip_error_init(&err);
  // The final argument 0 tells libzip not to free the bytes, so they stay the caller's.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (src) {
    // ZIP_CHECKCONS asks libzip for extra consistency checks on the archive when it opens.
    archive_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    // On success the archive owns the source; on failure it is still ours to free.
    if (!archive_) zip_source_free(src);
  }
  std::string why = zip_error_strerror(&err);
  zip_error_fini(&err);
  if (!archive_) throw ZipReadError(ZipReadError::NotAnArchive, "zip: " + why);
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

bool ZipReader::has(const std::string& name) const { return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE) >= 0; }

void ZipReader::read(const std::string& name, std::size_t maxBytes,
                     const std::function<bool(std::string_view)>& chunk) const {
  // A missing entry is reported as Damaged.
  zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) throw ZipReadError(ZipReadError::Damaged, "zip: no entry " + name);
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0),
                                                          &zip_fclose);
  if (!file) throw ZipReadError(ZipReadError::Damaged, "zip: cannot open " + name + ": " + zip_strerror(archive_));
  char buffer[64 * 1024];
  std::size_t total = 0;
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
    if (n < 0)
      throw ZipReadError(ZipReadError::Damaged, "zip: cannot read " + name + ": " + zip_file_strerror(file.get()));
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    // The cap is checked before the piece is handed on, so the callback never sees bytes past it.
    // With maxBytes 100000, the first 65536-byte piece is delivered and the second throws at
    // 131072.
    if (total > maxBytes) throw ZipReadError(ZipReadError::TooLarge, "zip: " + name + " inflates beyond the limit");
    // Returning here closes the entry through the unique_ptr without inflating the rest.
    if (!chunk(std::string_view(buffer, static_cast<std::size_t>(n)))) return;
  }
}

std::string ZipReader::readAll(const std::string& name, std::size_t maxBytes) const {
  std::string out;
  read(name, maxBytes, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

}  // namespace quillora
