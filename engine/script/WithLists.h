// The instance lists a with block walks, read through the instance hooks of
// the variable layer (kept apart from the instance record's header, whose
// list type shares a name with the hook enum).
// Invariant: every walk visits in list order and stops when visit says so.
#pragma once

#include <cstdint>

class ZqrObjectBase;

enum class WithList : int32_t { Object, PendingChange, ActivationChange, Room };

using WithListVisitor = bool (*)(ZqrObjectBase* instance, void* user);  // true stops
// False when no list service is installed (nothing was visited).
bool WithLists_ForEach(WithList list, int32_t objectIndex, WithListVisitor visit, void* user);
// The instance with that id (live or not), or null.
ZqrObjectBase* WithLists_LookupId(int32_t id);
// Whether the instance's object or an ancestor has that index; *known is
// false when no service answers.
bool WithLists_BelongsTo(ZqrObjectBase* instance, int32_t objectIndex, bool* known);
