// The per-kind steps of the track-list evaluation, and the image index a
// sprite-frames track gives a position.
// Invariant: the steps read and write only the node they are given, the
// state maps of the playing instance and the objects those maps name.
#pragma once

#include "engine/sequence/SequencePlayback.h"

// Before the node's matrix: graphic (sprite and its origin) and the first
// pass of sequence tracks (the nested origin).
void SequenceTrackKinds_FirstStep(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                                  bool reevaluated);
// After it, with the node's world transform: audio, sequence (the nested
// evaluation), instance and text tracks.
void SequenceTrackKinds_SecondStep(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                                   const float world[16], bool reevaluated);
// The image index at x of a sprite-frames track (-1 with no key at or after x).
float CSequenceSpriteFramesTrack_GetImageIndex(CSequenceBaseTrack* track, float x, float end);

void SequenceTrackKinds_InstallHooks();
