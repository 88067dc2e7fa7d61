#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillora {

// Header fields in arrival order; names compare without regard to case.
class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;

  // The first value of `name`, or "" when there is none.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  std::size_t count(std::string_view name) const;
  // Replaces every field of that name with one.
  void set(std::string name, std::string value);
  void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// A request once the front door has read and checked it.
struct HttpRequest {
  std::string method;  // as sent ("GET", "POST", …)
  std::string target;  // as sent
  std::string path;    // the target's path, percent-decoded
  std::string query;   // after '?', as sent
  HttpHeaders headers;
  std::string body;

  std::string header(std::string_view name) const { return headers.get(name); }
};

// Where a streamed reply goes. write() returns false once the client is gone or stopped
// reading; the producer should then end.
class ChunkWriter {
 public:
  virtual ~ChunkWriter() = default;
  virtual bool write(std::string_view bytes) = 0;
};

struct HttpResponse {
  // Writes the reply piece by piece; returns false to drop the connection without ending
  // the reply properly (as a failing upstream would).
  using Producer = std::function<bool(ChunkWriter&)>;

  int status = 200;
  HttpHeaders headers;
  std::string body;
  Producer stream;          // set: the reply is streamed in chunks instead of `body`
  bool closeAfter = false;  // the connection ends after this reply

  void setContent(std::string content, std::string contentType);
  void setStream(std::string contentType, Producer producer);
};

}  // namespace quillora
