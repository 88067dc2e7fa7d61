#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "sync/error.h"

namespace quillora::sync {

// One zstd frame of the bytes.
std::string compressFrame(std::string_view bytes, int level);

// The bytes of exactly one zstd frame, never holding more than `maxBytes` of output (plus
// one block) in memory on the way: TooLarge when the frame would inflate past it or needs a
// window above kMaxWindowLog; Malformed for anything but one whole frame.
SyncResult<std::string> decompressFrame(std::string_view frame, std::size_t maxBytes);

// The largest window a frame may ask the reader for (2^24 = 16 MiB); the levels up to 19
// that packs are written with use at most 2^23.
inline constexpr int kMaxWindowLog = 24;

}  // namespace quillora::sync
