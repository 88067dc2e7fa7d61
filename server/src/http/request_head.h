#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quillora {

// Whether the bytes received so far on a connection hold a whole request that a worker can
// serve without waiting on the peer again.
struct RequestHeadScan {
  enum class State { Incomplete, Ready, TooLarge };
  State state = State::Incomplete;
  std::string path;  // the request target without its query, once the head is complete
};

// A head must end within `maxHead` bytes. A body announced by Content-Length up to
// `maxPrereadBody` bytes must have arrived too; larger or chunked bodies are read by the
// worker, which has a read timeout of its own.
RequestHeadScan scanRequestHead(std::string_view received, std::size_t maxHead, std::size_t maxPrereadBody);

}  // namespace quillora
