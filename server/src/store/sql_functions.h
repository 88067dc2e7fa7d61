#pragma once
#include <sqlite3.h>

namespace quillora {

// Functions of ours that the schema and its queries call; every connection has them.
//   written_chars(text)  the count the editor shows (text/char_count.h); the version-size
//                        triggers store it, so the statistics never read a text again.
//   local_day(time)      the writer's calendar day of a stored time, as a day number
//                        (util/calendar.h); NULL for anything that is not a stored time.
void registerSqlFunctions(sqlite3* db);

}  // namespace quillora
