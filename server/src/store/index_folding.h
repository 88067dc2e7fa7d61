#pragma once
#include "store/db.h"
#include "text/case_fold.h"

namespace quillora {

// The case folding of the search index's own tokenizer, read from the tokenizer itself once
// per process, so the service's check of an index hit folds exactly as the index does (ș,
// accented Greek capitals, ґ, Vietnamese letters, fullwidth Latin and whatever the SQLite in
// use knows) instead of a list of ours that could drift from it.
const CaseFold& indexCaseFold(Connection& c);

}  // namespace quillora
