// The sequence area's link to the audio façade: fills the sound, emitter,
// bus and effect entries of Sequence_Hooks and SequencePlayback_Hooks.
#pragma once

// Idempotent; the audio area must be registered first.
void SequenceAudio_InstallHooks();
