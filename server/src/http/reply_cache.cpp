#include "http/reply_cache.h"

namespace quillora {

std::optional<HttpResponse> ReplyCache::find(const std::string& key, std::uint64_t generation) {
  std::shared_ptr<const HttpResponse> hit;
  Replies dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (generation != generation_) {
      if (generation > generation_) dropped = clearFor(generation);
    } else if (auto it = replies_.find(key); it != replies_.end()) {
      hit = it->second;
    }
  }
  if (!hit) return std::nullopt;
  return *hit;  // copied outside the lock
}

void ReplyCache::keep(std::string key, std::uint64_t generation, const HttpResponse& reply) {
  // The key holds the request's body, which a client may make as large as the front door lets
  // it: it counts against the same limits as the reply.
  const std::size_t size = key.size() + reply.body.size();
  if (reply.stream || reply.closeAfter || size > maxReplyBytes_) return;
  auto kept = std::make_shared<const HttpResponse>(reply);
  Replies dropped;
  std::lock_guard<std::mutex> lock(mu_);
  if (generation < generation_) return;
  if (generation > generation_ || bytes_ + size > maxBytes_) dropped = clearFor(generation);
  auto [it, inserted] = replies_.try_emplace(std::move(key), std::move(kept));
  if (inserted) bytes_ += size;
}

std::size_t ReplyCache::bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bytes_;
}

ReplyCache::Replies ReplyCache::clearFor(std::uint64_t generation) {
  Replies old;
  old.swap(replies_);
  bytes_ = 0;
  generation_ = generation;
  return old;
}

}  // namespace quillora
