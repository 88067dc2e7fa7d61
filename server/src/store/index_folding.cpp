#include "store/index_folding.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace quillora {

namespace {

// Planes 0 and 1 hold every script with letter cases.
constexpr char32_t kLastChecked = 0x1FFFF;

fts5_api* fts5Of(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) throw DbError(SQLITE_ERROR, "no fts5");
  sqlite3_bind_pointer(st, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(st);
  sqlite3_finalize(st);
  if (!api) throw DbError(SQLITE_ERROR, "no fts5");
  return api;
}

// Each trigram token is the folded form of three characters in a row, and says where in the
// input its first character began.
struct Collect {
  const std::vector<int>* indexAtByte;
  std::vector<char32_t>* folded;
};

int onToken(void* ctx, int, const char* token, int n, int start, int) {
  auto* col = static_cast<Collect*>(ctx);
  if (start < 0 || static_cast<std::size_t>(start) >= col->indexAtByte->size()) return SQLITE_OK;
  int at = (*col->indexAtByte)[static_cast<std::size_t>(start)];
  if (at < 0) return SQLITE_OK;
  std::string_view t(token, static_cast<std::size_t>(n));
  for (std::size_t i = 0, k = 0; i < t.size() && static_cast<std::size_t>(at) + k < col->folded->size(); ++k)
    (*col->folded)[static_cast<std::size_t>(at) + k] = utf8::next(t, i);
  return SQLITE_OK;
}

CaseFold readFolding(Connection& c) {
  std::vector<char32_t> chars;
  std::string text;
  std::vector<int> indexAtByte;
  for (char32_t ch = 1; ch <= kLastChecked; ++ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    indexAtByte.resize(text.size(), -1);
    indexAtByte.push_back(static_cast<int>(chars.size()));
    utf8::append(text, ch);
    chars.push_back(ch);
  }
  indexAtByte.resize(text.size(), -1);
  std::vector<char32_t> folded = chars;

  fts5_api* api = fts5Of(c.raw());
  void* userData = nullptr;
  fts5_tokenizer tokenizer{};
  if (api->xFindTokenizer(api, "trigram", &userData, &tokenizer) != SQLITE_OK) throw DbError(SQLITE_ERROR, "no trigram tokenizer");
  // The same arguments as the index's table.
  const char* args[] = {"case_sensitive", "0"};
  Fts5Tokenizer* tok = nullptr;
  if (tokenizer.xCreate(userData, args, 2, &tok) != SQLITE_OK) throw DbError(SQLITE_ERROR, "trigram tokenizer refused");
  Collect col{&indexAtByte, &folded};
  int rc = tokenizer.xTokenize(tok, &col, FTS5_TOKENIZE_DOCUMENT, text.data(), static_cast<int>(text.size()), onToken);
  tokenizer.xDelete(tok);
  if (rc != SQLITE_OK) throw DbError(rc, "trigram tokenizer failed");

  std::unordered_map<char32_t, char32_t> folds;
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (folded[i] != chars[i]) folds.emplace(chars[i], folded[i]);
  return CaseFold(folds);
}

}  // namespace

const CaseFold& indexCaseFold(Connection& c) {
  // A lock rather than std::call_once: with the mingw runtime a call_once whose function
  // throws never returns (GCC bug 66146), which would hang every later search; with the lock a
  // failure reaches the caller and the next search tries again.
  static std::mutex lock;
  static std::optional<CaseFold> fold;
  std::lock_guard<std::mutex> held(lock);
  if (!fold) fold.emplace(readFolding(c));
  return *fold;
}

}  // namespace quillora
