#pragma once
// The exact test of an EntryQuery on a record's stored bytes: the folder engine filters by it,
// and the server engine checks every row the database sends by it once more, so both engines
// keep exactly the same entries.

#include "store.h"

namespace horavia::store {

bool queryKeeps(const EntryQuery& query, std::int64_t number, const char* record);

// True when the query keeps every record: a scan need not look at any field.
bool queryKeepsAll(const EntryQuery& query);

} // namespace horavia::store
