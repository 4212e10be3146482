#pragma once
// The store's back-off rule as a pure function: the loading query
// (PendingQuery) states it in SQL, tools and tests ask it here.
#include <cstdint>

namespace dovaze {

// Whether a waiting row with `report_count` attempts whose last upload failed
// at `last_failed` (seconds since 1970) may be loaded at `now`.
bool EligibleAt(int64_t report_count, int64_t last_failed, int64_t now);

// The first whole second at which such a row may be loaded; `last_failed`
// itself or earlier when no pause applies.
int64_t EligibleFrom(int64_t report_count, int64_t last_failed);

}  // namespace dovaze
