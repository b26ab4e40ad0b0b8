// Effect descriptions, the FEDS chunk, descriptions made on demand, effect
// instances of both kinds, layer effects at game start and end, the effects
// step with its temporary-surface pool, and the FX built-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Effects.h"
#include "engine/room/LayerScripts.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/ValueScopes.h"
#include "tests/graphics/effects_fixture.h"
#include "tests/support/builtin_call.h"

namespace effects_test {

// Filled by the script methods below. Comparing it whole checks which methods ran, how often and
// in what order.
inline std::vector<std::string> g_fxLog;
// The "other" value the constructor last ran with, kept so that a test can compare it with the
// manager's context.
inline ZqrObjectBase* g_fxConstructorOther = nullptr;

QXL_VAR(step);
QXL_VAR(cleanup);
QXL_VAR(room_start);
QXL_VAR(strength);

QXL_SCRIPT(fx_test_step) { g_fxLog.push_back("step"); }
QXL_SCRIPT(fx_test_cleanup) { g_fxLog.push_back("cleanup"); }
QXL_SCRIPT(fx_test_room_start) { g_fxLog.push_back("room_start"); }

// A script effect: its methods log what the engine calls.
QXL_CONSTRUCTOR(effect_recorder) {
  g_fxConstructorOther = f.other;
  f.Self(var_step) = f.Method(qxl_Script_fx_test_step);
  f.Self(var_cleanup) = f.Method(qxl_Script_fx_test_cleanup);
  f.Self(var_room_start) = f.Method(qxl_Script_fx_test_room_start);
  f.Self(var_strength) = 5;
}

namespace {

// Each entry covers one case: an array default, a single default, a number that is no parameter, a
// parameter without "elements", and a sampler whose default is a sprite name.
const char kTint[] = R"j({"name":"tint","type":"filter","parameters":[
  {"name":"g_Colour","type":"float","elements":4,"defaults":[1,0,0,1]},
  {"name":"g_Amount","type":"float","elements":1,"default":0.5},
  7,
  {"name":"g_Plain","type":"float"},
  {"name":"g_Tex","type":"sampler","elements":1,"default":"spr_missing","options":"repeat|filter"}
]})j";

// Adds an empty log and short helpers to the effects world. The layer and built-in tests build on
// it.
class EffectInfoTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    g_fxLog.clear();
    g_fxConstructorOther = nullptr;
  }
  // The result is held by nothing. A test that goes on using it wraps it in a value first, or a
  // collection could free it.
  static EffectInstance* Create(const char* name) { return g_EffectsManager.CreateEffect(name); }
  static const RValue* Member(EffectInstance* fx, const char* name) { return fx->FindMember(name); }
};

// The table is keyed by the record's name, not by the "name" inside the JSON. Three records under
// two names therefore leave two descriptions, the second "tint" in place of the first.
TEST_F(EffectInfoTest, FedsRecordsLoadAndALaterNameReplacesAnEarlierOne) {
  CConsoleCapture debug(PlatformConsole::Debug);
  ASSERT_TRUE(LoadEffects({{"tint", R"({"name":"first","type":"effect"})"},
                           {"tint", kTint},
                           {"capital", R"({"name":"capital","type":"Filter"})"}},
                          {Filter("tint", {{"g_Colour", false, 4}, {"g_Amount"}}, {"g_Tex"})}));
  EXPECT_EQ(g_EffectsManager.InfoCount(), 2);
  const EffectInfo* tint = g_EffectsManager.FindInfo("tint");
  ASSERT_NE(tint, nullptr);
  EXPECT_STREQ(tint->name, "tint");
  EXPECT_EQ(tint->type, kEffectType_Filter);
  EXPECT_STREQ(tint->targetName, "tint_shader");
  // The number in the list is no parameter: reported and skipped.
  EXPECT_EQ(debug.Text(), "Malformed parameter in filter/effect tint\n");
  // Five list entries give four parameters. The skipped one leaves no gap, so the sampler is at
  // index 3.
  ASSERT_EQ(tint->paramCount, 4);
  EXPECT_STREQ(tint->params[3].name, "g_Tex");
  // The options text is split at the bar, and each word sets its own flag.
  EXPECT_TRUE(tint->params[3].repeat);
  EXPECT_TRUE(tint->params[3].filter);
  EXPECT_FALSE(tint->params[0].repeat);
  // Type names compare exactly: "Filter" is no filter, and makes no instance.
  EXPECT_EQ(g_EffectsManager.FindInfo("capital")->type, kEffectType_None);
  EXPECT_EQ(Create("capital"), nullptr);
}

// The number of elements decides the shape of the member: four give an array of reals, one gives a
// bare real.
TEST_F(EffectInfoTest, DefaultsBecomeMembersOfTheirKinds) {
  ASSERT_TRUE(LoadEffects({{"tint", kTint}}, {Filter("tint")}));
  EffectInstance* fx = Create("tint");
  ASSERT_NE(fx, nullptr);
  const CValue keep = FxValue(fx);
  const RValue* colour = Member(fx, "g_Colour");
  ASSERT_NE(colour, nullptr);
  ASSERT_EQ(RValue_Kind(colour), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(colour->arr->length, 4);
  const double expected[4] = {1, 0, 0, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(RValue_Kind(&colour->arr->items[k]), uint32_t(VALUE_REAL));
    EXPECT_EQ(colour->arr->items[k].real, expected[k]);
  }
  const RValue* amount = Member(fx, "g_Amount");
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(RValue_Kind(amount), uint32_t(VALUE_REAL));
  EXPECT_EQ(amount->real, 0.5);
  // Without "elements" there is no default and no member.
  EXPECT_EQ(Member(fx, "g_Plain"), nullptr);
  // A sampler naming no sprite is the int32 -1.
  const RValue* tex = Member(fx, "g_Tex");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(RValue_Kind(tex), uint32_t(VALUE_INT32));
  EXPECT_EQ(tex->i32, -1);
  // This member comes from the instance itself, not from the description, and starts switched off.
  const RValue* single = Member(fx, "kvgAffectsSingleLayerOnly");
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(RValue_Kind(single), uint32_t(VALUE_INT32));
  EXPECT_EQ(single->i32, 0);
}

TEST_F(EffectInfoTest, SamplerDefaultsNameSpritesThroughTheSpriteArea) {
  // Despite its name the sprite is found here, as 12; the member takes whatever index the hook
  // returns. The fixture puts the hooks back.
  Effects_Hooks.spriteFind = [](const char* name) { return std::string(name) == "spr_missing" ? 12 : -1; };
  ASSERT_TRUE(LoadEffects({{"tint", kTint}}, {Filter("tint")}));
  EffectInstance* fx = Create("tint");
  ASSERT_NE(fx, nullptr);
  const CValue keep = FxValue(fx);
  EXPECT_EQ(Member(fx, "g_Tex")->i32, 12);
}

// A parameter's storage is sized from elements times arraysize, so the product has to be bounded
// before anything is allocated. A refused parameter is dropped with a message while the
// description still parses.
TEST_F(EffectInfoTest, CountsThatOverflowOrPassTheBoundAreRefused) {
  const struct {
    const char* param;
    bool kept;
  } cases[] = {
      {R"({"name":"a","type":"float","elements":4,"arraysize":16384})", true},
      {R"({"name":"a","type":"float","elements":4,"arraysize":16385})", false},
      {R"({"name":"a","type":"float","elements":2147483647,"arraysize":2147483647})", false},
      {R"({"name":"a","type":"float","elements":-1})", false},
      {R"({"name":"a","type":"float","elements":1e300})", false},
      {R"({"name":"a","type":"float","elements":"many"})", true},
  };
  for (const auto& c : cases) {
    // Parsed without the manager, so the test owns the description and frees it itself.
    auto* info = new EffectInfo();
    CConsoleCapture debug(PlatformConsole::Debug);
    ASSERT_TRUE(EffectInfo_Parse(info, (std::string(R"({"name":"e","parameters":[)") + c.param + "]}").c_str()));
    EXPECT_EQ(info->paramCount, c.kept ? 1 : 0) << c.param;
    EXPECT_EQ(debug.Text(), c.kept ? "" : "Malformed parameter in filter/effect e\n") << c.param;
    EffectInfo_Free(info);
  }
}

// Values are stored as raw blocks of the parameter's own type: 4 bytes for each int, one byte for
// the bool.
TEST_F(EffectInfoTest, ParsingFillsMinMaxAndLeavesOtherTopLevelsEmpty) {
  auto* info = new EffectInfo();
  ASSERT_TRUE(EffectInfo_Parse(info, R"({"name":"m","type":"effect","parameters":[
      {"name":"i","type":"int","elements":2,"defaults":[3],"min":[1,2],"max":9},
      {"name":"b","type":"bool","elements":1,"defaults":true,"min":0}]})"));
  EXPECT_EQ(info->type, kEffectType_Script);
  // A script effect's target is its own name, the constructor to call; a filter's has "_shader"
  // added.
  EXPECT_STREQ(info->targetName, "m");
  ASSERT_EQ(info->paramCount, 2);
  const EffectParamInfo& i = info->params[0];
  int32_t words[2];
  // Copied out because the block is addressed as bytes. The list gives one value for two elements,
  // and the rest is zero.
  std::memcpy(words, i.defaults, 8);
  EXPECT_EQ(words[0], 3);
  EXPECT_EQ(words[1], 0);
  std::memcpy(words, i.min, 8);
  EXPECT_EQ(words[1], 2);
  // The parameter has two elements but "max" is a single number, so no block is made, while "min"
  // with its list of two is kept.
  EXPECT_EQ(i.max, nullptr) << "a scalar bound only for a scalar parameter";
  const EffectParamInfo& b = info->params[1];
  ASSERT_NE(b.defaults, nullptr);
  EXPECT_EQ(b.defaults[0], 1);
  EXPECT_EQ(b.min, nullptr) << "bounds only for float and int kinds";
  EffectInfo_Free(info);

  info = new EffectInfo();
  // Valid JSON that is not an object succeeds and gives an empty description; only text that does
  // not parse returns false.
  ASSERT_TRUE(EffectInfo_Parse(info, "[1, 2]"));
  EXPECT_EQ(info->type, kEffectType_None);
  EXPECT_EQ(info->paramCount, 0);
  EXPECT_FALSE(EffectInfo_Parse(info, "{\"name\":"));
  EffectInfo_Free(info);
}

// One bad record makes the whole load return false, but the loop goes on to the next record.
TEST_F(EffectInfoTest, AnUnparsableRecordIsALoadErrorAndTheNextOneStillLoads) {
  CConsoleCapture errors(PlatformConsole::Error);
  CConsoleCapture debug(PlatformConsole::Debug);
  EXPECT_FALSE(LoadEffects({{"broken", "{\"name\": oops"}, {"fine", R"({"name":"fine","type":"filter"})"}}));
  EXPECT_EQ(g_EffectsManager.FindInfo("broken"), nullptr);
  ASSERT_NE(g_EffectsManager.FindInfo("fine"), nullptr);
  // Only part of the message is compared, since the offset in it depends on how the writer lays
  // out the file.
  EXPECT_NE(errors.Text().find("record 0 at offset"), std::string::npos) << errors.Text();
  EXPECT_NE(errors.Text().find("JSON parse error in effect \"broken\""), std::string::npos) << errors.Text();
}

// The chunk is built by hand instead of through LoadEffects because its offsets must be damaged
// between writing and loading.
TEST_F(EffectInfoTest, BadOffsetsAreRefusedWithoutReadingOutside) {
  CDataFileWriter w;
  DataFileWrite_FEDS(w, {{"a", "{}"}, {"b", "{}"}});
  DataFileImage image = w.Finish();
  const uint32_t at = image.ChunkData("FEDS");
  // The count is at byte 4 of the chunk and the record offsets follow from byte 8. A record's
  // first word is the offset of its name. Offsets count from the start of the file, not of the
  // chunk.
  const uint32_t record = image.GetU32(at + 8);
  image.PutU32(record, image.Size() + 40);    // name beyond the file
  // The start lies inside the file but only 2 bytes remain, less than one 4-byte field, so
  // checking the start alone would not be enough.
  image.PutU32(at + 12, image.Size() - 2);  // record beyond the file
  // Tells the loader the size of the file; the damaged offsets are past that size or too close to
  // it.
  GameData_SetWalkImage(image.Data(), image.Size());
  CConsoleCapture errors(PlatformConsole::Error);
  CConsoleCapture debug(PlatformConsole::Debug);
  EXPECT_FALSE(FEDS_Load(image.Data() + at, image.GetU32(at - 4), image.Data()));
  EXPECT_EQ(g_EffectsManager.InfoCount(), 0);
  // A count larger than the chunk's table.
  image.PutU32(at + 4, 1000000);
  EXPECT_FALSE(FEDS_Load(image.Data() + at, image.GetU32(at - 4), image.Data()));
  // The image is local to this test, so the global pointer to it is cleared before the image is
  // destroyed.
  GameData_SetWalkImage(nullptr, 0);
}

// GetInfo makes and stores a description when a name is missing, while FindInfo only looks. That
// is why the second call returns the same pointer and the count stays at 1.
TEST_F(EffectInfoTest, UnknownNamesGetOneDefaultDescriptionOrTheirInfoGlobal) {
  EffectInfo* a = g_EffectsManager.GetInfo("blur");
  EXPECT_EQ(g_EffectsManager.GetInfo("blur"), a);
  EXPECT_EQ(g_EffectsManager.InfoCount(), 1);
  // The kind comes from the name: an "effect_" start, with or without an underscore before it,
  // means a script effect; the other names here become filters.
  EXPECT_EQ(a->type, kEffectType_Filter);
  EXPECT_STREQ(a->targetName, "blur_shader");
  for (const char* name : {"effect_rain", "_effect_rain"}) {
    const EffectInfo* e = g_EffectsManager.GetInfo(name);
    EXPECT_EQ(e->type, kEffectType_Script) << name;
    EXPECT_STREQ(e->targetName, name);
  }
  EXPECT_EQ(g_EffectsManager.GetInfo("_filter_x")->type, kEffectType_Filter);

  const char* json = R"({"name":"glow","type":"filter","parameters":[{"name":"g_A","type":"float"}]})";
  RValue text;
  RValue_InitString(&text, json);
  // A global string called after the effect with "_info" added takes the place of the default
  // description. It is echoed to the debug console before use.
  GlobalStruct->SetNamedValue("glow_info", &text, RVALUE_FLAG_ALL_PROPERTIES);
  RValue_Free(&text);
  CConsoleCapture debug(PlatformConsole::Debug);
  const EffectInfo* glow = g_EffectsManager.GetInfo("glow");
  EXPECT_EQ(debug.Text(), std::string("Info string found for filter/effect \"glow\":\n") + json + "\n");
  EXPECT_EQ(glow->paramCount, 1);
  RValue_InitString(&text, "{oops");
  GlobalStruct->SetNamedValue("bad_info", &text, RVALUE_FLAG_ALL_PROPERTIES);
  RValue_Free(&text);
  // On demand a parse error is raised to the caller, unlike the chunk loader, which reports it on
  // the error console and carries on.
  EXPECT_EQ(MessageOf([] { g_EffectsManager.GetInfo("bad"); }), "JSON parse error");
}

// The 200 names push the table through its growth. Each description carries its number in the type
// field, so a lookup that returns the wrong one shows up.
TEST_F(EffectInfoTest, TheTableKeepsEveryNameThroughGrowthAndReplacement) {
  for (int k = 0; k < 200; ++k) {
    auto* info = new EffectInfo();
    info->type = k;  // a marker
    // The manager takes over the description; nothing here frees it.
    g_EffectsManager.AddInfo(("e" + std::to_string(k)).c_str(), info);
  }
  EXPECT_EQ(g_EffectsManager.InfoCount(), 200);
  for (int k = 0; k < 200; ++k) {
    const EffectInfo* info = g_EffectsManager.FindInfo(("e" + std::to_string(k)).c_str());
    ASSERT_NE(info, nullptr) << k;
    EXPECT_EQ(info->type, k);
  }
  // A fresh description has type 0, so the check two lines down tells the replacement from the old
  // one, whose type was 7.
  g_EffectsManager.AddInfo("e7", new EffectInfo());
  EXPECT_EQ(g_EffectsManager.InfoCount(), 200);
  EXPECT_EQ(g_EffectsManager.FindInfo("e7")->type, 0);
  EXPECT_EQ(g_EffectsManager.FindInfo("e200"), nullptr);
}

TEST_F(EffectInfoTest, AScriptEffectIsConstructedOnTheEngineInstanceAndCleansUpWhenCollected) {
  // No description was loaded: the name's "effect_" start makes one on demand, and its target is
  // the constructor of that name. The instance is left unheld on purpose.
  EffectInstance* fx = Create("effect_recorder");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->m_kind, OBJECT_KIND_EFFECT_INSTANCE);
  ASSERT_NE(g_EffectsManager.ConstructorContext(), nullptr);
  // The constructor runs with the manager's context struct as its "other".
  EXPECT_EQ(g_fxConstructorOther, static_cast<ZqrObjectBase*>(g_EffectsManager.ConstructorContext()));
  bool found = false;
  const RValue* dispose = Struct_FindMember(fx->m_effect, "@@Dispose@@", &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(dispose->obj->m_kind, OBJECT_KIND_METHOD);
  // Nothing holds the instance: a full collection frees it and its struct,
  // whose dispose method calls "cleanup".
  GC_Collect(3);
  GC_Collect(3);
  // One entry after two collections: the dispose method ran exactly once.
  EXPECT_EQ(g_fxLog, std::vector<std::string>{"cleanup"});
  // The description is made, but no constructor has that name, so no instance results.
  EXPECT_EQ(Create("effect_missing_constructor"), nullptr);
}

// The host is a native object that offers its methods under the same names a script effect would
// use, so the engine can call both kinds by name.
TEST_F(EffectInfoTest, AFilterHostHasItsClassAndSevenMethods) {
  ASSERT_TRUE(LoadEffects({{"tint", kTint}}, {Filter("tint")}));
  EffectInstance* fx = Create("tint");
  ASSERT_NE(fx, nullptr);
  const CValue keep = FxValue(fx);
  ZqrObjectBase* host = fx->m_effect;
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->m_kind, OBJECT_KIND_FILTER_HOST);
  EXPECT_STREQ(host->m_className, "FilterHost");
  ASSERT_NE(host->m_prototype, nullptr);
  EXPECT_STREQ(host->m_prototype->m_className, "FilterHostPrototype");
  for (const char* name : {"cleanup", "step", "layer_begin", "layer_end", "room_start", "room_end", "@@Dispose@@"}) {
    bool found = false;
    const RValue* m = Struct_FindMember(host, name, &found);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(m->obj->m_kind, OBJECT_KIND_METHOD) << name;
  }
  // A default filter description is made here too, but its "nothing_shader" was not loaded.
  EXPECT_EQ(Create("nothing"), nullptr) << "a filter without its shader";
}

// The instance also has members of its own beside the parameters, and the copy must leave those
// out. A parameter without a default is still present in it.
TEST_F(EffectInfoTest, GetParametersCopiesExactlyTheDeclaredMembers) {
  ASSERT_TRUE(LoadEffects({{"two", R"({"name":"two","type":"filter","parameters":[
      {"name":"a","type":"float","elements":1,"default":2},{"name":"b","type":"int"}]})"}},
                          {Filter("two")}));
  EffectInstance* fx = Create("two");
  ASSERT_NE(fx, nullptr);
  const CValue keep = FxValue(fx);
  CHeldValue out;
  ASSERT_TRUE(fx->GetParameters(&out.v));
  ZqrObjectBase* s = out.v.obj;
  EXPECT_STREQ(s->m_className, "EffectParameterObject");
  ASSERT_NE(s->m_prototype, nullptr);
  EXPECT_STREQ(s->m_prototype->m_className, "[[EffectParameterObject]]");
  EXPECT_EQ(s->m_prototype->m_kind, OBJECT_KIND_PROTOTYPE);
  // Used again for each lookup below. The false checks depend on the lookup writing it when a
  // member is missing as well.
  bool found = false;
  EXPECT_TRUE(Struct_FindMember(s->m_prototype, "toString", &found) && found);
  const RValue* a = Struct_FindMember(s, "a", &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(a->real, 2.0);
  Struct_FindMember(s, "b", &found);
  EXPECT_TRUE(found);
  Struct_FindMember(s, "kvgAffectsSingleLayerOnly", &found);
  EXPECT_FALSE(found);
  Struct_FindMember(s, "step", &found);
  EXPECT_FALSE(found);
}

// ---- layer effects at game start and end, and the step ---------------------------------

class LayerEffectsTest : public EffectInfoTest {
 protected:
  // Room asset 0: a layer with an effect record, two named in the old way
  // and a plain one.
  void MakeAsset() {
    // Only "tint" has a loaded description; "_filter_old" has a shader alone, so its description
    // must be made on demand.
    ASSERT_TRUE(LoadEffects({{"tint", kTint}}, {Filter("tint"), Filter("_filter_old")}));
    asset_ = new CRoom();
    Room_SetSlot(0, asset_, "asset");
    recorded_ = Layer_Create(asset_, 0, "recorded");
    auto* record = new LayerEffectInfo();
    // The record gets its own copies of the texts rather than pointers to the literals.
    record->typeName = Room_DuplicateText("tint");
    record->paramCount = 1;
    record->params = new LayerEffectParam[1];
    record->params[0].name = Room_DuplicateText("g_Amount");
    record->params[0].kind = 1;
    record->params[0].count = 1;
    // Differs from the described default of 0.5, and 0.25 is exact in a float, so the test can
    // compare the resulting real for equality.
    record->params[0].values = new float[1]{0.25f};
    recorded_->effectInfo = record;
    // The layer carries no effect record. Its name with an underscore put in front, "_filter_old",
    // is the effect name looked up for it.
    filterNamed_ = Layer_Create(asset_, 10, "filter_old");
    effectNamed_ = Layer_Create(asset_, 20, "effect_recorder");
    plain_ = Layer_Create(asset_, 30, "plain");
  }
  // Null unless the layer's value really is an effect instance, so the cast is reached only for
  // one.
  static EffectInstance* Fx(RoomLayer* layer) {
    return FilterHost_Is(&layer->effect) ? static_cast<EffectInstance*>(layer->effect.obj) : nullptr;
  }

  CRoom* asset_ = nullptr;
  RoomLayer* recorded_ = nullptr;
  RoomLayer* filterNamed_ = nullptr;
  RoomLayer* effectNamed_ = nullptr;
  RoomLayer* plain_ = nullptr;
};

// Init goes through the room assets, not only a running room. A recorded effect gets its defaults
// first and the record's values over them.
TEST_F(LayerEffectsTest, InitMakesTheLayerEffectsOfEveryRoomAssetAndShutdownDropsThem) {
  MakeAsset();
  g_EffectsManager.Init();
  EXPECT_TRUE(g_EffectsManager.Initialised());
  ASSERT_NE(Fx(recorded_), nullptr);
  EXPECT_EQ(Fx(recorded_)->FindMember("g_Amount")->real, 0.25) << "the record's value over the default";
  // An effect made for a layer affects that layer alone, whereas one made by name starts with the
  // switch at 0.
  EXPECT_EQ(Fx(recorded_)->FindMember("kvgAffectsSingleLayerOnly")->i32, 1);
  ASSERT_NE(Fx(filterNamed_), nullptr);
  EXPECT_STREQ(Fx(filterNamed_)->m_info->name, "_filter_old");
  // The constructor is called effect_recorder, but the lookup uses the name with the underscore.
  // The description is stored all the same, as the next line checks.
  EXPECT_EQ(Fx(effectNamed_), nullptr) << "no constructor named _effect_recorder";
  EXPECT_NE(g_EffectsManager.FindInfo("_effect_recorder"), nullptr);
  EXPECT_EQ(Fx(plain_), nullptr);
  EXPECT_EQ(asset_->effectLayerIds, (std::vector<int32_t>{recorded_->id, filterNamed_->id}));

  // Pooled surfaces go with the game end.
  const int32_t surface = g_EffectsManager.AcquireTempSurface(8, 8);
  ASSERT_TRUE(Surface_Exists(surface));
  g_EffectsManager.Shutdown();
  EXPECT_FALSE(g_EffectsManager.Initialised());
  EXPECT_FALSE(Surface_Exists(surface));
  EXPECT_TRUE(g_EffectsManager.TempSurfaces().empty());
  EXPECT_EQ(RValue_Kind(&recorded_->effect), uint32_t(VALUE_UNDEFINED));
  EXPECT_TRUE(asset_->effectLayerIds.empty());
  EXPECT_EQ(g_EffectsManager.ConstructorContext(), nullptr);
  EXPECT_NE(g_EffectsManager.FindInfo("tint"), nullptr) << "descriptions stay";
}

TEST_F(LayerEffectsTest, StepCallsEachVisibleEnabledEffectOncePerFrame) {
  CRoom* room = MakeRoom({});
  RoomLayer* a = Layer_Create(room, 0, "a");
  RoomLayer* hidden = Layer_Create(room, 10, "hidden");
  RoomLayer* off = Layer_Create(room, 20, "off");
  EffectInstance* fx = Create("effect_recorder");
  ASSERT_NE(fx, nullptr);
  const CValue keep = FxValue(fx);
  for (RoomLayer* l : {a, hidden, off}) {
    CallBuiltin("layer_set_fx", {CValue(l->id), keep});
  }
  // The same instance on a second layer steps once per frame.
  RoomLayer* again = Layer_Create(room, 30, "again");
  CallBuiltin("layer_set_fx", {CValue(again->id), keep});
  hidden->visible = false;
  // Only records a request; the layer's own flag changes at the next step, which is why it is
  // checked after one.
  CallBuiltin("layer_enable_fx", {CValue(off->id), CValue(false)});
  g_EffectsManager.Step(nullptr);
  // Two layers qualify, "a" and "again", yet the shared instance logs one step.
  EXPECT_EQ(g_fxLog, std::vector<std::string>{"step"});
  EXPECT_FALSE(off->effectEnabled) << "the request is taken at the step";
  g_EffectsManager.Step(nullptr);
  // The once-only rule is per frame: the instance steps again in the next one.
  EXPECT_EQ(g_fxLog.size(), 2u);
  g_fxLog.clear();
  g_EffectsManager.CallOnLayers("room_start", nullptr, false);
  // Unlike the step, this call does not skip repeats: one instance on four layers is called four
  // times.
  EXPECT_EQ(g_fxLog.size(), 4u) << "every listed layer, visible or not";
  g_fxLog.clear();
  g_EffectsManager.CallOnLayers("room_start", nullptr, true);
  EXPECT_EQ(g_fxLog.size(), 3u);
}

// Frees by age: each release restarts a surface's count, and the third step after it frees the
// surface.
TEST_F(LayerEffectsTest, PooledSurfacesAreSharedBySizeAndFreedAtTheThirdStep) {
  MakeRoom({});
  const int32_t first = g_EffectsManager.AcquireTempSurface(16, 16);
  g_EffectsManager.ReleaseTempSurface(first);  // released in the draw of frame N
  EXPECT_EQ(g_EffectsManager.AcquireTempSurface(16, 16), first);
  const int32_t other = g_EffectsManager.AcquireTempSurface(16, 16);
  EXPECT_NE(other, first) << "in use: a second surface";
  g_EffectsManager.ReleaseTempSurface(first);
  g_EffectsManager.ReleaseTempSurface(other);
  {
    CConsoleCapture debug(PlatformConsole::Debug);
    // A second release is reported and otherwise ignored, so the count of pool entries stays
    // right.
    g_EffectsManager.ReleaseTempSurface(other);
    EXPECT_EQ(debug.Text(), "Trying to release temp surface " + std::to_string(other) + " which isn't in use\n");
  }
  g_EffectsManager.Step(nullptr);  // N + 1
  g_EffectsManager.Step(nullptr);  // N + 2
  EXPECT_TRUE(Surface_Exists(first));
  // Either free surface may be handed out, so the checks below compare with the one taken instead
  // of naming it.
  const int32_t taken = g_EffectsManager.AcquireTempSurface(16, 16);
  g_EffectsManager.ReleaseTempSurface(taken);  // taken back by a later draw: its clock starts again
  g_EffectsManager.Step(nullptr);              // N + 3
  EXPECT_EQ(Surface_Exists(first), taken == first);
  EXPECT_EQ(Surface_Exists(other), taken == other);
  EXPECT_EQ(g_EffectsManager.TempSurfaces().size(), 1u);
  g_EffectsManager.Step(nullptr);
  // The surface taken was released after step N + 2. N + 3 was its first step, and this one, N +
  // 5, is its third, so it goes.
  g_EffectsManager.Step(nullptr);
  EXPECT_TRUE(g_EffectsManager.TempSurfaces().empty());
  // A surface freed behind the pool's back leaves it at the next step.
  const int32_t lost = g_EffectsManager.AcquireTempSurface(4, 4);
  // Frees the surface without telling the pool, whose entry then points at nothing.
  Surface_Free(lost, true);
  g_EffectsManager.Step(nullptr);
  EXPECT_TRUE(g_EffectsManager.TempSurfaces().empty());
}

// Reaches the manager through the hooks the frame loop and the room switch call, not through its
// methods, so a hook left unset or wired to the wrong method fails here.
TEST_F(LayerEffectsTest, TheFrameAndRoomChangeHooksReachTheManager) {
  CRoom* room = MakeRoom({});
  RoomLayer* a = Layer_Create(room, 0, "a");
  EffectInstance* fx = Create("effect_recorder");
  ASSERT_NE(fx, nullptr);
  const CValue keep = FxValue(fx);
  CallBuiltin("layer_set_fx", {CValue(a->id), keep});
  ASSERT_NE(Run_Hooks.effectsStep, nullptr);
  ASSERT_NE(RoomSwitch_Hooks.effectsBroadcast, nullptr);
  Run_Hooks.effectsStep();
  RoomSwitch_Hooks.effectsBroadcast("room_start");
  RoomSwitch_Hooks.effectsBroadcast("room_end");  // the recorder has none: nothing
  EXPECT_EQ(g_fxLog, (std::vector<std::string>{"step", "room_start"}));
  // One step, one frame: the room broadcasts do not advance the counter, by which surfaces age and
  // instances are stepped once.
  EXPECT_EQ(g_EffectsManager.FrameCounter(), 1);
  Run_Hooks.effectsInit();
  EXPECT_TRUE(g_EffectsManager.Initialised());
  Run_Hooks.effectsReset();
  EXPECT_FALSE(g_EffectsManager.Initialised());
}

TEST_F(LayerEffectsTest, AHostsRoomEndFreesItsSurfaceAndCleanupForgetsIt) {
  MakeAsset();
  EffectInstance* fx = Create("tint");
  ASSERT_NE(fx, nullptr);
  const CValue keep = FxValue(fx);
  auto* host = static_cast<FilterHost*>(fx->m_effect);
  // Set by hand in place of a layer begin, so the host holds a surface when the room ends.
  host->m_tempSurface = g_EffectsManager.AcquireTempSurface(8, 8);
  const int32_t surface = host->m_tempSurface;
  // Room end frees the surface at once instead of giving it back to the pool, where it would live
  // on for more steps.
  Struct_CallNamedMethod(host, "room_end", 0, nullptr);
  EXPECT_EQ(host->m_tempSurface, -1);
  EXPECT_FALSE(Surface_Exists(surface));
  // Lets the pool drop its entry for the freed surface.
  g_EffectsManager.Step(nullptr);
  // This number was not taken from the pool. Cleanup is expected only to forget it, not to free
  // anything.
  host->m_tempSurface = 5;
  Struct_CallNamedMethod(host, "cleanup", 0, nullptr);
  EXPECT_EQ(host->m_tempSurface, -1);
  // The first step starts the clock; later ones measure from it.
  Struct_CallNamedMethod(host, "step", 0, nullptr);
  EXPECT_GE(host->m_startTime, 0);
  EXPECT_EQ(host->m_elapsed, 0);
}

// ---- the FX built-ins -----------------------------------------------------------------

class FxBuiltinTest : public EffectInfoTest {
 protected:
  // "bare" has no parameters, which gives the built-ins their empty case.
  void SetUp() override {
    EffectInfoTest::SetUp();
    ASSERT_TRUE(LoadEffects({{"tint", kTint}, {"bare", R"({"name":"bare","type":"filter"})"}},
                            {Filter("tint"), Filter("bare")}));
  }
};

TEST_F(FxBuiltinTest, CreateAndNames) {
  const CValue fx = CallBuiltin("fx_create", {CValue("tint")});
  ASSERT_EQ(fx.Kind(), uint32_t(VALUE_OBJECT));
  const CValue name = CallBuiltin("fx_get_name", {fx});
  EXPECT_STREQ(RValue_StringText(&name.v), "tint");
  const CValue names = CallBuiltin("fx_get_parameter_names", {fx});
  ASSERT_EQ(names.Kind(), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(names.v.arr->length, 4);
  // Names come in the order of the description, with the malformed entry left out, so g_Tex is
  // last at index 3.
  EXPECT_STREQ(RValue_StringText(&names.v.arr->items[0]), "g_Colour");
  EXPECT_STREQ(RValue_StringText(&names.v.arr->items[3]), "g_Tex");
  const CValue bare = CallBuiltin("fx_create", {CValue("bare")});
  // An effect without parameters answers -1, not an empty array, so a caller has to check the
  // result before indexing it.
  EXPECT_EQ(CallBuiltin("fx_get_parameter_names", {bare}).Real(), -1.0);
  EXPECT_EQ(CallBuiltin("fx_get_parameters", {bare}).Real(), -1.0);
  EXPECT_EQ(CallBuiltin("fx_create", {CValue("nowhere")}).Real(), -1.0);
}

TEST_F(FxBuiltinTest, ParametersAreSetOnlyWhereDeclared) {
  const CValue fx = CallBuiltin("fx_create", {CValue("tint")});
  // Several values after the name are stored as one array. The call returns -1 on success as well,
  // so only reading the parameter back shows whether it was set.
  EXPECT_EQ(CallBuiltin("fx_set_parameter", {fx, CValue("g_Amount"), CValue(1), CValue(2)}).Real(), -1.0);
  const CValue pair = CallBuiltin("fx_get_parameter", {fx, CValue("g_Amount")});
  ASSERT_EQ(pair.Kind(), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(pair.v.arr->length, 2);
  EXPECT_EQ(pair.v.arr->items[0].real, 1.0);
  EXPECT_EQ(pair.v.arr->items[1].real, 2.0);
  // A single value replaces the earlier array with a plain number.
  EXPECT_EQ(CallBuiltin("fx_set_parameter", {fx, CValue("g_Amount"), CValue(0.75)}).Real(), -1.0);
  EXPECT_EQ(CallBuiltin("fx_get_parameter", {fx, CValue("g_Amount")}).Real(), 0.75);
  // Undeclared: nothing changes and the read answers -1.
  EXPECT_EQ(CallBuiltin("fx_set_parameter", {fx, CValue("g_amount"), CValue(9)}).Real(), -1.0);
  EXPECT_EQ(CallBuiltin("fx_get_parameter", {fx, CValue("g_amount")}).Real(), -1.0);
  auto* instance = static_cast<EffectInstance*>(fx.v.obj);
  EXPECT_EQ(instance->FindMember("g_amount"), nullptr);

  // One declared and one undeclared name in the same struct: the first is applied, the second is
  // skipped without stopping the call.
  CValue values = CValue::NewStruct();
  for (const auto& [name, number] : {std::pair<const char*, double>{"g_Amount", 3}, {"g_Unknown", 4}}) {
    RValue v;
    RValue_InitReal(&v, number);
    values.v.obj->SetNamedValue(name, &v, RVALUE_FLAG_ALL_PROPERTIES);
  }
  EXPECT_EQ(CallBuiltin("fx_set_parameters", {fx, values}).Real(), -1.0);
  EXPECT_EQ(instance->FindMember("g_Amount")->real, 3.0);
  EXPECT_EQ(instance->FindMember("g_Unknown"), nullptr);
  const CValue all = CallBuiltin("fx_get_parameters", {fx});
  ASSERT_EQ(all.Kind(), uint32_t(VALUE_OBJECT));
  EXPECT_STREQ(all.v.obj->m_className, "EffectParameterObject");
}

TEST_F(FxBuiltinTest, TheSingleLayerSwitch) {
  const CValue fx = CallBuiltin("fx_create", {CValue("tint")});
  EXPECT_EQ(CallBuiltin("fx_get_single_layer", {fx}).Real(), 0.0);
  CallBuiltin("fx_set_single_layer", {fx, CValue(true)});
  EXPECT_EQ(CallBuiltin("fx_get_single_layer", {fx}).Real(), 1.0);
  const RValue* member = static_cast<EffectInstance*>(fx.v.obj)->FindMember("kvgAffectsSingleLayerOnly");
  // The bool passed in is stored as an int32, the same kind the member had when the instance was
  // made.
  EXPECT_EQ(RValue_Kind(member), uint32_t(VALUE_INT32));
}

// The extra count fills up the arguments after the first, so the call passes the count check and
// reaches the check of the object.
TEST_F(FxBuiltinTest, EveryBuiltinRefusesWhatIsNoFxObject) {
  const struct {
    const char* name;
    int extra;
    const char* message;
  } cases[] = {
      {"fx_get_name", 0, "fx_get_name() - parameter should be an FX object"},
      {"fx_get_parameter", 1, "fx_get_parameter() - first parameter should be an FX object"},
      {"fx_get_parameter_names", 0, "fx_get_parameter_names() - parameter should be an FX object"},
      {"fx_get_parameters", 0, "fx_get_parameters() - parameter should be an FX object"},
      {"fx_get_single_layer", 0, "fx_get_single_layer() - parameter should be an FX object"},
      {"fx_set_parameter", 2, "fx_set_parameter() - first parameter should be an FX object"},
      {"fx_set_parameters", 1, "fx_set_parameters() - first parameter should be an FX object"},
      {"fx_set_single_layer", 1, "fx_set_single_layer() - first parameter should be an FX object"},
  };
  for (const auto& c : cases) {
    // A number is no object at all; a plain struct is one but not an effect instance, so testing
    // for "some object" would let it through.
    for (const CValue& notFx : {CValue(4), CValue::NewStruct()}) {
      std::vector<CValue> args = {notFx};
      for (int k = 0; k < c.extra; ++k) args.push_back(CValue("x"));
      EXPECT_EQ(CallBuiltinError(c.name, args), c.message);
    }
    // With no arguments the count error comes first, before the first parameter is looked at.
    EXPECT_EQ(CallBuiltinError(c.name, {}), std::string(c.name) + "() - wrong number of arguments");
  }
  EXPECT_EQ(CallBuiltinError("fx_create", {}), "fx_create() - wrong number of arguments");
  const CValue fx = CallBuiltin("fx_create", {CValue("tint")});
  EXPECT_EQ(CallBuiltinError("fx_set_parameters", {fx, CValue(3)}),
            "fx_set_parameters() - second parameter should be a parameter struct");
}

}  // namespace

}  // namespace effects_test
