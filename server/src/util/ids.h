#pragma once
#include <string>

namespace quillora {

// A new record id: 12 hex digits of milliseconds then 12 random hex digits. Ids sort roughly
// by creation time, which keeps SQLite's primary-key index appends cheap.
std::string newId();

}  // namespace quillora
