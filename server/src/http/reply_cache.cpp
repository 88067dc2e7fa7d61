#include "http/reply_cache.h"

namespace quillora {

std::optional<HttpResponse> ReplyCache::find(const std::string& key, std::uint64_t generation) {
  std::shared_ptr<const HttpResponse> hit;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (generation != generation_) {
      if (generation > generation_) clearFor(generation);
      return std::nullopt;
    }
    auto it = replies_.find(key);
    if (it == replies_.end()) return std::nullopt;
    hit = it->second;
  }
  return *hit;  // copied outside the lock
}

void ReplyCache::keep(std::string key, std::uint64_t generation, const HttpResponse& reply) {
  if (reply.stream || reply.closeAfter || reply.body.size() > maxReplyBytes_) return;
  auto kept = std::make_shared<const HttpResponse>(reply);
  const std::size_t size = key.size() + reply.body.size();
  std::lock_guard<std::mutex> lock(mu_);
  if (generation < generation_) return;
  if (generation > generation_) clearFor(generation);
  if (bytes_ + size > maxBytes_) clearFor(generation);
  auto [it, inserted] = replies_.try_emplace(std::move(key), std::move(kept));
  if (inserted) bytes_ += size;
}

std::size_t ReplyCache::bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bytes_;
}

void ReplyCache::clearFor(std::uint64_t generation) {
  replies_.clear();
  bytes_ = 0;
  generation_ = generation;
}

}  // namespace quillora
