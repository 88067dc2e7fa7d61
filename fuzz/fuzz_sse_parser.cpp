// Event stream: the events do not depend on how the bytes were cut into pieces, and each
// event's data is made only of bytes that were sent (no text invented).
#include <string>
#include <string_view>
#include <vector>

#include "ai/sse_parser.h"
#include "fuzz_check.h"

namespace {

std::vector<std::string> parse(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  std::vector<std::string> events;
  quillora::SseParser parser([&](std::string_view d) { events.emplace_back(d); });
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    parser.feed(bytes.substr(at, cut - at));
    at = cut;
  }
  parser.feed(bytes.substr(at));
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks where the stream is cut into pieces.
  unsigned seed = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < bytes.size(); ++i)
    if (((i * 2654435761u) ^ seed) % 5 == 0) cuts.push_back(i);

  auto whole = parse(bytes, {});
  auto pieces = parse(bytes, cuts);
  std::vector<std::size_t> everyByte;
  for (std::size_t i = 1; i < bytes.size(); ++i) everyByte.push_back(i);
  FUZZ_CHECK(whole == pieces, "events do not depend on the pieces");
  FUZZ_CHECK(whole == parse(bytes, everyByte), "events do not depend on the pieces (byte by byte)");

  std::size_t total = 0;
  for (const auto& e : whole) {
    // Data lines are joined with LF; every other byte must come from the stream.
    for (char c : e) FUZZ_CHECK(c == '\n' || bytes.find(c) != std::string_view::npos, "no byte invented");
    std::size_t start = 0;
    for (std::size_t nl = e.find('\n'); ; nl = e.find('\n', start)) {
      std::string_view part = std::string_view(e).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      FUZZ_CHECK(bytes.find(part) != std::string_view::npos, "each data line is a run of the stream");
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    total += e.size();
  }
  FUZZ_CHECK(total <= bytes.size(), "no more data than bytes sent");
  return 0;
}
