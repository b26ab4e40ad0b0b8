// The per-call state of the JSON conversions: the active filter, the
// raw-strings flag, the nesting depth and the values the conversion may
// still go through. Invariant: a JsonStateScope puts
// back what it found when it ends (also by an exception), so a filter that
// itself parses or stringifies leaves its caller's state untouched.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// The filter of the running call (null: none); not owned, it lives in the
// built-in's arguments.
extern RValue* JsonState_Filter;
extern bool JsonState_RawStrings;
extern int32_t JsonState_Depth;
// Values left of the conversion's budget (kJsonMaxValues), and whether it
// ran out (the bound is then raised once and the rest converts to null).
extern int64_t JsonState_Left;
extern bool JsonState_Cut;

class JsonStateScope {
 public:
  JsonStateScope(RValue* filter, bool rawStrings)
      : m_filter(JsonState_Filter),
        m_raw(JsonState_RawStrings),
        m_depth(JsonState_Depth),
        m_left(JsonState_Left),
        m_cut(JsonState_Cut) {
    JsonState_Filter = filter;
    JsonState_RawStrings = rawStrings;
    JsonState_Depth = 0;
  }
  ~JsonStateScope() {
    JsonState_Filter = m_filter;
    JsonState_RawStrings = m_raw;
    JsonState_Depth = m_depth;
    JsonState_Left = m_left;
    JsonState_Cut = m_cut;
  }
  JsonStateScope(const JsonStateScope&) = delete;
  JsonStateScope& operator=(const JsonStateScope&) = delete;

 private:
  RValue* m_filter;
  bool m_raw;
  int32_t m_depth;
  int64_t m_left;
  bool m_cut;
};
