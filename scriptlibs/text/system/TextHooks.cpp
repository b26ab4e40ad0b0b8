// The hook table's entries by name, and the forwarders that the script names
// are bound to: a forwarder looks its entry up at every call, so a name
// bound before the owner fills the entry still reaches the owner's script.
#include "scriptlibs/text/system/TextHooks.h"

#include "engine/value/Error.h"

// Lets library scripts reach one another through a table of function pointers that is consulted at
// the moment of each call. TextLib_Call serves C++ callers directly, while TextLib_HookMethod
// hands out a forwarder that does the same lookup from script code. Both raise an error naming the
// script while the entry is null. One constant table ties each entry to its script name and
// forwarder, and the placeholder listing walks it too. Zero initialisation leaves the entries null
// until TextLib_Register fills them.
TextLibHooks TextLib_Hooks = {};

namespace {

// The entry is a template argument because a ScriptFunction is a plain pointer with no room for
// extra data, so each entry needs a forwarder of its own.
template <TextLibHook H>
RValue* ForwardToHook(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  if (ScriptFunction function = TextLib_Hooks.*H) return function(self, other, result, argc, args);
  Error_Raise("%s is not available in this build", TextLib_HookName(H));
  return result;
}

struct HookEntry {
  TextLibHook hook;
  const char* script;
  ScriptFunction forward;
};

// Taking the member once for both the pointer and the forwarder keeps a row from pairing one entry
// with another's forwarder.
#define TEXT_HOOK(member, script) \
  { &TextLibHooks::member, script, &ForwardToHook<&TextLibHooks::member> }
const HookEntry kHookEntries[] = {
    TEXT_HOOK(fontDirectory, "__quill_get_font_directory"),
    TEXT_HOOK(generatorState, "__quill_get_generator_state"),
    TEXT_HOOK(glyphDataInitialize, "__quill_glyph_data_initialize"),
    TEXT_HOOK(fontDataMap, "__quill_get_font_data_map"),
    TEXT_HOOK(bufferA, "__quill_get_buffer_a"),
    TEXT_HOOK(bufferB, "__quill_get_buffer_b"),
    TEXT_HOOK(animProperties, "__quill_get_anim_properties"),
    TEXT_HOOK(effectsMapsInitialize, "__quill_effects_maps_initialize"),
    TEXT_HOOK(krutidevLookup, "__quill_krutidev_lookup_map_initialize"),
    TEXT_HOOK(krutidevMatraLookup, "__quill_krutidev_matra_lookup_map_initialize"),
    TEXT_HOOK(animReset, "quill_anim_reset"),
    TEXT_HOOK(tick, "__quill_tick"),
    TEXT_HOOK(fontAddAllFromProject, "__quill_font_add_all_from_project"),
    TEXT_HOOK(fontData, "__quill_get_font_data"),
    TEXT_HOOK(assetIsKrutidev, "__quill_asset_is_krutidev"),
    TEXT_HOOK(glyphData, "__quill_get_glyph_data"),
};
#undef TEXT_HOOK
// The division gives the number of entries only while every member of TextLibHooks is a
// ScriptFunction.
static_assert(sizeof kHookEntries / sizeof kHookEntries[0] == sizeof(TextLibHooks) / sizeof(ScriptFunction),
              "every entry of TextLibHooks has a name");

const HookEntry* EntryOf(TextLibHook hook) {
  // Member pointers compare only for equality, so the lookup is a linear scan.
  for (const HookEntry& e : kHookEntries)
    if (e.hook == hook) return &e;
  return nullptr;
}

}  // namespace

const char* TextLib_HookName(TextLibHook hook) {
  const HookEntry* e = EntryOf(hook);
  return e ? e->script : "?";
}

CValue TextLib_Call(const CScriptFrame& f, TextLibHook hook, CArgs args) {
  const ScriptFunction function = TextLib_Hooks.*hook;
  if (function == nullptr) {
    Error_Raise("%s is not available in this build", TextLib_HookName(hook));
    return CValue();
  }
  RValue* pointers[kInlineArgs];
  int32_t n = 0;
  for (const CArg& a : args) {
    if (n == kInlineArgs) break;
    pointers[n++] = a.Get();
  }
  // The callee writes straight into this value, which stays a default CValue if it stores nothing.
  CValue result;
  function(Script_Instance(f.self), Script_Instance(f.other), &result.v, n, pointers);
  return result;
}

CValue TextLib_HookMethod(TextLibHook hook) {
  const HookEntry* e = EntryOf(hook);
  return e ? CValue::Method(e->forward, nullptr) : CValue();
}

// A null visit just counts: 16 before registration, 0 once TextLib_Register has filled the table.
int32_t TextLib_ListPlaceholders(void (*visit)(void* user, const char* name), void* user) {
  int32_t count = 0;
  for (const HookEntry& e : kHookEntries) {
    if (TextLib_Hooks.*(e.hook) != nullptr) continue;
    ++count;
    if (visit != nullptr) visit(user, e.script);
  }
  return count;
}
