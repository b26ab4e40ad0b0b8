// The text library's runtime with the parser side's lookups at hand: map
// and grid reads by key, as the parser and the font adders make them.
// Invariant: the helpers only read; every map or grid a test makes or fills
// belongs to the fresh runtime of that test.
#pragma once

#include <cstdint>

#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

class ParserTablesTest : public TextLibTest {
 public:
  // Open to a test file's own helpers, not only to its test bodies.
  using TextLibTest::Member;
  static CValue Find(const CValue& map, const CValue& key) { return CallBuiltin("ds_map_find_value", {map, key}); }
  static bool Has(const CValue& map, const CValue& key) { return CallBuiltin("ds_map_exists", {map, key}).Bool(); }
  static int32_t Size(const CValue& map) { return CallBuiltin("ds_map_size", {map}).Int(); }
  static int32_t Width(const CValue& grid) { return CallBuiltin("ds_grid_width", {grid}).Int(); }
  static int32_t Height(const CValue& grid) { return CallBuiltin("ds_grid_height", {grid}).Int(); }
  static CValue Cell(const CValue& grid, int32_t x, int32_t y) {
    return CallBuiltin("ds_grid_get", {grid, CValue(x), CValue(y)});
  }
  static void SetCell(const CValue& grid, int32_t x, int32_t y, const CValue& value) {
    CallBuiltin("ds_grid_set", {grid, CValue(x), CValue(y), value});
  }
};
