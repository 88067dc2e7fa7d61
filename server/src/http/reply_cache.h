#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "http/http_message.h"

namespace quillora {

// Replies of reads kept for as long as the stored data stays as it was when they were
// computed (the store's change count), so asking again costs what a cached file costs:
// no worker, no SQLite, no JSON. All of them go at the first change.
class ReplyCache {
 public:
  // A writer asks again for a few lists (an article's, a paragraph's versions); a few MB
  // hold hundreds of them.
  explicit ReplyCache(std::size_t maxBytes = 4 * 1024 * 1024, std::size_t maxReplyBytes = 256 * 1024)
      : maxBytes_(maxBytes), maxReplyBytes_(maxReplyBytes) {}

  // The reply kept for `key` if the data is still at `generation`.
  std::optional<HttpResponse> find(const std::string& key, std::uint64_t generation);
  // Keeps `reply`, computed from reads that all began at `generation` and with the data still
  // there when they ended. Replies too large, streamed or from an older state are not kept.
  void keep(std::string key, std::uint64_t generation, const HttpResponse& reply);

  std::size_t bytes() const;

 private:
  using Replies = std::unordered_map<std::string, std::shared_ptr<const HttpResponse>>;
  // Starts again for `generation`; what was kept is handed back to be freed outside the lock,
  // so the I/O thread never waits on thousands of frees.
  Replies clearFor(std::uint64_t generation);

  const std::size_t maxBytes_, maxReplyBytes_;
  mutable std::mutex mu_;
  std::uint64_t generation_ = 0;
  std::size_t bytes_ = 0;
  Replies replies_;
};

}  // namespace quillora
