// The Devanagari conversion's two tables for Krutidev fonts, whose glyphs
// sit at Latin and Windows-1252 code points: the lookup map from a sequence
// of one to four Unicode characters to the one to three characters that draw
// it in that encoding, and the set of vowel signs a repha moves past.
// Invariant: a lookup key packs the source's code points 16 bits each, the
// first character lowest, fields past the last one 0 (the layout of the
// conversion's look-up window); a value is a new array of target code points,
// not yet offset into the Krutidev glyph range. Keys are built from the two
// lists of strings below by the same packing, so the lists are the only
// source of truth.
#include <cstdint>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace {

// Source k is drawn by target k.
// clang-format off
const char* const kUnicodeSources[] = {
    /*   0 */ "\u2018", "\u2019", "\u201C", "\u201D",
    /*   4 */ "(", ")", "{", "}",
    /*   8 */ "=", "\u0964", "?", "-",
    /*  12 */ "\u00B5", "\u0970", ",", ".",
    /*  16 */ "\u0966", "\u0967", "\u0968", "\u0969",
    /*  20 */ "\u096A", "\u096B", "\u096C", "\u096D",
    /*  24 */ "\u096E", "\u096F", "x", "\u092B\u093C\u094D",
    /*  28 */ "\u0915\u093C", "\u0916\u093C", "\u0917\u093C", "\u091C\u093C\u094D",
    /*  32 */ "\u091C\u093C", "\u0921\u093C", "\u0922\u093C", "\u092B\u093C",
    /*  36 */ "\u092F\u093C", "\u0931", "\u0929", "\u0924\u094D\u0924\u094D",
    /*  40 */ "\u0924\u094D\u0924", "\u0915\u094D\u0924", "\u0926\u0943", "\u0915\u0943",
    /*  44 */ "\u0939\u094D\u0928", "\u0939\u094D\u092F", "\u0939\u0943", "\u0939\u094D\u092E",
    /*  48 */ "\u0939\u094D\u0930", "\u0939\u094D", "\u0926\u094D\u0926", "\u0915\u094D\u0937\u094D",
    /*  52 */ "\u0915\u094D\u0937", "\u0924\u094D\u0930\u094D", "\u0924\u094D\u0930", "\u091C\u094D\u091E",
    /*  56 */ "\u091B\u094D\u092F", "\u091F\u094D\u092F", "\u0920\u094D\u092F", "\u0921\u094D\u092F",
    /*  60 */ "\u0922\u094D\u092F", "\u0926\u094D\u092F", "\u0926\u094D\u0935", "\u0936\u094D\u0930",
    /*  64 */ "\u091F\u094D\u0930", "\u0921\u094D\u0930", "\u0922\u094D\u0930", "\u091B\u094D\u0930",
    /*  68 */ "\u0915\u094D\u0930", "\u092B\u094D\u0930", "\u0926\u094D\u0930", "\u092A\u094D\u0930",
    /*  72 */ "\u0917\u094D\u0930", "\u0930\u0941", "\u0930\u0942", "\u094D\u0930",
    /*  76 */ "\u0913", "\u0914", "\u0906", "\u0905",
    /*  80 */ "\u0908", "\u0907", "\u0909", "\u090A",
    /*  84 */ "\u0910", "\u090F", "\u090B", "\u0915\u094D",
    /*  88 */ "\u0915", "\u0915\u094D\u0915", "\u0916\u094D", "\u0916",
    /*  92 */ "\u0917\u094D", "\u0917", "\u0918\u094D", "\u0918",
    /*  96 */ "\u0919", "\u091A\u0948", "\u091A\u094D", "\u091A",
    /* 100 */ "\u091B", "\u091C\u094D", "\u091C", "\u091D\u094D",
    /* 104 */ "\u091D", "\u091E", "\u091F\u094D\u091F", "\u091F\u094D\u0920",
    /* 108 */ "\u091F", "\u0920", "\u0921\u094D\u0921", "\u0921\u094D\u0922",
    /* 112 */ "\u0921", "\u0922", "\u0923\u094D", "\u0923",
    /* 116 */ "\u0924\u094D", "\u0924", "\u0925\u094D", "\u0925",
    /* 120 */ "\u0926\u094D\u0927", "\u0926", "\u0927\u094D", "\u0927",
    /* 124 */ "\u0928\u094D", "\u0928", "\u092A\u094D", "\u092A",
    /* 128 */ "\u092B\u094D", "\u092B", "\u092C\u094D", "\u092C",
    /* 132 */ "\u092D\u094D", "\u092D", "\u092E\u094D", "\u092E",
    /* 136 */ "\u092F\u094D", "\u092F", "\u0930", "\u0932\u094D",
    /* 140 */ "\u0932", "\u0933", "\u0935\u094D", "\u0935",
    /* 144 */ "\u0936\u094D", "\u0936", "\u0937\u094D", "\u0937",
    /* 148 */ "\u0938\u094D", "\u0938", "\u0939", "\u0911",
    /* 152 */ "\u0949", "\u094B", "\u094C", "\u093E",
    /* 156 */ "\u0940", "\u0941", "\u0942", "\u0943",
    /* 160 */ "\u0947", "\u0948", "\u0902", "\u0901",
    /* 164 */ "\u0903", "\u0945", "\u093D", "\u094D",
};
const char* const kKrutidevTargets[] = {
    /*   0 */ "^", "*", "\u00DE", "\u00DF",
    /*   4 */ "\u00BC", "\u00BD", "\u00BF", "\u00C0",
    /*   8 */ "\u00BE", "A", "\\", "&",
    /*  12 */ "&", "\u0152", "]", "-",
    /*  16 */ "\u00E5", "\u0192", "\u201E", "\u2026",
    /*  20 */ "\u2020", "\u2021", "\u02C6", "\u2030",
    /*  24 */ "\u0160", "\u2039", "\u00DB", "\u00B6",
    /*  28 */ "d", "[k", "x", "T",
    /*  32 */ "t", "M+", "<+", "Q",
    /*  36 */ ";", "j", "u", "\u00D9",
    /*  40 */ "\u00D9k", "Dr", "\u2013", "\u2014",
    /*  44 */ "\u00E0", "\u00E1", "\u00E2", "\u00E3",
    /*  48 */ "\u00BAz", "\u00BA", "\u00ED", "{",
    /*  52 */ "{k", "\u00AB", "=", "K",
    /*  56 */ "N\u00EE", "V\u00EE", "B\u00EE", "M\u00EE",
    /*  60 */ "<\u00EE", "|", "}", "J",
    /*  64 */ "V\u00AA", "M\u00AA", "<\u00AA\u00AA", "N\u00AA",
    /*  68 */ "\u00D8", "\u00DD", "\u00E6", "\u00E7",
    /*  72 */ "xz", "#", ":", "z",
    /*  76 */ "vks", "vkS", "vk", "v",
    /*  80 */ "bZ", "b", "m", "\u00C5",
    /*  84 */ ",s", ",", "_", "D",
    /*  88 */ "d", "\u00F4", "[", "[k",
    /*  92 */ "X", "x", "?", "?k",
    /*  96 */ "\u00B3", "pkS", "P", "p",
    /* 100 */ "N", "T", "t", "\u00F7",
    /* 104 */ ">", "\u00A5", "\u00EA", "\u00EB",
    /* 108 */ "V", "B", "\u00EC", "\u00EF",
    /* 112 */ "M", "<", ".", ".k",
    /* 116 */ "R", "r", "F", "Fk",
    /* 120 */ ")", "n", "/", "/k",
    /* 124 */ "U", "u", "I", "i",
    /* 128 */ "\u00B6", "Q", "C", "c",
    /* 132 */ "H", "Hk", "E", "e",
    /* 136 */ "\u00B8", ";", "j", "Y",
    /* 140 */ "y", "G", "O", "o",
    /* 144 */ "'", "'k", "\"", "\"k",
    /* 148 */ "L", "l", "g", "v\u201A",
    /* 152 */ "\u201A", "ks", "kS", "k",
    /* 156 */ "h", "q", "w", "`",
    /* 160 */ "s", "S", "a", "\u00A1",
    /* 164 */ "%", "W", "\u00B7", "~",
};
// clang-format on
static_assert(sizeof kUnicodeSources == sizeof kKrutidevTargets, "one target per source");

// The colon, then the vowel signs and marks, in the order they are set.
const int32_t kMatras[] = {58,     0x0901, 0x0902, 0x093E, 0x093F, 0x0940, 0x0941,
                           0x0942, 0x0943, 0x0945, 0x0947, 0x0948, 0x094B, 0x094C};

}  // namespace

QXL_SCRIPT(__quill_get_krutidev_lookup_map) {
  f.Return(
      TextStatic(qxl_id___quill_get_krutidev_lookup_map, var__map, [&] { return f.Call(fn_ds_map_create); }).Get());
}

QXL_SCRIPT(__quill_krutidev_lookup_map_initialize) {
  const CValue map = f.Call(qxl_Script___quill_get_krutidev_lookup_map);
  const int32_t count = int32_t(sizeof kUnicodeSources / sizeof kUnicodeSources[0]);
  for (int32_t k = 0; k < count; ++k) {
    const CValue source(kUnicodeSources[k]);
    const CValue target(kKrutidevTargets[k]);
    // The last character goes in first, so the first ends up lowest.
    int64_t key = 0;
    for (int32_t j = f.Call(fn_string_length, {source}).Int(); j >= 1; --j) {
      const CValue code = f.Call(fn_ord, {f.Call(fn_string_char_at, {source, j})});
      key = int64_t(uint64_t(key) << 16) | code.Int64Value();
    }
    const CValue value = ArrayOf(f, {});
    const int32_t length = f.Call(fn_string_length, {target}).Int();
    for (int32_t j = 1; j <= length; ++j) {
      f.Call(fn_array_push, {value, f.Call(fn_ord, {f.Call(fn_string_char_at, {target, j})})});
    }
    f.Call(fn_ds_map_set, {map, CValue::Int64(key), value});
  }
}

QXL_SCRIPT(__quill_get_krutidev_matra_lookup_map) {
  f.Return(TextStatic(qxl_id___quill_get_krutidev_matra_lookup_map, var__map, [&] {
             return f.Call(fn_ds_map_create);
           }).Get());
}

QXL_SCRIPT(__quill_krutidev_matra_lookup_map_initialize) {
  const CValue map = f.Call(qxl_Script___quill_get_krutidev_matra_lookup_map);
  for (const int32_t code : kMatras) f.Call(fn_ds_map_set, {map, code, true});
}

QXL_GLOBAL_SCRIPT(__quill_krutidev) {
  Global(var___quill_get_krutidev_lookup_map) = CValue::Method(&qxl_Script___quill_get_krutidev_lookup_map, nullptr);
  Global(var___quill_krutidev_lookup_map_initialize) =
      CValue::Method(&qxl_Script___quill_krutidev_lookup_map_initialize, nullptr);
  Global(var___quill_get_krutidev_matra_lookup_map) =
      CValue::Method(&qxl_Script___quill_get_krutidev_matra_lookup_map, nullptr);
  Global(var___quill_krutidev_matra_lookup_map_initialize) =
      CValue::Method(&qxl_Script___quill_krutidev_matra_lookup_map_initialize, nullptr);
}
