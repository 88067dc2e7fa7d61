/*
 * Registers the two scalar SQL functions on a connection, each adapting sqlite3 values to the
 * project's character-count and calendar helpers. The second registration is attempted only when
 * the first succeeded, and a failure of either one throws DbError with SQLite's message.
 */
#include "store/sql_functions.h"

#include <string>
#include <string_view>

#include "store/db.h"
#include "text/char_count.h"
#include "util/calendar.h"

namespace quillora {

namespace {

// A NULL value comes back as an empty view. The byte count is read after sqlite3_value_text, the
// order in which SQLite's length describes the converted text.
std::string_view textArg(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

void writtenCharsFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // A NULL input gives NULL rather than a count of zero; any other value is read as text.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(writtenChars(textArg(argv[0]))));
}

// No NULL check here: a NULL argument is passed on as an empty view, and whenever parsing yields
// nothing the result is NULL.
void localDayFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto secs = parseIsoSeconds(textArg(argv[0]));
  if (!secs) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, writersZone().dayOf(*secs));
}

}  // namespace

void registerSqlFunctions(sqlite3* db) {
  // Innocuous: safe wherever the schema uses them (triggers), even with trusted_schema off.
  int rc = sqlite3_create_function_v2(db, "written_chars", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, writtenCharsFn, nullptr, nullptr, nullptr);
  // local_day is not marked SQLITE_DETERMINISTIC, so SQLite does not treat two calls with the same
  // argument as interchangeable within a statement.
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "local_day", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, localDayFn, nullptr,
                                    nullptr, nullptr);
  if (rc != SQLITE_OK) throw DbError(rc, std::string("register functions: ") + sqlite3_errmsg(db));
}

}  // namespace quillora
