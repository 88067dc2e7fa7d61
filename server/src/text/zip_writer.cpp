/*
 * Builds a zip archive in a libzip buffer source and hands its bytes back once. The constructor
 * keeps an extra reference to that source so it outlives zip_close. add keeps each content string
 * in contents_ until close, because libzip reads entry data only then. finish closes the archive
 * and reads the written bytes back from the source; after that the writer refuses any further add
 * or finish.
 */
#include "text/zip_writer.h"

#include <zip.h>

namespace quillora {

namespace {

[[noreturn]] void fail(const char* what, zip_error_t* err) {
  std::string msg = std::string(what) + ": " + zip_error_strerror(err);
  throw ZipError(msg);
}

}  // namespace

ZipWriter::ZipWriter() {
  zip_error_t err;
  zip_error_init(&err);
  // An empty buffer source for the archive to write into.
  buffer_ = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!buffer_) fail("zip buffer", &err);
  // The archive frees its source when closed; keep it, since the bytes are read from it after.
  zip_source_keep(buffer_);
  archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &err);
  if (!archive_) {
    // There are two frees: one undoes zip_source_keep, and the other drops the reference taken at
    // creation, since the failed open did not take the source.
    zip_source_free(buffer_);
    zip_source_free(buffer_);
    buffer_ = nullptr;
    fail("zip open", &err);
  }
  zip_error_fini(&err);
}

ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
  // Releases the reference taken by zip_source_keep.
  if (buffer_) zip_source_free(buffer_);
}

void ZipWriter::add(const std::string& name, std::string content, bool stored) {
  if (!archive_) throw ZipError("zip: archive already finished");
  // A deque never moves existing elements on emplace_back, so data pointers already given to
  // libzip stay valid.
  const std::string& data = contents_.emplace_back(std::move(content));
  // The final argument 0 means libzip does not free the string's bytes; contents_ owns them.
  zip_source_t* src = zip_source_buffer(archive_, data.data(), data.size(), 0);
  if (!src) fail("zip entry", zip_get_error(archive_));
  zip_int64_t index = zip_file_add(archive_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // A source that zip_file_add refused is not taken by the archive and must be freed here.
    zip_source_free(src);
    fail("zip entry", zip_get_error(archive_));
  }
  // Fast deflate: the export must stay quick for a million characters, and text packs well
  // at any level.
  int rc = stored ? zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0)
                  : zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  if (rc != 0) fail("zip compression", zip_get_error(archive_));
}

std::string ZipWriter::finish() {
  if (!archive_) throw ZipError("zip: archive already finished");
  // If close fails, archive_ stays set and the destructor discards it.
  if (zip_close(archive_) != 0) fail("zip close", zip_get_error(archive_));
  // A successful zip_close frees the archive, so the pointer is cleared to keep the destructor
  // from discarding it again.
  archive_ = nullptr;
  contents_.clear();

  zip_stat_t st;
  zip_stat_init(&st);
  // The buffer source now holds the finished archive, and its size sets the string's length.
  if (zip_source_stat(buffer_, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) fail("zip size", zip_source_error(buffer_));
  if (zip_source_open(buffer_) != 0) fail("zip read", zip_source_error(buffer_));
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  zip_int64_t n = zip_source_read(buffer_, bytes.data(), st.size);
  zip_source_close(buffer_);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) fail("zip read", zip_source_error(buffer_));
  return bytes;
}

}  // namespace quillora
