// Script access to sequence structs as compiled code does it (the variable of
// the property's name, through the shared prototype's accessor): a node's
// "posx" read and write (the write rebuilds the node's matrix), and a
// keyframe's "channels" read, which makes a new array each time by design.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/sequence/KeyframeStore.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceRegister.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

int32_t PropertyIdOf(const char* name) {
  const int32_t id = BuiltinVariable_Find(name);
  return id >= 0 ? id : Variable_IdForName(name);
}

// An object kept alive for the run of one benchmark.
template <class T>
struct Rooted {
  T* object;
  explicit Rooted(T* o) : object(o) { GlobalContainer_Add(o); }
  ~Rooted() { ObjectContainer_Remove(object); }
};

void SetUpEngine() {
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  Sequence_Register();
}

void BM_SeqProp_NodePosxRead(benchmark::State& state) {
  SetUpEngine();
  Rooted<TrackEvalNode> node(new TrackEvalNode(nullptr));
  node.object->posx = 12.5f;
  const int32_t id = PropertyIdOf("posx");
  for (auto _ : state) {
    RValue out;
    out.flags = 0;
    RValue_InitUndefined(&out);
    Variable_GetOnObject(node.object, id, ARRAY_INDEX_NONE, &out, false, false);
    benchmark::DoNotOptimize(out.real);
  }
}

void BM_SeqProp_NodePosxWrite(benchmark::State& state) {
  SetUpEngine();
  Rooted<TrackEvalNode> node(new TrackEvalNode(nullptr));
  const int32_t id = PropertyIdOf("posx");
  RValue value;
  value.flags = 0;
  double x = 0.0;
  for (auto _ : state) {
    RValue_InitReal(&value, x);
    x += 1.0;
    Variable_SetOnObject(node.object, id, ARRAY_INDEX_NONE, &value);
    benchmark::DoNotOptimize(node.object->matrix[12]);
  }
}

// A keyframe with `range(0)` channels read whole: a new sorted array per read.
void BM_SeqProp_ChannelsRead(benchmark::State& state) {
  SetUpEngine();
  Rooted<Keyframe> keyframe(new Keyframe(SEQ_KEY_REAL));
  const auto channels = static_cast<int32_t>(state.range(0));
  for (int32_t c = channels - 1; c >= 0; --c) {
    auto* key = new CRealTrackKey();
    key->channel = c;
    keyframe.object->SetChannel(c, key);
  }
  const int32_t id = PropertyIdOf("channels");
  for (auto _ : state) {
    RValue out;
    out.flags = 0;
    RValue_InitUndefined(&out);
    Variable_GetOnObject(keyframe.object, id, ARRAY_INDEX_NONE, &out, false, false);
    benchmark::DoNotOptimize(out.arr);
    RValue_Free(&out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * channels);
}

}  // namespace

BENCHMARK(BM_SeqProp_NodePosxRead);
BENCHMARK(BM_SeqProp_NodePosxWrite);
BENCHMARK(BM_SeqProp_ChannelsRead)->Arg(1)->Arg(4)->Arg(16);
