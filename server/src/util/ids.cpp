/*
 * Joins the low 48 bits of the millisecond clock and the low 48 bits of a 64-bit Mersenne Twister
 * draw into 24 hex digits.
 */
#include "util/ids.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

namespace quillora {

std::string newId() {
  static std::mutex mu;
  // The generator is seeded once, and its state is shared across calls, so the mutex serialises
  // draws.
  static std::mt19937_64 rng{std::random_device{}()};
  unsigned long long rnd;
  {
    std::lock_guard<std::mutex> lock(mu);
    rnd = rng();
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%012llx%012llx",
                static_cast<unsigned long long>(ms) & 0xffffffffffffULL, rnd & 0xffffffffffffULL);
  return buf;
}

}  // namespace quillora
