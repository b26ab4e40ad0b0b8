// The audio library's entry points for emitters, the listener, buses and
// effects. Each returns a result code (kAudioOk ...) and leaves a message in
// the last-error text on failure; results come back through out-arguments,
// whose absence is checked first where a call has one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// --- emitters --------------------------------------------------------------------
int32_t ZqrAL_EmitterCreate(int32_t* id);
int32_t ZqrAL_EmitterExists(int32_t id, bool* exists);
int32_t ZqrAL_EmitterFree(int32_t id);
int32_t ZqrAL_EmitterGetBus(int32_t id, int32_t* bus);
int32_t ZqrAL_EmitterGetGain(int32_t id, float* gain);
int32_t ZqrAL_EmitterGetPitch(int32_t id, float* pitch);
int32_t ZqrAL_EmitterGetListenerMask(int32_t id, uint32_t* mask);
int32_t ZqrAL_EmitterGetPosition(int32_t id, float* x, float* y, float* z);
int32_t ZqrAL_EmitterGetVelocity(int32_t id, float* x, float* y, float* z);
int32_t ZqrAL_EmitterSetPosition(int32_t id, double x, double y, double z);
int32_t ZqrAL_EmitterSetVelocity(int32_t id, double x, double y, double z);
int32_t ZqrAL_EmitterSetFalloff(int32_t id, double reference, double maximum, double factor);
int32_t ZqrAL_EmitterSetGain(int32_t id, double gain);
int32_t ZqrAL_EmitterSetPitch(int32_t id, double pitch);
int32_t ZqrAL_EmitterSetListenerMask(int32_t id, uint32_t mask);
int32_t ZqrAL_EmitterSetBus(int32_t id, int32_t bus);

// --- the listener ----------------------------------------------------------------
struct ZqrALListenerData {
  float position[3];
  float velocity[3];
  float at[3];
  float up[3];
};
int32_t ZqrAL_ListenerGetCount(int32_t* count);
int32_t ZqrAL_ListenerGetData(int32_t index, ZqrALListenerData* data);
int32_t ZqrAL_ListenerGetGain(int32_t index, float* gain);
int32_t ZqrAL_ListenerGetInfo(int32_t index, std::string* name, uint32_t* mask, int32_t* outIndex);
int32_t ZqrAL_ListenerSetGain(int32_t index, double gain);
int32_t ZqrAL_ListenerSetPosition(int32_t index, double x, double y, double z);
int32_t ZqrAL_ListenerSetVelocity(int32_t index, double x, double y, double z);
int32_t ZqrAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                     double upZ);
int32_t ZqrAL_ListenerGetGlobalMask(uint32_t* mask);
int32_t ZqrAL_ListenerSetGlobalMask(uint32_t mask);

// --- buses and effects -----------------------------------------------------------
int32_t ZqrAL_BusCreate(int32_t* id);
int32_t ZqrAL_BusDestroy(int32_t id);
int32_t ZqrAL_BusClearEmitters(int32_t id);
int32_t ZqrAL_BusGetNumEmitters(int32_t id, int32_t* count);
// Replaces `ids` with the emitters in use on the bus, in table order.
int32_t ZqrAL_BusGetEmitterIds(int32_t id, std::vector<int32_t>* ids);
int32_t ZqrAL_BusGetParameter(int32_t id, int32_t parameter, double* value);
int32_t ZqrAL_BusSetParameter(int32_t id, int32_t parameter, double value);
int32_t ZqrAL_BusGetEffect(int32_t id, int32_t slot, int32_t* handle);
int32_t ZqrAL_BusSetEffect(int32_t id, int32_t slot, int32_t handle);
int32_t ZqrAL_BusClearEffect(int32_t id, int32_t slot);
// `values` holds the type's parameter rows in order; missing rows default.
int32_t ZqrAL_EffectCreate(int32_t type, const double* values, int32_t count, int32_t* handle);
int32_t ZqrAL_EffectFree(int32_t handle);
int32_t ZqrAL_EffectSetParameter(int32_t handle, int32_t parameter, double value);
int32_t ZqrAL_EffectSetSubEffect(int32_t equaliser, int32_t slot, int32_t handle);
