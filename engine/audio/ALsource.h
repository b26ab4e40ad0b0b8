// The renderer's sources and buffers. Every operation holds the current
// context's registry lock for its whole length and never throws: failures set
// the context's error and the renderer-wide error, which zqralGetError takes.
// A source is in the context's active set exactly when the mixer renders it;
// a child is in its parent's linked set exactly when its sync parent is that
// parent; a buffer sits in at most one source queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioFormat.h"

class BufferQueue;
struct AudioMixerBus;

// Parameter codes.
enum : int32_t {
  AL_SOURCE_RELATIVE = 0x0202,
  AL_CONE_INNER_ANGLE = 0x1001,
  AL_CONE_OUTER_ANGLE = 0x1002,
  AL_PITCH = 0x1003,
  AL_POSITION = 0x1004,
  AL_DIRECTION = 0x1005,
  AL_VELOCITY = 0x1006,
  AL_LOOPING = 0x1007,
  AL_BUFFER = 0x1009,
  AL_GAIN = 0x100A,
  AL_MIN_GAIN = 0x100D,
  AL_MAX_GAIN = 0x100E,
  AL_SOURCE_STATE = 0x1010,
  AL_BUFFERS_QUEUED = 0x1015,
  AL_BUFFERS_PROCESSED = 0x1016,
  AL_LOOP_START = 0x1018,
  AL_LOOP_END = 0x1019,
  AL_PENDING_STATE = 0x101C,
  AL_REFERENCE_DISTANCE = 0x1020,
  AL_ROLLOFF_FACTOR = 0x1021,
  AL_CONE_OUTER_GAIN = 0x1022,
  AL_MAX_DISTANCE = 0x1023,
  AL_SEC_OFFSET = 0x1024,
  AL_SAMPLE_OFFSET = 0x1025,
  AL_BYTE_OFFSET = 0x1026,
  AL_SOURCE_TYPE = 0x1027,
  AL_BUS = 0x102A,
  AL_BUFFER_QUEUE = 0x102B,
  AL_SYNC_PARENT = 0x102C,
  AL_BUFFER_NOTIFICATIONS = 0x102D,
  AL_DOPPLER_FACTOR = 0xC000,
  AL_DISTANCE_MODEL = 0xD000,
  AL_DIRECT_CHANNELS = 0xE000,
};

// Source types.
enum : int32_t { AL_STATIC = 0x1028, AL_STREAMING = 0x1029, AL_UNDETERMINED = 0x1030 };

// Source states; waiting and stopping are the renderer's own.
enum : int32_t {
  AL_INITIAL = 0x1011,
  AL_PLAYING = 0x1012,
  AL_PAUSED = 0x1013,
  AL_STOPPED = 0x1014,
  AL_WAITING = 0x101A,
  AL_STOPPING = 0x101B,
};

// Distance models.
enum : int32_t {
  AL_NONE = 0,
  AL_INVERSE_DISTANCE = 0xD001,
  AL_INVERSE_DISTANCE_CLAMPED = 0xD002,
  AL_LINEAR_DISTANCE = 0xD003,
  AL_LINEAR_DISTANCE_CLAMPED = 0xD004,
  AL_EXPONENT_DISTANCE = 0xD005,
  AL_EXPONENT_DISTANCE_CLAMPED = 0xD006,
  AL_INVERSE_POWER_DISTANCE = 0xD007,
  AL_EXPONENT_POWER_DISTANCE = 0xD008,
};

// Error codes.
enum : uint32_t {
  AL_NO_ERROR = 0,
  AL_INVALID_NAME = 0xA001,
  AL_INVALID_ENUM = 0xA002,
  AL_INVALID_VALUE = 0xA003,
  AL_INVALID_OPERATION = 0xA004,
  AL_OUT_OF_MEMORY = 0xA005,
};

// Gain on each of up to nine output channels, then the Doppler pitch factor.
struct SourceMixParams {
  float gains[9] = {};
  float doppler = 0.0f;
};

struct ALsource;

struct ALbuffer {
  ALbuffer* next = nullptr;
  ALbuffer* previous = nullptr;
  ALbuffer* queueNext = nullptr;
  ALbuffer* queuePrevious = nullptr;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  int32_t format = 0;
  int32_t rate = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint32_t length = 0;
  bool ownsData = false;
  int32_t id = 0;
  std::string name;
  // For stream buffers, the markers of the chunk last loaded into it.
  const std::vector<ChunkMarker>* markers = nullptr;
  // The source whose queue holds this buffer, if any.
  ALsource* queuedOn = nullptr;
};

struct ALsource {
  ALbuffer* queueHead = nullptr;
  ALbuffer* queueTail = nullptr;
  BufferQueue* bufferQueue = nullptr;
  int32_t buffersQueued = 0;
  int32_t buffersProcessed = 0;
  bool bufferNotifications = false;
  uint32_t listenerMask = 1;
  int32_t id = 0;
  int32_t state = AL_INITIAL;
  int32_t pendingState = 0;
  bool resetFlag = false;
  bool directChannels = false;
  SourceMixParams lastMixParams;
  uint64_t playTimeStamp = 0;
  int32_t framesThisBlock = 0;
  float pitch = 1.0f;
  float gain = 1.0f;
  float targetGain = 1.0f;
  float coneOuterGain = 0.0f;
  float minGain = 0.0f;
  float maxGain = 1.0f;
  float coneInnerAngle = 360.0f;
  float coneOuterAngle = 360.0f;
  float referenceDistance = 1.0f;
  float maxDistance = 3.4028235e38f;
  float rolloffFactor = 1.0f;
  float position[3] = {};
  float velocity[3] = {};
  float direction[3] = {};
  bool sourceRelative = false;
  bool looping = false;
  int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
  uint32_t sampleOffset = 0;
  uint32_t positionFraction = 0;
  float dopplerFactor = 1.0f;
  ALbuffer* currentBuffer = nullptr;
  int32_t sourceType = AL_UNDETERMINED;
  float lastPitchFactor = 0.0f;
  AudioMixerBus* bus = nullptr;
  ALsource* syncParent = nullptr;
  std::vector<ALsource*> linkedSources;

  // Registry links (the context's list of all sources).
  ALsource* listNext = nullptr;
  ALsource* listPrevious = nullptr;
  bool active = false;
};

const char* zqralErrorName(uint32_t error);
uint32_t zqralGetError();
void zqralDistanceModel(int32_t model);

void zqralGenSources(int32_t count, int32_t* ids);
void zqralDeleteSources(int32_t count, const int32_t* ids);
void zqralSourcePlay(int32_t id);
void zqralSourcePlayv(int32_t count, const int32_t* ids);
void zqralSourcePause(int32_t id);
void zqralSourcePausev(int32_t count, const int32_t* ids);
void zqralSourceStop(int32_t id);
void zqralSourceStopv(int32_t count, const int32_t* ids);
void zqralSourceFadeStop(int32_t id, int32_t* stopped);
void zqralSourceFadeStopv(int32_t count, const int32_t* ids, int32_t* stopped);
void zqralSourcef(int32_t id, int32_t code, float value);
void zqralSourcei(int32_t id, int32_t code, int32_t value);
void zqralSource3f(int32_t id, int32_t code, float x, float y, float z);
void zqralSourced(int32_t id, int32_t code, double seconds);
void zqralSourcePointer(int32_t id, int32_t code, void* pointer);
void zqralGetSourcef(int32_t id, int32_t code, float* out);
void zqralGetSourcei(int32_t id, int32_t code, int32_t* out);
void zqralSourceListenerMask(int32_t id, uint32_t mask);
void zqralSourceQueueBuffers(int32_t id, int32_t count, const int32_t* bufferIds);

void zqralGenBuffers(int32_t count, int32_t* ids);
void zqralDeleteBuffers(int32_t count, const int32_t* ids);
bool zqralIsBuffer(int32_t id);
// The data is referenced, not copied, unless the buffer is told it owns it.
void zqralBufferData(int32_t id, int32_t format, const void* data, int32_t size, int32_t rate);
void zqralBufferOwnData(int32_t id);
void zqralBufferName(int32_t id, const char* name);

// Steps of the mixer and of source deactivation.
void BufferNewData(ALsource* source);
void ALsource_UnqueueProcessed(ALsource* source);
void ALsource_ReleaseBufferQueue(ALsource* source);
void ALsource_StartLinked(ALsource* parent);
float ALsource_GetSecOffset(const ALsource* source);
// Loads a filled chunk into its renderer buffer (the checks of buffer data).
void ALbuffer_FillFromChunk(const AudioChunk& chunk);
