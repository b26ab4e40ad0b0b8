// Context life, the registry helpers and source deactivation. The registry
// lock is re-entrant, so internal steps that lock again may be called with
// it held.
#include "engine/audio/ZqrOpenALContext.h"

#include <algorithm>

#include "engine/audio/ZqrALState.h"

ALsource* ZqrOpenALContext::FindSource(int32_t id) const {
  const auto it = sourceById.find(id);
  return it == sourceById.end() ? nullptr : it->second;
}

ALbuffer* ZqrOpenALContext::FindBuffer(int32_t id) const {
  const auto it = bufferById.find(id);
  return it == bufferById.end() ? nullptr : it->second;
}

// The active flag mirrors membership in activeSources, so starting a source twice can't list it
// twice, and a restart keeps its place in the order.
void ZqrOpenALContext::Activate(ALsource* source) {
  if (source->active) return;
  source->active = true;
  activeSources.push_back(source);
}

void ZqrOpenALContext::Deactivate(ALsource* source) {
  if (!source->active) return;
  source->active = false;
  // find must succeed here, since erasing the end iterator is undefined; the flag check above
  // ensures it. erase shifts the later sources down and so keeps their start order.
  activeSources.erase(std::find(activeSources.begin(), activeSources.end(), source));
}

void ZqrOpenALContext::SetError(uint32_t error) {
  lastError = error;
  ZqrAL_State().rendererError.store(error);
}

void ZqrOpenALContext::DeactivateSource(ALsource* source) {
  if (source->sourceType == AL_STREAMING) {
    // Counting every queued buffer as processed first lets the unqueue step see the whole queue as
    // played, not just the part that was heard.
    source->buffersProcessed = source->buffersQueued;
    ALsource_UnqueueProcessed(source);
    ALsource_ReleaseBufferQueue(source);
  } else {
    source->currentBuffer = nullptr;
  }
  source->state = AL_STOPPED;
  source->pendingState = 0;
  source->sampleOffset = 0;
  source->positionFraction = 0;
  source->sourceType = AL_UNDETERMINED;
  source->bus = nullptr;
  if (ALsource* parent = source->syncParent) {
    // Otherwise the parent would wait on a child that no longer follows it.
    std::erase(parent->linkedSources, source);
    source->syncParent = nullptr;
  }
  // Links run both ways, so the children's back pointers go before the list that finds them.
  for (ALsource* child : source->linkedSources) child->syncParent = nullptr;
  source->linkedSources.clear();
  Deactivate(source);
  // Appended even when the source was not active, because Deactivate then simply returns; a second
  // call for the same source adds its id again.
  stoppedIds.push_back(source->id);
}

ZqrOpenALContext* ZqrOpenAL_CreateContext(ALCdevice_struct* device) {
  ZqrOpenALContext* context = new ZqrOpenALContext();
  AudioMutex_Create(context->lock);
  context->processedBuffers.rehash(8);
  context->device = device;
  return context;
}

void ZqrOpenAL_DestroyContext(ZqrOpenALContext* context) {
  if (!context) return;
  ZqrALState& state = ZqrAL_State();
  // Looks at the current library state, so that state must still be the one the context belongs
  // to, or a stale pointer stays behind.
  if (state.currentContext == context) state.currentContext = nullptr;
  // Sources and buffers live until the context goes; nothing else frees them.
  for (ALsource* s = context->sourceHead; s;) {
    ALsource* next = s->listNext;
    delete s;
    s = next;
  }
  // Parked sources are no longer in the linked list walked above, so nothing is deleted twice.
  for (ALsource* s : context->deletedSources) delete s;
  for (ALbuffer* b = context->bufferHead; b;) {
    ALbuffer* next = b->next;
    if (b->ownsData) Audio_Free(const_cast<uint8_t*>(b->data));
    delete b;
    b = next;
  }
  AudioMutex_Destroy(context->lock);
  delete context;
}

ZqrOpenALContext* ZqrOpenAL_GetCurrentContext() { return ZqrAL_State().currentContext; }

bool ZqrOpenAL_MakeContextCurrent(ZqrOpenALContext* context) {
  ZqrAL_State().currentContext = context;
  return true;
}

void ZqrOpenAL_SetPlayListenerMask(uint32_t mask) {
  // Without a current context the mask is dropped, not kept for a later one.
  if (ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext()) context->playListenerMask = mask;
}
