// Renderer buffers. A buffer's length, loop points and data always agree: new
// data is taken whole or not at all. A deleted buffer is first detached from
// every source that plays or queues it, so no source keeps a pointer to it.
#include <cstdint>

#include "engine/audio/ALsource.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

// Creates, fills and deletes the sample buffers that sources play, under the lock of the current
// context. A buffer sits in the context's linked list and in its id map, and may also be linked
// into the queue of one source, so these links have to change together. zqralBufferData and
// ALbuffer_FillFromChunk both go through SetBufferData, which makes its checks before it writes
// anything. Sample memory is referenced and not copied, so it has to outlive its use by the
// buffer. Without a current context the calls return without recording an error.
bool IsAcceptedFormat(int32_t format) {
  switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_MONO_DOUBLE:
    case AL_FORMAT_STEREO_DOUBLE: return true;
    default: return false;
  }
}

// 0 when the data was taken, else the error; the buffer is unchanged then.
uint32_t SetBufferData(ALbuffer* buffer, int32_t format, const void* data, int64_t size, int32_t rate) {
  if (!buffer || size <= 0) return AL_INVALID_VALUE;
  if (!IsAcceptedFormat(format)) return AL_INVALID_ENUM;
  // The format is checked first because the divisor comes from it. A 16-bit stereo frame is 4
  // bytes, so 4000 bytes make 1000 frames and 4002 bytes are refused.
  const int64_t frame = int64_t(Format_Channels(format)) * Format_BytesPerSample(format);
  if (size % frame != 0) return AL_INVALID_VALUE;
  // Without data or a rate the mixer would read nothing or never advance.
  if (!data || rate <= 0) return AL_INVALID_VALUE;
  // Handing in the same pointer again must not free it, as the buffer would then refer to freed
  // memory; ownership stays as it was in that case.
  if (buffer->ownsData && buffer->data != data) {
    // The old data is the buffer's to free; the new data is only referenced.
    Audio_Free(const_cast<uint8_t*>(buffer->data));
    buffer->ownsData = false;
  }
  buffer->data = static_cast<const uint8_t*>(data);
  buffer->size = uint32_t(size);
  buffer->format = format;
  buffer->rate = rate;
  buffer->length = uint32_t(size / frame);
  // Loop points left from the old data could lie beyond the new length, so the loop becomes the
  // whole buffer again.
  buffer->loopStart = 0;
  buffer->loopEnd = buffer->length;
  // The markers described the old data. ALbuffer_FillFromChunk sets its own after this returns.
  buffer->markers = nullptr;
  return 0;
}

// The buffer must be in this source's queue, because both the count and the links are changed
// without a further check.
void UnlinkFromQueue(ALsource* source, ALbuffer* buffer) {
  int32_t index = 0;
  for (ALbuffer* b = source->queueHead; b && b != buffer; b = b->queueNext) ++index;
  // Processed buffers are the first ones in the queue. With 2 processed, removing index 1 leaves 1
  // processed, while removing index 2 leaves the count at 2.
  if (index < source->buffersProcessed) --source->buffersProcessed;
  --source->buffersQueued;
  if (buffer->queuePrevious) buffer->queuePrevious->queueNext = buffer->queueNext;
  else source->queueHead = buffer->queueNext;
  if (buffer->queueNext) buffer->queueNext->queuePrevious = buffer->queuePrevious;
  else source->queueTail = buffer->queuePrevious;
  buffer->queueNext = buffer->queuePrevious = nullptr;
  buffer->queuedOn = nullptr;
}

void DetachFromSource(ZqrOpenALContext* context, ALsource* source, ALbuffer* buffer) {
  // Both links are tested because a buffer set through AL_BUFFER can be current without being
  // queued, and a queued one need not be current yet.
  if (source->currentBuffer != buffer && buffer->queuedOn != source) return;
  // A source that sounds would be left playing nothing: it ends here.
  if (source->state != AL_INITIAL && source->state != AL_STOPPED) context->DeactivateSource(source);
  if (buffer->queuedOn == source) UnlinkFromQueue(source, buffer);
  if (source->currentBuffer == buffer) {
    source->currentBuffer = nullptr;
    source->sampleOffset = 0;
  }
}

}  // namespace

void zqralGenBuffers(int32_t count, int32_t* ids) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  if (count < 0 || (count > 0 && !ids)) {
    context->SetError(AL_INVALID_VALUE);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    ALbuffer* buffer = new ALbuffer();
    // Ids count upwards and a deleted buffer's id is not handed out again here, so an old id does
    // not come to mean a new buffer.
    buffer->id = context->nextBufferId++;
    buffer->previous = context->bufferTail;
    if (context->bufferTail) context->bufferTail->next = buffer;
    else context->bufferHead = buffer;
    context->bufferTail = buffer;
    context->bufferById[buffer->id] = buffer;
    ids[i] = buffer->id;
  }
}

void zqralDeleteBuffers(int32_t count, const int32_t* ids) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || count <= 0 || !ids) return;
  AudioLock lock(context->lock);
  for (int32_t i = 0; i < count; ++i) {
    ALbuffer* buffer = context->FindBuffer(ids[i]);
    // Skips unknown ids, and also the second mention of an id that was deleted earlier in the same
    // call.
    if (!buffer) continue;
    for (ALsource* s = context->sourceHead; s; s = s->listNext) DetachFromSource(context, s, buffer);
    // Parked sources keep their fields and come back unchanged from zqralGenSources, so a pointer
    // left in one would reach freed memory later.
    for (ALsource* s : context->deletedSources) DetachFromSource(context, s, buffer);
    if (buffer->previous) buffer->previous->next = buffer->next;
    else context->bufferHead = buffer->next;
    if (buffer->next) buffer->next->previous = buffer->previous;
    else context->bufferTail = buffer->previous;
    context->bufferById.erase(buffer->id);
    if (buffer->ownsData) Audio_Free(const_cast<uint8_t*>(buffer->data));
    delete buffer;
  }
}

bool zqralIsBuffer(int32_t id) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return false;
  AudioLock lock(context->lock);
  return context->FindBuffer(id) != nullptr;
}

void zqralBufferData(int32_t id, int32_t format, const void* data, int32_t size, int32_t rate) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  // Id 0 becomes null, which SetBufferData answers with AL_INVALID_VALUE.
  ALbuffer* buffer = id == 0 ? nullptr : context->FindBuffer(id);
  if (const uint32_t error = SetBufferData(buffer, format, data, size, rate)) context->SetError(error);
}

// Applies to the data the buffer holds now, so call it after zqralBufferData. A fill with a
// different pointer frees the owned data and clears the flag, and ownership must then be claimed
// again.
void zqralBufferOwnData(int32_t id) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  if (ALbuffer* buffer = context->FindBuffer(id)) buffer->ownsData = true;
  else context->SetError(AL_INVALID_NAME);
}

void zqralBufferName(int32_t id, const char* name) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  if (ALbuffer* buffer = context->FindBuffer(id)) buffer->name = name ? name : "";
  else context->SetError(AL_INVALID_NAME);
}

void ALbuffer_FillFromChunk(const AudioChunk& chunk) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  ALbuffer* buffer = chunk.bufferId == 0 ? nullptr : context->FindBuffer(chunk.bufferId);
  if (const uint32_t error = SetBufferData(buffer, chunk.format, chunk.data, chunk.filled, chunk.rate)) {
    context->SetError(error);
    return;
  }
  // Points into the chunk itself, so the chunk must live as long as these markers are read. It has
  // to follow SetBufferData, which clears the field.
  buffer->markers = &chunk.markers;
}
