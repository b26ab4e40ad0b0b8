// The script properties of evaluation nodes ("SequenceEvalNode"): the values
// the last evaluation of a track produced, which a script may read and
// override until the next evaluation of that node.
// Invariants: every accepted write sets the node's setParameterMask bit of
// its parameter, so the evaluation knows the value was given; a transform
// write leaves the matrix composed from the transform fields; an index
// reaches a fixed-size array only inside its bounds.
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sequence/properties/SequenceProperties.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

#include <vector>

namespace {

// Lets scripts read and override the values held by an evaluation node, through getter and setter
// pairs listed in one table at the end. A setter checks the object with NodeSelf, checks the
// index, converts and stores the value, then calls Accept to record the parameter's bit and mark
// the node as changed. Transform setters also rebuild the matrix, and some rows raise a bit in
// overrideFlags. Values that exist only for one track type are guarded by the type of the node's
// track, and text effects live in a separate record that is created on the first write. Links to
// track, parent and children can only be read.
constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }

TrackEvalNode* NodeSelf(CInstance* self) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  // The kind is tested before the downcast, so only real evaluation nodes get through. Other
  // objects and null raise, and the null returned after that makes the accessors stop.
  if (object && object->m_kind == OBJECT_KIND_SEQ_EVAL_NODE) return static_cast<TrackEvalNode*>(object);
  Error_Raise("trying to access an evaluation node property of another object");
  return nullptr;
}

// A node may have no track; 0 is then used as its type, so the per-type accessors need no null
// test of their own.
int32_t TrackTypeOf(const TrackEvalNode* n) { return n->track ? n->track->type : 0; }
bool IsTextNode(const TrackEvalNode* n) { return TrackTypeOf(n) == SEQ_TRACK_TEXT; }

void Accept(TrackEvalNode* n, uint64_t bits) {
  // Bits are added and not cleared, so writes to several parameters between two evaluations pile
  // up. Writing posx and then gain leaves bits 14 and 5 both set.
  n->setParameterMask |= bits;
  n->MarkChanged();
}

// ---- transform and plain floats --------------------------------------------------------

template <float TrackEvalNode::*Field>
void GetNodeFloat(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, n->*Field);
}

// Stores one transform field and rebuilds the matrix from the seven fields together, because one
// changed value can affect several matrix elements. BitNumber names the parameter in the mask, and
// Flag is a second marker that only the origin rows use; 0 leaves overrideFlags as it was.
template <float TrackEvalNode::*Field, int BitNumber, uint8_t Flag>
void SetNodeTransform(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[1])) return;
  n->*Field = SeqProp_Float(&args[0]);
  // Rebuilt from the fields: a matrix a script wrote earlier is replaced.
  for (int k = 0; k < 16; ++k) n->matrix[k] = (k % 5 == 0) ? 1.0f : 0.0f;
  // Composed on top of a fresh identity, with ones at 0, 5, 10 and 15, so nothing of the previous
  // matrix is carried along. The new field must be stored before this call, or the matrix would
  // lag one write behind.
  TrackEvalNode::ComposeMatrix(n->matrix, n->posx, n->posy, n->scalex, n->scaley, n->rotation, n->xorigin, n->yorigin);
  n->overrideFlags |= Flag;
  Accept(n, Bit(BitNumber));
}

// For values that play no part in the matrix, such as gain or image index, so the matrix stays
// untouched, including one written by a script. In the table, Flag is nonzero only for the two
// image rows.
template <float TrackEvalNode::*Field, int BitNumber, uint8_t Flag>
void SetNodeFloat(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[1])) return;
  n->*Field = SeqProp_Float(&args[0]);
  n->overrideFlags |= Flag;
  Accept(n, Bit(BitNumber));
}

// ---- matrix ------------------------------------------------------------------------------

constexpr uint64_t kMatrixBits = Bit(8) | Bit(14) | Bit(15);

void GetNodeMatrix(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n) return;
  const int32_t i = SeqProp_Index(&args[0]);
  if (i != SEQ_PROPERTY_NO_INDEX) {
    // The check keeps a script index outside 0 to 15 away from the array; the result is then not
    // written here.
    if (SeqProp_CheckRead(i, 16)) RValue_InitReal(result, n->matrix[i]);
    return;
  }
  CountedArray* array = SeqProp_NewArray(result, 16);
  for (int k = 0; k < 16; ++k) RValue_InitReal(&array->items[k], n->matrix[k]);
}

// Writes one element or all sixteen. The transform fields are not derived back from the matrix, so
// posx and the others keep reading their former values. Both paths mark rotation (8), position
// (14) and scale (15) as given, the same bits the single-field rows use; the origin's bit 16 is
// left alone.
void SetNodeMatrix(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n) return;
  const int32_t i = SeqProp_Index(&args[1]);
  if (i != SEQ_PROPERTY_NO_INDEX) {
    if (!SeqProp_CheckWrite(i, 16)) return;
    n->matrix[i] = SeqProp_Float(&args[0]);
    Accept(n, kMatrixBits);
    return;
  }
  const RValue* value = &args[0];
  // Anything but an array becomes null here, so one test below covers a wrong kind, a missing
  // array and a wrong length.
  const CountedArray* array = RValue_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
  if (!array || !array->items || array->length != 16) {
    Error_Raise("Invalid array passed to matrix property");
    return;
  }
  // Converted into a local copy first, so the node's matrix is not half replaced if an element
  // cannot be converted.
  float m[16];
  for (int k = 0; k < 16; ++k) m[k] = SeqProp_Float(&array->items[k]);
  for (int k = 0; k < 16; ++k) n->matrix[k] = m[k];
  Accept(n, kMatrixBits);
}

// ---- node colours (red, green, blue, alpha; scripts see alpha first) --------------------

constexpr int kScriptToStored[4] = {3, 0, 1, 2};

template <float (TrackEvalNode::*Field)[4]>
void GetNodeColour(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n) return;
  const float* c = n->*Field;
  const int32_t i = SeqProp_Index(&args[0]);
  if (i != SEQ_PROPERTY_NO_INDEX) {
    // The script's index is checked first and only then mapped, as the mapping table has just four
    // entries. Script index 0 (alpha) reads stored element 3, and index 1 (red) reads element 0.
    if (SeqProp_CheckRead(i, 4)) RValue_InitReal(result, c[kScriptToStored[i]]);
    return;
  }
  CountedArray* array = SeqProp_NewArray(result, 4);
  for (int k = 0; k < 4; ++k) RValue_InitReal(&array->items[k], c[kScriptToStored[k]]);
}

// Accepts one element, a list of four or a packed integer. The parameter is marked as a whole, so
// changing only the alpha also counts as having given the full colour.
template <float (TrackEvalNode::*Field)[4], int BitNumber>
void SetNodeColour(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  // The error text is picked by bit: 10 is the multiply colour, any other number gets the add
  // text. A third colour using this template would need its own case.
  static const char* const kInvalid =
      BitNumber == 10 ? "Invalid array passed to colorMultiply property" : "Invalid array passed to colorAdd property";
  TrackEvalNode* n = NodeSelf(self);
  if (!n) return;
  float* c = n->*Field;
  const RValue* value = &args[0];
  const int32_t i = SeqProp_Index(&args[1]);
  if (i != SEQ_PROPERTY_NO_INDEX) {
    if (!SeqProp_CheckWrite(i, 4)) return;
    // The other three channels keep the values they had.
    c[kScriptToStored[i]] = SeqProp_Float(value);
  } else if (RValue_Kind(value) == VALUE_ARRAY) {
    const CountedArray* array = value->arr;
    if (!array || !array->items || array->length != 4) {
      Error_RaiseText(kInvalid);
      return;
    }
    // As with the matrix, the four values are converted before the first is stored, so the colour
    // changes as a unit.
    float given[4];
    for (int k = 0; k < 4; ++k) given[k] = SeqProp_Float(&array->items[k]);
    for (int k = 0; k < 4; ++k) c[kScriptToStored[k]] = given[k];
  } else {
    // An integer reads as 0xAARRGGBB.
    const auto v = static_cast<uint32_t>(RValue_GetInt32(value));
    // Alpha comes from the top byte and goes to the last stored element. The integer 0x80FF0000
    // gives alpha 128/255, about 0.502, red 1 and green and blue 0.
    c[3] = static_cast<float>(((v >> 24) & 0xFFu) / 255.0);
    c[0] = static_cast<float>(((v >> 16) & 0xFFu) / 255.0);
    c[1] = static_cast<float>(((v >> 8) & 0xFFu) / 255.0);
    c[2] = static_cast<float>((v & 0xFFu) / 255.0);
  }
  Accept(n, Bit(BitNumber));
}

// ---- per-type values ------------------------------------------------------------------------

// Reads a per-type int word when the node's track has the type, else the
// default.
template <int32_t TrackType, int Word, int32_t Default>
void GetNodeTypeWord(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[0])) return;
  // The words are shared between track types: word 0 is the sprite of a graphic node, the emitter
  // of an audio node and the instance of an instance node. Without this test a script could read
  // one type's number under another type's name.
  if (TrackTypeOf(n) != TrackType) {
    RValue_InitReal(result, Default);
    return;
  }
  // The words lie in two arrays: 0 and 1 in typeWords01, the rest in typeWords starting from word
  // 2. Word 3 is therefore typeWords[1]. Only the chosen branch is evaluated, so the negative
  // offset for words 0 and 1 is not used.
  RValue_InitReal(result, Word < 2 ? n->typeWords01[Word] : n->typeWords[Word - 2]);
}

void GetNodeSequence(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[0])) return;
  // The track type is tested before the pointer is looked at. Nodes of other types, and sequence
  // nodes without a nested sequence, read as -1.
  if (TrackTypeOf(n) == SEQ_TRACK_SEQUENCE && n->nestedSequence) {
    RValue_InitObject(result, n->nestedSequence);
  } else {
    RValue_InitReal(result, -1.0);
  }
}

// Text-layout words (see TrackEvalNode::TextWord).
template <int Word>
void GetNodeTextWord(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[0])) return;
  // Nodes that are not text read as -1 instead of raising, so a script can query any node.
  RValue_InitReal(result, IsTextNode(n) ? n->TextWord(Word) : -1.0f);
}

// A write to a node that is not text is dropped without an error, and it sets no mask bit.
template <int Word, int BitNumber>
void SetNodeTextWord(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[1]) || !IsTextNode(n)) return;
  n->SetTextWord(Word, SeqProp_Float(&args[0]));
  Accept(n, Bit(BitNumber));
}

// ---- text effects -----------------------------------------------------------------------------

// The record of a text node (made with its defaults when missing), or null
// for other nodes.
TextEffects* WritableEffects(TrackEvalNode* n) {
  if (!IsTextNode(n)) return nullptr;
  // Created on the first write, so a text node whose effects were never written carries no record.
  // The node keeps the pointer, and later writes reuse the same record.
  if (!n->textEffects) n->textEffects = new TextEffects();
  return n->textEffects;
}

// Reading does not create a record. Null means either that the node is not text or that nothing
// has been written yet; the getters answer both with zeros.
const TextEffects* ReadableEffects(const TrackEvalNode* n) { return IsTextNode(n) ? n->textEffects : nullptr; }

template <float TextEffects::*Field>
void GetEffectFloat(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[0])) return;
  const TextEffects* e = ReadableEffects(n);
  // Until the record exists this is 0, even if a new TextEffects would start from another value.
  RValue_InitReal(result, e ? e->*Field : 0.0f);
}

template <float TextEffects::*Field, int BitNumber>
void SetEffectFloat(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[1])) return;
  TextEffects* e = WritableEffects(n);
  // Null here means a node that is not text: the write has no effect and raises nothing.
  if (!e) return;
  e->*Field = SeqProp_Float(&args[0]);
  Accept(n, Bit(BitNumber));
}

template <bool TextEffects::*Field>
void GetEffectFlag(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[0])) return;
  const TextEffects* e = ReadableEffects(n);
  // The null test comes first and guards the member access; without a record a flag reads as 0.
  RValue_InitReal(result, e && e->*Field ? 1.0 : 0.0);
}

template <bool TextEffects::*Field>
void SetEffectFlag(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[1])) return;
  TextEffects* e = WritableEffects(n);
  if (!e) return;
  e->*Field = RValue_GetBool(&args[0]);
  n->MarkChanged();
}

// [alpha, red, green, blue] of a text colour; zeros without a record.
template <uint32_t TextEffects::*Word, float TextEffects::*Alpha>
void GetEffectColour(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n) return;
  const TextEffects* e = ReadableEffects(n);
  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (e) {
    c[0] = e->*Alpha;
    // Alpha is kept as a float of its own and the word holds only the colour, red lowest. For the
    // word 0xFF8000 the steps give red 0, green 128/255 and blue 1.
    for (int k = 0; k < 3; ++k) c[k + 1] = static_cast<float>((e->*Word >> (8 * k)) & 0xFFu) / 255.0f;
  }
  const int32_t i = SeqProp_Index(&args[0]);
  if (i != SEQ_PROPERTY_NO_INDEX) {
    // Without a record every element reads 0, whatever the index.
    if (!e) {
      RValue_InitReal(result, 0.0);
    } else if (SeqProp_CheckRead(i, 4)) {
      RValue_InitReal(result, c[i]);
    }
    return;
  }
  CountedArray* array = SeqProp_NewArray(result, 4);
  for (int k = 0; k < 4; ++k) RValue_InitReal(&array->items[k], c[k]);
}

// Takes one element, a list of four or a packed integer, and splits it between the float alpha and
// the colour word. The text test stands first, so other nodes ignore the write before the value is
// examined, and WritableEffects below cannot return null.
template <uint32_t TextEffects::*Word, float TextEffects::*Alpha, int BitNumber>
void SetEffectColour(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || !IsTextNode(n)) return;
  const RValue* value = &args[0];
  const int32_t i = SeqProp_Index(&args[1]);
  float alpha = 0.0f;
  uint32_t word = 0;
  if (i != SEQ_PROPERTY_NO_INDEX) {
    // A bad index is turned away before WritableEffects, so a refused write does not leave a new
    // record behind.
    if (!SeqProp_CheckWrite(i, 4)) return;
    TextEffects* e = WritableEffects(n);
    if (i == 0) {
      e->*Alpha = SeqProp_Float(value);
    } else {
      // Elements 1 to 3 are the bytes of the word from the lowest up. For green, i is 2 and the
      // shift is 8, so the mask clears bits 8 to 15 and the new byte is put there while red and
      // blue stay.
      const int shift = 8 * (i - 1);
      const uint32_t byte = SeqProp_UnitByte(RValue_AsReal(value));
      e->*Word = (e->*Word & ~(0xFFu << shift)) | byte << shift;
    }
    Accept(n, Bit(BitNumber));
    return;
  }
  if (RValue_Kind(value) == VALUE_ARRAY) {
    const CountedArray* array = value->arr;
    if (!array || !array->items || array->length != 4) {
      Error_Raise("Invalid array passed to colorMultiply property");
      return;
    }
    const RValue* el = array->items;
    alpha = SeqProp_Float(&el[0]);
    // Only three bytes are packed; alpha has been taken as a float above, so the top byte of the
    // word stays 0.
    word = SeqProp_UnitByte(RValue_AsReal(&el[1])) | SeqProp_UnitByte(RValue_AsReal(&el[2])) << 8 |
           SeqProp_UnitByte(RValue_AsReal(&el[3])) << 16;
  } else {
    // An integer reads as 0xAARRGGBB.
    const auto v = static_cast<uint32_t>(RValue_GetInt32(value));
    alpha = static_cast<float>(((v >> 24) & 0xFFu) / 255.0);
    // Red and blue change places, because the integer has red highest and the stored word has it
    // lowest. From 0x80102030 come red 0x10, green 0x20 and blue 0x30, stored as 0x302010, with
    // alpha 128/255.
    word = ((v >> 16) & 0xFFu) | ((v >> 8) & 0xFFu) << 8 | (v & 0xFFu) << 16;
  }
  // Fetched only after the value has been accepted, so an invalid list creates no record and
  // leaves existing colours alone.
  TextEffects* e = WritableEffects(n);
  e->*Alpha = alpha;
  e->*Word = word;
  Accept(n, Bit(BitNumber));
}

// ---- links --------------------------------------------------------------------------------

void InitObjectOrMinusOne(RValue* result, ZqrObjectBase* object) {
  // Gives scripts a number to test against when a link is empty; the track and parent getters
  // share it.
  if (object) {
    RValue_InitObject(result, object);
  } else {
    RValue_InitReal(result, -1.0);
  }
}

void GetNodeTrack(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[0])) return;
  InitObjectOrMinusOne(result, n->track);
}

void GetNodeParent(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n || SeqProp_RefuseIndex(&args[0])) return;
  InitObjectOrMinusOne(result, n->parent);
}

void GetNodeChildren(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  TrackEvalNode* n = NodeSelf(self);
  if (!n) return;
  std::vector<TrackEvalNode*> children;
  // Follows the linked list of direct children; grandchildren are reached by asking each child in
  // turn. The pointers are copied to a vector because SeqProp_ReadObjects needs them side by side,
  // and the order is that of the list.
  for (TrackEvalNode* c = n->activeTracks; c; c = c->nextNode) children.push_back(c);
  SeqProp_ReadObjects(result, &args[0], children.data(), static_cast<int32_t>(children.size()));
}

}  // namespace

// The bit is the parameter's number in setParameterMask, while flag is a ready-made mask for
// overrideFlags. They are not interchangeable: the x origin has bit number 16 and flag 1, the y
// origin the same bit and flag 2.
#define SEQ_NODE_TRANSFORM(name, field, bit, flag) \
  { name, &GetNodeFloat<&TrackEvalNode::field>, &SetNodeTransform<&TrackEvalNode::field, bit, flag> }
#define SEQ_NODE_FLOAT(name, field, bit, flag) \
  { name, &GetNodeFloat<&TrackEvalNode::field>, &SetNodeFloat<&TrackEvalNode::field, bit, flag> }
// The word is a position in the node's text layout data and does not follow the order of the rows:
// the two frame sizes are words 0 and 2, and paragraph spacing is word 1.
#define SEQ_NODE_TEXT_WORD(name, word, bit) \
  { name, &GetNodeTextWord<word>, &SetNodeTextWord<word, bit> }
#define SEQ_NODE_EFFECT(name, field, bit) \
  { name, &GetEffectFloat<&TextEffects::field>, &SetEffectFloat<&TextEffects::field, bit> }
#define SEQ_NODE_EFFECT_FLAG(name, field) \
  { name, &GetEffectFlag<&TextEffects::field>, &SetEffectFlag<&TextEffects::field> }
// Takes the colour word and its alpha together, as the two form one script value and share one
// bit.
#define SEQ_NODE_EFFECT_COLOUR(name, word, alpha, bit)                 \
  {                                                                    \
    name, &GetEffectColour<&TextEffects::word, &TextEffects::alpha>,   \
        &SetEffectColour<&TextEffects::word, &TextEffects::alpha, bit> \
  }

// Rows that set the same bit belong to one parameter, so writing posx also marks posy as given,
// and the three falloff rows share bit 7. A null setter means that the property has no write
// function. The "color" and "colour" spellings use the same accessors and bits; a change to one
// row of such a pair must be made to the other as well.
const NativePropertyEntry SequenceProperties_Node[52] = {
    SEQ_NODE_TRANSFORM("posx", posx, 14, 0),
    SEQ_NODE_TRANSFORM("posy", posy, 14, 0),
    SEQ_NODE_TRANSFORM("rotation", rotation, 8, 0),
    SEQ_NODE_TRANSFORM("scalex", scalex, 15, 0),
    SEQ_NODE_TRANSFORM("scaley", scaley, 15, 0),
    SEQ_NODE_TRANSFORM("xorigin", xorigin, 16, 1),
    SEQ_NODE_TRANSFORM("yorigin", yorigin, 16, 2),
    SEQ_NODE_FLOAT("gain", gain, 5, 0),
    SEQ_NODE_FLOAT("pitch", pitch, 6, 0),
    SEQ_NODE_FLOAT("falloffRef", falloffRef, 7, 0),
    SEQ_NODE_FLOAT("falloffMax", falloffMax, 7, 0),
    SEQ_NODE_FLOAT("falloffFactor", falloffFactor, 7, 0),
    SEQ_NODE_FLOAT("imageindex", imageindex, 18, 8),
    SEQ_NODE_FLOAT("imagespeed", imagespeed, 17, 4),
    {"matrix", &GetNodeMatrix, &SetNodeMatrix},
    {"colormultiply", &GetNodeColour<&TrackEvalNode::colormultiply>, &SetNodeColour<&TrackEvalNode::colormultiply, 10>},
    {"colourmultiply", &GetNodeColour<&TrackEvalNode::colormultiply>,
     &SetNodeColour<&TrackEvalNode::colormultiply, 10>},
    {"coloradd", &GetNodeColour<&TrackEvalNode::coloradd>, &SetNodeColour<&TrackEvalNode::coloradd, 9>},
    {"colouradd", &GetNodeColour<&TrackEvalNode::coloradd>, &SetNodeColour<&TrackEvalNode::coloradd, 9>},
    {"spriteIndex", &GetNodeTypeWord<SEQ_TRACK_GRAPHIC, 0, -1>, nullptr},
    {"emitterIndex", &GetNodeTypeWord<SEQ_TRACK_AUDIO, 0, -1>, nullptr},
    {"soundIndex", &GetNodeTypeWord<SEQ_TRACK_AUDIO, 2, -1>, nullptr},
    {"instanceID", &GetNodeTypeWord<SEQ_TRACK_INSTANCE, 0, -4>, nullptr},
    {"sequenceID", &GetNodeTypeWord<SEQ_TRACK_SEQUENCE, 3, -1>, nullptr},
    {"sequence", &GetNodeSequence, nullptr},
    SEQ_NODE_TEXT_WORD("frameSizeX", 0, 20),
    SEQ_NODE_TEXT_WORD("frameSizeY", 2, 20),
    SEQ_NODE_TEXT_WORD("characterSpacing", 3, 21),
    SEQ_NODE_TEXT_WORD("lineSpacing", 4, 22),
    SEQ_NODE_TEXT_WORD("paragraphSpacing", 1, 23),
    SEQ_NODE_EFFECT("thickness", thickness, 24),
    SEQ_NODE_EFFECT_COLOUR("coreColor", coreColour, coreAlpha, 25),
    SEQ_NODE_EFFECT_COLOUR("coreColour", coreColour, coreAlpha, 25),
    SEQ_NODE_EFFECT("glowStart", glowStart, 26),
    SEQ_NODE_EFFECT("glowEnd", glowEnd, 27),
    SEQ_NODE_EFFECT_COLOUR("glowColor", glowColour, glowAlpha, 28),
    SEQ_NODE_EFFECT_COLOUR("glowColour", glowColour, glowAlpha, 28),
    SEQ_NODE_EFFECT("outlineDist", outlineDistance, 29),
    SEQ_NODE_EFFECT_COLOUR("outlineColor", outlineColour, outlineAlpha, 30),
    SEQ_NODE_EFFECT_COLOUR("outlineColour", outlineColour, outlineAlpha, 30),
    SEQ_NODE_EFFECT("shadowSoftness", shadowSoftness, 31),
    SEQ_NODE_EFFECT("shadowOffsetX", shadowOffsetX, 32),
    SEQ_NODE_EFFECT("shadowOffsetY", shadowOffsetY, 32),
    SEQ_NODE_EFFECT_COLOUR("shadowColor", shadowColour, shadowAlpha, 33),
    SEQ_NODE_EFFECT_COLOUR("shadowColour", shadowColour, shadowAlpha, 33),
    SEQ_NODE_EFFECT_FLAG("effectsEnabled", enabled),
    SEQ_NODE_EFFECT_FLAG("glowEnabled", glowEnabled),
    SEQ_NODE_EFFECT_FLAG("outlineEnabled", outlineEnabled),
    SEQ_NODE_EFFECT_FLAG("dropShadowEnabled", shadowEnabled),
    {"track", &GetNodeTrack, nullptr},
    {"parent", &GetNodeParent, nullptr},
    {"activeTracks", &GetNodeChildren, nullptr},
};

#undef SEQ_NODE_EFFECT_COLOUR
#undef SEQ_NODE_EFFECT_FLAG
#undef SEQ_NODE_EFFECT
#undef SEQ_NODE_TEXT_WORD
#undef SEQ_NODE_FLOAT
#undef SEQ_NODE_TRANSFORM
