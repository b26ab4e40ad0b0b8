// Renderer sources: generation and parking, the state machine, parameters,
// the refill step and linked starts. Each entry point locks the current
// context's registry (re-entrant) and reports failures only as error codes.
#include "engine/audio/ALsource.h"

#include <algorithm>

#include "engine/audio/BufferQueue.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

// Runs the state machine of the sources and the calls that set or read their parameters. Playing
// an idle source just makes it wait: PlayOne notes a pending state, and BufferNewData or
// ALsource_StartLinked makes it real once there is a buffer to play. Buffers join a source's queue
// through QueueAppend and leave it through ALsource_UnqueueProcessed, which also hands streamed
// chunks back to their BufferQueue. Deleted sources are parked in the context and given out again
// later, so a source object can serve several owners in turn.
const char kFile[] = "runner/ZqrAL/src/ZqrOpenAL/ALsource";

bool InRange(float value, float low, float high) { return value >= low && value <= high; }  // NaN fails
// NaN fails here as well, while positive infinity passes.
bool AtLeastZero(float value) { return value >= 0.0f; }

// Runs when a play call starts or resumes a source. It replaces the source's listener mask with
// the context's playListenerMask.
void MarkStarted(ZqrOpenALContext* context, ALsource* source) {
  source->listenerMask = context->playListenerMask;
  source->playTimeStamp = uint64_t(ZqrAL_State().tickTime);
  source->resetFlag = true;
  source->framesThisBlock = 0;
}

// A waiting source takes the state asked for while it waited.
void TakePendingState(ZqrOpenALContext* context, ALsource* source) {
  // For waiting sources only, since pendingState is 0 once it has been taken. A source paused
  // during its wait goes straight to AL_PAUSED and is not activated.
  source->state = source->pendingState;
  source->pendingState = 0;
  if (source->state == AL_PLAYING) context->Activate(source);
}

// A source that is already playing, or fading out, falls to the default case, so a play call
// neither restarts it nor cancels its fade.
void PlayOne(ZqrOpenALContext* context, ALsource* source) {
  switch (source->state) {
    case AL_INITIAL:
    case AL_STOPPED:
      // Not activated yet, because there may be no data to play. The start is completed when a
      // refill finds a current buffer.
      source->state = AL_WAITING;
      source->pendingState = AL_PLAYING;
      MarkStarted(context, source);
      break;
    case AL_PAUSED:
      source->state = AL_PLAYING;
      MarkStarted(context, source);
      context->Activate(source);
      break;
    // Takes back a pause that was asked for during the wait. The start marks from the first play
    // call stay.
    case AL_WAITING: source->pendingState = AL_PLAYING; break;
    default: break;
  }
}

void PauseOne(ZqrOpenALContext* context, ALsource* source) {
  // A fading source keeps fading: out of the mix it would never reach gain 0
  // and so never stop.
  if (source->state == AL_STOPPING) return;
  context->Deactivate(source);
  // A waiting source stays waiting and just changes its goal, so it still needs its buffer before
  // it becomes AL_PAUSED.
  if (source->state == AL_PLAYING) source->state = AL_PAUSED;
  else if (source->state == AL_WAITING) source->pendingState = AL_PAUSED;
}

// An initial or stopped source passes through the switch untouched, so stopping twice does not end
// it a second time.
void StopOne(ZqrOpenALContext* context, ALsource* source) {
  context->Deactivate(source);
  switch (source->state) {
    case AL_PLAYING:
    case AL_PAUSED:
    case AL_WAITING:
    case AL_STOPPING: context->DeactivateSource(source); break;
    default: break;
  }
}

// A playing source with some gain left fades and reports 0. One that is silent, paused or waiting
// has nothing to fade, so it ends at once and reports 1. In the remaining states, a running fade
// among them, the result is not written, so the caller should give it a value beforehand.
void FadeStopOne(ZqrOpenALContext* context, ALsource* source, int32_t* stopped) {
  if (source->state == AL_PLAYING && source->gain != 0.0f) {
    source->state = AL_STOPPING;
    source->targetGain = 0.0f;
    if (stopped) *stopped = 0;
  } else if (source->state == AL_PLAYING || source->state == AL_PAUSED || source->state == AL_WAITING) {
    context->DeactivateSource(source);
    if (stopped) *stopped = 1;
  }
}

// False when the buffer already sits in a queue (its links are taken).
bool QueueAppend(ALsource* source, ALbuffer* buffer) {
  if (buffer->queuedOn) return false;
  buffer->queuePrevious = source->queueTail;
  buffer->queueNext = nullptr;
  if (source->queueTail) source->queueTail->queueNext = buffer;
  else source->queueHead = buffer;
  source->queueTail = buffer;
  buffer->queuedOn = source;
  ++source->buffersQueued;
  // Falls back to the head of the queue and not to the new buffer, so that buffers queued earlier
  // are played first. The two are the same when the queue was empty.
  if (!source->currentBuffer) source->currentBuffer = source->queueHead;
  return true;
}

// Accepted only while the source is idle; in any other state it records an error and changes
// nothing. The queue itself is left alone.
void SetCurrentBuffer(ZqrOpenALContext* context, ALsource* source, int32_t id) {
  if (source->state != AL_STOPPED && source->state != AL_INITIAL) {
    context->SetError(AL_INVALID_VALUE);
    return;
  }
  source->currentBuffer = id == 0 ? nullptr : context->FindBuffer(id);
  source->sampleOffset = 0;
  if (!source->currentBuffer) source->buffersProcessed = 0;
}

void SetSyncParent(ZqrOpenALContext* context, ALsource* source, int32_t parentId) {
  // Looked up before the old link is cut, so a bad parent id leaves the source linked as it was.
  ALsource* parent = context->FindSource(parentId);
  if (!parent) {
    context->SetError(AL_INVALID_VALUE);
    return;
  }
  // Leaving the old parent first keeps a source in one parent's list at a time, and keeps it from
  // being listed twice when the same parent is set again.
  if (source->syncParent) std::erase(source->syncParent->linkedSources, source);
  // Naming the source as its own parent is the way to unlink it.
  if (parent == source) {
    source->syncParent = nullptr;
    return;
  }
  source->syncParent = parent;
  parent->linkedSources.push_back(source);
}

// Read position in seconds or samples, at most the buffer's length.
void SetOffset(ALsource* source, double frames) {
  const ALbuffer* buffer = source->currentBuffer;
  if (!buffer) return;
  // With a buffer of 88200 frames, a request for 22050 is kept and one for 441000 ends at 88200.
  // Without a current buffer the request is dropped, as there is no length to hold it to.
  source->sampleOffset = std::min(buffer->length, Audio_TruncToUint32(frames));
}

// Looks up the sources of a list and calls fn for those that exist. Unknown ids are skipped
// without an error, but the index still counts them, so results written by index line up with the
// ids.
template <typename Fn>
void ForEachId(int32_t count, const int32_t* ids, Fn fn) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || count <= 0 || !ids) return;
  // One lock spans the whole list, so other code that takes this lock cannot find a group of
  // sources half started or half stopped.
  AudioLock lock(context->lock);
  for (int32_t i = 0; i < count; ++i) {
    if (ALsource* source = context->FindSource(ids[i])) fn(context, source, i);
  }
}

}  // namespace

const char* zqralErrorName(uint32_t error) {
  switch (error) {
    case AL_NO_ERROR: return "No error";
    case AL_INVALID_NAME: return "Invalid name";
    case AL_INVALID_ENUM: return "Invalid enum";
    case AL_INVALID_VALUE: return "Invalid value";
    case AL_INVALID_OPERATION: return "Invalid operation";
    case AL_OUT_OF_MEMORY: return "Out of memory";
    default: return "Unknown error";
  }
}

// Reads and clears in one atomic step, so an error set by another thread in between is not lost.
// Asking twice in a row gives the error once.
uint32_t zqralGetError() { return ZqrAL_State().rendererError.exchange(0); }

void zqralDistanceModel(int32_t model) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  // Relies on the numeric order of the model constants: what lies between the first and the last
  // is accepted.
  if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_POWER_DISTANCE)) {
    context->distanceModel = model;
  } else {
    context->SetError(AL_INVALID_VALUE);
  }
}

void zqralGenSources(int32_t count, int32_t* ids) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  if (count < 0 || (count > 0 && !ids)) {
    context->SetError(AL_INVALID_VALUE);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    ALsource* source = nullptr;
    // The source parked last is taken first. It keeps its former state, gains and links to other
    // objects, so the caller must set whatever it depends on.
    if (!context->deletedSources.empty()) {
      source = context->deletedSources.back();  // as it was: same id, same fields
      context->deletedSources.pop_back();
    } else {
      source = new ALsource();
      source->id = context->nextSourceId++;
    }
    source->listNext = nullptr;
    source->listPrevious = context->sourceTail;
    if (context->sourceTail) context->sourceTail->listNext = source;
    else context->sourceHead = source;
    context->sourceTail = source;
    ++context->sourceCount;
    // Needed for reused sources too, because zqralDeleteSources removed their ids from the map.
    context->sourceById[source->id] = source;
    ids[i] = source->id;
  }
}

// Takes sources out of the list and the id map but does not free them; they wait in deletedSources
// with their fields as they are.
void zqralDeleteSources(int32_t count, const int32_t* ids) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || count <= 0 || !ids) return;
  AudioLock lock(context->lock);
  int32_t found = 0;
  // Walks the registry and not the ids, and ends early once count sources have been found. An id
  // given twice matches a single source, so the walk then goes on to the end of the list.
  for (ALsource* source = context->sourceHead; source && found < count;) {
    // Read now, because unlinking clears the source's own links.
    ALsource* next = source->listNext;
    if (std::find(ids, ids + count, source->id) != ids + count) {
      ++found;
      if (source->listPrevious) source->listPrevious->listNext = source->listNext;
      else context->sourceHead = source->listNext;
      if (source->listNext) source->listNext->listPrevious = source->listPrevious;
      else context->sourceTail = source->listPrevious;
      source->listNext = source->listPrevious = nullptr;
      --context->sourceCount;
      context->sourceById.erase(source->id);
      // Parked, not reset; but a source outside the registry is not mixed.
      context->Deactivate(source);
      context->deletedSources.push_back(source);
    }
    source = next;
  }
}

void zqralSourcePlay(int32_t id) { zqralSourcePlayv(1, &id); }
void zqralSourcePlayv(int32_t count, const int32_t* ids) {
  ForEachId(count, ids, [](ZqrOpenALContext* c, ALsource* s, int32_t) { PlayOne(c, s); });
}
void zqralSourcePause(int32_t id) { zqralSourcePausev(1, &id); }
void zqralSourcePausev(int32_t count, const int32_t* ids) {
  ForEachId(count, ids, [](ZqrOpenALContext* c, ALsource* s, int32_t) { PauseOne(c, s); });
}
void zqralSourceStop(int32_t id) { zqralSourceStopv(1, &id); }
void zqralSourceStopv(int32_t count, const int32_t* ids) {
  ForEachId(count, ids, [](ZqrOpenALContext* c, ALsource* s, int32_t) { StopOne(c, s); });
}
void zqralSourceFadeStop(int32_t id, int32_t* stopped) { zqralSourceFadeStopv(1, &id, stopped); }
void zqralSourceFadeStopv(int32_t count, const int32_t* ids, int32_t* stopped) {
  ForEachId(count, ids, [stopped](ZqrOpenALContext* c, ALsource* s, int32_t i) {
    // stopped runs parallel to ids, so the result for ids[2] goes to stopped[2], and an unknown id
    // leaves its place unwritten.
    FadeStopOne(c, s, stopped ? stopped + i : nullptr);
  });
}

// The switch picks the field and checks the range, and the write comes after it, so a refused
// value leaves the source as it was. An unknown source id is ignored without an error.
void zqralSourcef(int32_t id, int32_t code, float value) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  ALsource* s = context->FindSource(id);
  if (!s) return;
  float* field = nullptr;
  bool ok = true;
  switch (code) {
    case AL_CONE_INNER_ANGLE: field = &s->coneInnerAngle; ok = InRange(value, 0, 360); break;
    case AL_CONE_OUTER_ANGLE: field = &s->coneOuterAngle; ok = InRange(value, 0, 360); break;
    case AL_PITCH: field = &s->pitch; ok = AtLeastZero(value); break;
    case AL_GAIN:
      if (s->state == AL_STOPPING) return;  // the fade owns the gain
      // Sets the target and not the gain itself. zqralGetSourcef reads gain, so it need not return
      // this value straight away.
      field = &s->targetGain;
      ok = AtLeastZero(value);
      break;
    case AL_MIN_GAIN: field = &s->minGain; ok = InRange(value, 0, 1); break;
    case AL_MAX_GAIN: field = &s->maxGain; ok = InRange(value, 0, 1); break;
    case AL_REFERENCE_DISTANCE: field = &s->referenceDistance; ok = AtLeastZero(value); break;
    case AL_ROLLOFF_FACTOR: field = &s->rolloffFactor; ok = AtLeastZero(value); break;
    case AL_CONE_OUTER_GAIN: field = &s->coneOuterGain; ok = InRange(value, 0, 1); break;
    case AL_MAX_DISTANCE: field = &s->maxDistance; ok = AtLeastZero(value); break;
    case AL_DOPPLER_FACTOR: field = &s->dopplerFactor; ok = InRange(value, 0, 1); break;
    case AL_SEC_OFFSET:
    case AL_SAMPLE_OFFSET:
    case AL_BYTE_OFFSET: ok = AtLeastZero(value); break;
    default: context->SetError(AL_INVALID_ENUM); return;
  }
  if (!ok) {
    context->SetError(AL_INVALID_VALUE);
    return;
  }
  if (field) {
    *field = value;
  } else if (code == AL_SEC_OFFSET && s->currentBuffer) {
    // Seconds become frames at the buffer's own rate: 0.5 s at 44100 is frame 22050. The pitch
    // plays no part.
    SetOffset(s, double(s->currentBuffer->rate) * double(value));
  } else if (code == AL_SAMPLE_OFFSET) {
    SetOffset(s, double(value));
  }
}

// In the switch, return means that the case is finished, while break leads to the AL_INVALID_VALUE
// at the end. A new case must end with the right one of the two.
void zqralSourcei(int32_t id, int32_t code, int32_t value) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  ALsource* s = context->FindSource(id);
  if (!s) return;
  const bool flag = value == 0 || value == 1;
  switch (code) {
    case AL_SOURCE_RELATIVE:
      if (!flag) break;
      s->sourceRelative = value != 0;
      return;
    case AL_LOOPING:
      if (!flag) break;
      s->looping = value != 0;
      return;
    case AL_BUFFER_NOTIFICATIONS:
      if (!flag) break;
      s->bufferNotifications = value != 0;
      return;
    // SetCurrentBuffer reports its own errors, hence the return.
    case AL_BUFFER: SetCurrentBuffer(context, s, value); return;
    case AL_SOURCE_TYPE:
      if (value != AL_STATIC && value != AL_STREAMING && value != AL_UNDETERMINED) break;
      s->sourceType = value;
      return;
    case AL_SYNC_PARENT: SetSyncParent(context, s, value); return;
    case AL_DISTANCE_MODEL: s->distanceModel = value; return;
    // Any value other than 0 turns this on, unlike the flags above, which accept just 0 and 1.
    case AL_DIRECT_CHANNELS: s->directChannels = value != 0; return;
    default: context->SetError(AL_INVALID_ENUM); return;
  }
  context->SetError(AL_INVALID_VALUE);
}

void zqralSource3f(int32_t id, int32_t code, float x, float y, float z) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  ALsource* s = context->FindSource(id);
  if (!s) return;
  // An unknown code leaves v null, which is reported below before anything is written.
  float* v = code == AL_POSITION ? s->position : code == AL_DIRECTION ? s->direction
                                               : code == AL_VELOCITY  ? s->velocity
                                                                      : nullptr;
  if (!v) {
    context->SetError(AL_INVALID_ENUM);
    return;
  }
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void zqralSourced(int32_t id, int32_t code, double seconds) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  ALsource* s = context->FindSource(id);
  if (!s) return;
  if (code != AL_LOOP_START && code != AL_LOOP_END) {
    context->SetError(AL_INVALID_ENUM);
    return;
  }
  // The loop points are stored in the buffer and not in the source, so they hold for every source
  // that plays it, and new data for the buffer resets them.
  ALbuffer* b = s->currentBuffer;
  if (!b) return;
  // Frame arithmetic is unsigned 32-bit: an end of 0 wraps to the largest
  // start, as the loop points of an empty buffer always have.
  const uint32_t frames = Audio_TruncToUint32(double(b->rate) * seconds);
  if (code == AL_LOOP_START) {
    // An end of 0 is read as the end of the buffer. The start is held at least one frame below the
    // end: with an end of 88200 at rate 44100, 1.5 s gives 66150, while 3 s would be 132300 and
    // becomes 88199.
    const uint32_t end = b->loopEnd != 0 ? b->loopEnd : b->length;
    b->loopStart = std::min(std::max(end - 1u, 0u), frames);
  } else if (frames == 0) {
    // An end that comes to frame 0 asks for the whole buffer.
    b->loopEnd = b->length;
  } else {
    // Keeps the end after the start and within the buffer. With the start at 66150 and a length of
    // 88200, a request for 44100 becomes 66151, and one for 100000 becomes 88200.
    b->loopEnd = std::min(b->length, std::max(frames, std::min(b->loopStart + 1u, b->length)));
  }
}

// The pointer arrives without its type, so the caller must pass exactly the type that belongs to
// the code. Unlike most setters here, an unknown source id is an error.
void zqralSourcePointer(int32_t id, int32_t code, void* pointer) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  ALsource* s = context->FindSource(id);
  if (!s) {
    context->SetError(AL_INVALID_NAME);
    return;
  }
  if (code == AL_BUS) {
    // Stored as a plain pointer without a reference being taken, so the bus must outlive its use
    // by the source.
    s->bus = static_cast<AudioMixerBus*>(pointer);
  } else if (code == AL_BUFFER_QUEUE) {
    // A queue set over another releases the one it replaces.
    BufferQueue* queue = static_cast<BufferQueue*>(pointer);
    // The new reference is taken before the old one is released, so setting the same queue again
    // cannot drop its last reference. A null pointer just detaches the queue.
    if (queue) queue->AddRef();
    BufferQueue* old = s->bufferQueue;
    s->bufferQueue = queue;
    if (old) old->Release();
  } else {
    context->SetError(AL_INVALID_ENUM);
  }
}

// On an error, out keeps its former value, so a caller must not take it for an answer without
// asking zqralGetError.
void zqralGetSourcef(int32_t id, int32_t code, float* out) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  if (!out) {
    context->SetError(AL_INVALID_VALUE);
    return;
  }
  const ALsource* s = context->FindSource(id);
  if (!s) {
    context->SetError(AL_INVALID_NAME);
    return;
  }
  // In other states AL_SAMPLE_OFFSET answers 0, even if sampleOffset still holds a position.
  const bool sounding = s->state == AL_PLAYING || s->state == AL_PAUSED;
  switch (code) {
    case AL_CONE_INNER_ANGLE: *out = s->coneInnerAngle; return;
    case AL_CONE_OUTER_ANGLE: *out = s->coneOuterAngle; return;
    case AL_PITCH: *out = s->pitch; return;
    case AL_GAIN: *out = s->gain; return;
    case AL_MIN_GAIN: *out = s->minGain; return;
    case AL_MAX_GAIN: *out = s->maxGain; return;
    case AL_REFERENCE_DISTANCE: *out = s->referenceDistance; return;
    case AL_ROLLOFF_FACTOR: *out = s->rolloffFactor; return;
    case AL_CONE_OUTER_GAIN: *out = s->coneOuterGain; return;
    case AL_MAX_DISTANCE: *out = s->maxDistance; return;
    // Follows its own rule for states: a waiting source can report an offset here, although
    // AL_SAMPLE_OFFSET gives 0 for it.
    case AL_SEC_OFFSET: *out = ALsource_GetSecOffset(s); return;
    case AL_SAMPLE_OFFSET: *out = sounding ? float(s->sampleOffset) : 0.0f; return;
    case AL_BYTE_OFFSET: *out = 0.0f; return;
    case AL_DOPPLER_FACTOR: *out = s->dopplerFactor; return;
    default: context->SetError(AL_INVALID_ENUM); return;
  }
}

void zqralGetSourcei(int32_t id, int32_t code, int32_t* out) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  if (!out) {
    context->SetError(AL_INVALID_VALUE);
    return;
  }
  const ALsource* s = context->FindSource(id);
  if (!s) {
    context->SetError(AL_INVALID_NAME);
    return;
  }
  const bool sounding = s->state == AL_PLAYING || s->state == AL_PAUSED;
  switch (code) {
    case AL_SOURCE_RELATIVE: *out = s->sourceRelative; return;
    case AL_CONE_INNER_ANGLE: *out = Audio_TruncToInt32(s->coneInnerAngle); return;
    case AL_CONE_OUTER_ANGLE: *out = Audio_TruncToInt32(s->coneOuterAngle); return;
    case AL_LOOPING: *out = s->looping; return;
    // Tells whether there is a current buffer, as 1 or 0. It is not a buffer id and must not be
    // passed on as one.
    case AL_BUFFER: *out = s->currentBuffer ? 1 : 0; return;
    case AL_SOURCE_STATE: *out = s->state; return;
    case AL_BUFFERS_QUEUED: *out = s->buffersQueued; return;
    case AL_BUFFERS_PROCESSED: *out = s->buffersProcessed; return;
    case AL_PENDING_STATE: *out = s->pendingState; return;
    case AL_REFERENCE_DISTANCE: *out = Audio_TruncToInt32(s->referenceDistance); return;
    case AL_ROLLOFF_FACTOR: *out = Audio_TruncToInt32(s->rolloffFactor); return;
    case AL_MAX_DISTANCE: *out = Audio_TruncToInt32(s->maxDistance); return;
    case AL_SEC_OFFSET: *out = Audio_TruncToInt32(ALsource_GetSecOffset(s)); return;
    case AL_SAMPLE_OFFSET: *out = sounding ? Audio_TruncToInt32(double(s->sampleOffset)) : 0; return;
    case AL_BYTE_OFFSET: *out = 0; return;
    case AL_SOURCE_TYPE: *out = s->sourceType; return;
    // -1 stands for no parent.
    case AL_SYNC_PARENT: *out = s->syncParent ? s->syncParent->id : -1; return;
    case AL_BUFFER_NOTIFICATIONS: *out = s->bufferNotifications; return;
    case AL_DOPPLER_FACTOR: *out = Audio_TruncToInt32(s->dopplerFactor); return;
    case AL_DISTANCE_MODEL: *out = s->distanceModel; return;
    default: context->SetError(AL_INVALID_ENUM); return;
  }
}

// Holds until the next start or resume, when MarkStarted puts the context's mask in its place, so
// set it after the play call.
void zqralSourceListenerMask(int32_t id, uint32_t mask) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  if (ALsource* s = context->FindSource(id)) s->listenerMask = mask;
}

// Queues in the order given. Zeros, unknown ids and buffers that already sit in a queue are passed
// over without an error, and the rest still go in. Nothing is started here.
void zqralSourceQueueBuffers(int32_t id, int32_t count, const int32_t* bufferIds) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || count <= 0 || !bufferIds) return;
  AudioLock lock(context->lock);
  ALsource* s = context->FindSource(id);
  if (!s) return;
  for (int32_t i = 0; i < count; ++i) {
    if (bufferIds[i] == 0) continue;
    if (ALbuffer* b = context->FindBuffer(bufferIds[i])) QueueAppend(s, b);
  }
}

// Works in two steps: it moves the ready chunks into the source's queue, then starts the source if
// it was waiting for data. The order matters, because the first chunk queued is what provides the
// current buffer.
void BufferNewData(ALsource* source) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || !source) return;
  AudioLock lock(context->lock);
  if (BufferQueue* queue = source->bufferQueue) {
    while (AudioChunk* chunk = queue->TakeReady()) {
      ALbuffer_FillFromChunk(*chunk);
      Audio_CheckRendererError("Buffering data", kFile, "BufferNewData", __LINE__);
      ALbuffer* buffer = context->FindBuffer(chunk->bufferId);
      // A chunk without a buffer to carry it goes straight back.
      if (!buffer || !QueueAppend(source, buffer)) queue->ReturnUnused(chunk);
      Audio_CheckRendererError("Queueing buffer", kFile, "BufferNewData", __LINE__);
    }
  }
  // A source without links starts by itself, while a linked one may start only together with its
  // group.
  if (!source->syncParent && source->linkedSources.empty()) {
    if (source->state == AL_WAITING && source->currentBuffer) TakePendingState(context, source);
  } else if (source->state == AL_WAITING && source->currentBuffer && source->syncParent) {
    // The lock is still held here and ALsource_StartLinked takes it again, so it has to be
    // re-entrant.
    ALsource_StartLinked(source->syncParent);
  }
}

// Starts a parent and its linked sources together or not at all. If one of two children has no
// buffer yet, all three stay waiting until a later call finds the group complete.
void ALsource_StartLinked(ALsource* parent) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || !parent) return;
  AudioLock lock(context->lock);
  const auto ready = [](const ALsource* s) { return s->state == AL_WAITING && s->currentBuffer; };
  if (!ready(parent) || !std::all_of(parent->linkedSources.begin(), parent->linkedSources.end(), ready)) return;
  TakePendingState(context, parent);
  // Each child takes its own pending state, so one that was paused during the wait becomes paused
  // while the others play.
  for (ALsource* child : parent->linkedSources) TakePendingState(context, child);
}

// Takes finished buffers off the head of the queue. With 3 queued and 2 processed, it leaves 1
// queued and 0 processed.
void ALsource_UnqueueProcessed(ALsource* source) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || !source) return;
  AudioLock lock(context->lock);
  // The second test guards against a count higher than the queue is long; the line after the loop
  // then sets that count back to 0.
  while (source->buffersProcessed > 0 && source->queueHead) {
    ALbuffer* buffer = source->queueHead;
    source->queueHead = buffer->queueNext;
    if (source->queueHead) source->queueHead->queuePrevious = nullptr;
    else source->queueTail = nullptr;
    buffer->queueNext = buffer->queuePrevious = nullptr;
    buffer->queuedOn = nullptr;
    // Cleared before the buffer is given back, as the source would otherwise keep reading a buffer
    // that may be filled anew.
    if (source->currentBuffer == buffer) source->currentBuffer = nullptr;
    --source->buffersQueued;
    --source->buffersProcessed;
    // Comes after the unlinking, because QueueAppend refuses a buffer whose queuedOn is still set.
    if (source->bufferQueue) source->bufferQueue->ReturnChunk(buffer->id);
    if (source->bufferNotifications) context->processedBuffers[source->id].push_back(buffer->id);
  }
  if (!source->queueHead) source->buffersProcessed = 0;
}

// Takes no lock itself, so the caller must keep other threads off the source.
void ALsource_ReleaseBufferQueue(ALsource* source) {
  if (!source || !source->bufferQueue) return;
  BufferQueue* queue = source->bufferQueue;
  // Cleared before the release, so that the source does not point at a queue whose last reference
  // may just have gone.
  source->bufferQueue = nullptr;
  queue->Release();
}

// Gives the position in seconds, for streams counted from the start of the stream where markers
// allow it. A fading source reports 0 although it can still be heard. Like the release above, it
// takes no lock; the getters here call it with the lock held.
float ALsource_GetSecOffset(const ALsource* source) {
  const ALbuffer* buffer = source ? source->currentBuffer : nullptr;
  if (!buffer || buffer->rate <= 0) return 0.0f;
  if (source->state == AL_INITIAL || source->state == AL_STOPPED || source->state == AL_STOPPING) return 0.0f;
  const int64_t frame = int64_t(Format_Channels(buffer->format)) * Format_BytesPerSample(buffer->format);
  if (source->sourceType != AL_STATIC && buffer->markers && frame > 0) {
    const ChunkMarker* found = nullptr;
    for (const ChunkMarker& marker : *buffer->markers) {
      // Keeps the last marker at or before the read position, which is the nearest one as long as
      // the markers are in rising byte order.
      if (marker.byteOffset / frame <= int64_t(source->sampleOffset)) found = &marker;
    }
    if (found) {
      // The marker's stream position plus the frames read since it. With 4-byte frames, a marker
      // at byte 4000 with position 96000 and a sampleOffset of 1500 gives 96000 + 1500 - 1000 =
      // 96500 frames, about 2.01 s at 48000.
      const int64_t frames = found->streamPosition + int64_t(source->sampleOffset) - found->byteOffset / frame;
      return float(double(frames) / double(buffer->rate));
    }
  }
  // For static sources, and for streams without a fitting marker, the time is counted from the
  // start of the current buffer.
  return float(double(source->sampleOffset) / double(buffer->rate));
}
