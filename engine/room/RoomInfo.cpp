// room_get_info: a room asset described as a struct of views, layers with
// their elements and instance records.
// Invariants: keys are defined in the documented order; every list that is
// empty is reported as the real 0, never as an empty array; the asset is only
// read (a stored tilemap is decoded into a copy, its packed bytes untouched).
#include <cstring>
#include <string>
#include <vector>

#include "engine/object/ObjectType.h"
#include "engine/room/LayerScripts.h"
#include "engine/room/Room.h"
#include "engine/room/RoomBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Struct.h"

namespace {

using Args = RValue*;

// Builds one struct, key after key.
class InfoStruct {
 public:
  InfoStruct() { JS_NewObject(&m_value); }
  // After MoveTo the value is undefined, so this frees a struct only if it was never handed over.
  ~InfoStruct() { RValue_Free(&m_value); }
  // A copy would hold the same struct, and both destructors would free it.
  InfoStruct(const InfoStruct&) = delete;
  InfoStruct& operator=(const InfoStruct&) = delete;

  // Takes the value over: v is freed once it has been put. Callers pass a filled temporary and
  // must not free or use it afterwards.
  void Put(const char* name, RValue* v) {
    JS_Put(m_value.obj, v, name, false);
    RValue_Free(v);
  }
  void Int(const char* name, int32_t i) {
    RValue v;
    Put(name, RValue_InitInt32(&v, i));
  }
  void Real(const char* name, double d) {
    RValue v;
    Put(name, RValue_InitReal(&v, d));
  }
  void Bool(const char* name, bool b) {
    RValue v;
    Put(name, RValue_InitBool(&v, b ? 1 : 0));
  }
  void Ref(const char* name, uint32_t type, int32_t index) {
    RValue v;
    Put(name, RValue_InitRef(&v, type, index));
  }
  // A null text is stored as an empty string, so the key is present either way.
  void Text(const char* name, const char* text) {
    RValue v;
    RValue_InitString(&v, text ? text : "");
    Put(name, &v);
  }
  // Hands the struct over (this object is left empty).
  void MoveTo(RValue* out) {
    *out = m_value;
    // Without this the destructor would free the struct that out now holds.
    RValue_InitUndefined(&m_value);
  }
  // The nested struct is emptied by this call, so its own destructor has nothing left to release.
  void PutStruct(const char* name, InfoStruct* s) {
    RValue v;
    s->MoveTo(&v);
    Put(name, &v);
  }

 private:
  RValue m_value;
};

// An array built item by item, or the real 0 when it stays empty.
class InfoArray {
 public:
  InfoArray() = default;
  InfoArray(const InfoArray&) = delete;
  InfoArray& operator=(const InfoArray&) = delete;
  // Frees only items that never reached an owner, since PutInto empties the list after moving
  // them.
  ~InfoArray() {
    for (RValue& v : m_items) RValue_Free(&v);
  }
  // Stores the value bit for bit and takes over its ownership, so the caller must not free v
  // afterwards.
  void Add(RValue* v) { m_items.push_back(*v); }
  void AddStruct(InfoStruct* s) {
    RValue v;
    s->MoveTo(&v);
    Add(&v);
  }
  // Ends the building: the items move into a real array, which goes to the owner under the given
  // key. The InfoArray is empty afterwards.
  void PutInto(InfoStruct* owner, const char* name) {
    RValue v;
    if (m_items.empty()) {
      RValue_InitReal(&v, 0.0);
    } else {
      // The value is assembled by hand around a fresh array, which is sized before its slots are
      // filled.
      v.flags = 0;
      v.kind = VALUE_ARRAY;
      v.arr = Array_Create();
      Array_SetLength(v.arr, int32_t(m_items.size()));
      for (size_t k = 0; k < m_items.size(); ++k) v.arr->items[k] = m_items[k];
      // The array owns the items now. Leaving them in the list would free them a second time in
      // the destructor.
      m_items.clear();
    }
    owner->Put(name, &v);
  }

 private:
  std::vector<RValue> m_items;
};

// Function ids of scripts start at 100000, so code index 12 is reported as 100012. Missing code
// and negative indices give -1.
int32_t FunctionIdOfCode(const CCode* code) { return code && code->m_codeIndex >= 0 ? code->m_codeIndex + 100000 : -1; }

// A stored script value as a function id: a script number, else -1.
int32_t FunctionIdOfValue(const RValue* v) {
  // A callable held as an object has no script number to report, so it counts as -1 just like a
  // value that cannot be called.
  if (!LayerScript_IsCallable(v) || RValue_Kind(v) == VALUE_OBJECT) return -1;
  const int32_t index = ZqrGI32(v, 0);
  // The stored number may be a plain index or already a function id: 12 becomes 100012, while
  // 100012 stays as it is.
  return index > 99999 ? index : index + 100000;
}

void PutView(InfoArray* views, const RoomView& v) {
  InfoStruct s;
  s.Bool("visible", v.visible != 0);
  s.Real("xview", v.xview);
  s.Real("yview", v.yview);
  s.Real("wview", v.wview);
  s.Real("hview", v.hview);
  // Values and names are paired by position, so a change to one array needs the same change in the
  // other.
  const int32_t ints[8] = {v.xport, v.yport, v.wport, v.hport, v.hborder, v.vborder, v.hspeed, v.vspeed};
  const char* names[8] = {"xport", "yport", "wport", "hport", "hborder", "vborder", "hspeed", "vspeed"};
  for (int k = 0; k < 8; ++k) s.Int(names[k], ints[k]);
  // An index below 100000 is tagged as an object type, a larger one with the tag that instance ids
  // carry elsewhere in this function group. The tag fills the upper 32 bits: object 5 becomes
  // 0x0100000000000005. The uint32_t cast on the index keeps the sign bits of a negative one out
  // of the tag.
  const uint64_t type = v.object < 100000 ? 0x1000000u : 0x4000001u;
  RValue object;
  s.Put("object", RValue_InitInt64(&object, int64_t((type << 32) | uint32_t(v.object))));
  s.Int("cameraID", v.camera);
  views->AddStruct(&s);
}

// The cell words of a tilemap: decoded from the stored form, else the owned cells.
std::vector<uint32_t> TilemapWords(const TilemapElementData& t) {
  std::vector<uint32_t> words;
  // The size is checked before the multiplication and the allocation, so a refused or non-positive
  // size yields an empty list.
  if (!Tilemap_SizeAllowed(t.width, t.height) || t.width <= 0 || t.height <= 0) return words;
  words.assign(size_t(t.width) * size_t(t.height), 0);
  // Cells already held in memory win; the packed form is expanded only when there are none. The
  // copy takes width * height words, so the cell block must be at least that large.
  if (t.cells) {
    memcpy(words.data(), t.cells, words.size() * 4);
  } else if (t.packed) {
    Tilemap_ExpandRLE(t.packed, t.packedSize, words.data(), int32_t(words.size()));
  } else {
    // With neither source the zero-filled words are dropped, so the caller reports the real 0 and
    // not an array of blank cells.
    words.clear();
  }
  return words;
}

// Each element gets its id and type, then the keys of its kind. The name key is left out for an
// unnamed element, so a script has to test for it.
void PutElement(InfoArray* elements, const LayerElement* e, bool tilemapData) {
  InfoStruct s;
  if (e->name) s.Text("name", e->name);
  s.Int("id", e->id);
  s.Int("type", int32_t(e->kind));
  switch (e->kind) {
    case ELEMENT_BACKGROUND:
      // A background element without data keeps only the common keys.
      if (const BackgroundData* b = e->background) {
        s.Bool("visible", b->visible);
        s.Ref("sprite_index", 0x1000001, b->sprite);
        s.Bool("htiled", b->htiled);
        s.Bool("vtiled", b->vtiled);
        s.Real("xscale", b->xscale);
        s.Real("yscale", b->yscale);
        s.Bool("stretch", b->stretch);
        s.Int("blendColour", int32_t(b->blend));
        s.Real("blendAlpha", b->alpha);
        s.Real("image_index", b->imageIndex);
        s.Real("image_speed", b->imageSpeed);
        s.Int("speed_type", b->speedType);
      }
      break;
    case ELEMENT_INSTANCE:
      s.Ref("inst_id", 0x4000001, e->instanceId);
      break;
    case ELEMENT_SPRITE: {
      const SpriteElementData& p = e->sprite;
      s.Ref("sprite_index", 0x1000001, p.sprite);
      s.Real("image_index", p.imageIndex);
      s.Real("image_speed", p.imageSpeed);
      s.Int("speed_type", p.speedType);
      s.Real("image_xscale", p.xscale);
      s.Real("image_yscale", p.yscale);
      s.Real("image_angle", p.angle);
      s.Int("image_blend", int32_t(p.blend));
      s.Real("image_alpha", p.alpha);
      s.Real("x", p.x);
      s.Real("y", p.y);
      break;
    }
    case ELEMENT_TILEMAP: {
      const TilemapElementData& t = e->tilemap;
      s.Real("x", t.x);
      s.Real("y", t.y);
      s.Int("width", t.width);
      s.Int("height", t.height);
      s.Int("data_mask", int32_t(t.mask));
      s.Ref("tileset_index", 0x100000D, t.tileset);
      // When tile data is not wanted the key is missing altogether, which differs from the 0 that
      // stands for a tilemap without cells.
      if (tilemapData) {
        InfoArray tiles;
        for (uint32_t w : TilemapWords(t)) {
          RValue v;
          // Widening from an unsigned word keeps the top bit from turning the number negative:
          // 0x80000000 is reported as 2147483648.
          tiles.Add(RValue_InitInt64(&v, int64_t(w)));
        }
        tiles.PutInto(&s, "tiles");
      }
      break;
    }
    case ELEMENT_PARTICLE: {
      const ParticleElementData& p = e->particle;
      s.Real("x", p.x);
      s.Real("y", p.y);
      s.Ref("ps", 0x4000004, p.systemInstance);
      s.Real("xscale", p.xscale);
      s.Real("yscale", p.yscale);
      s.Real("angle", p.angle);
      s.Int("blend", int32_t(p.blend));
      s.Real("alpha", p.alpha);
      break;
    }
    case ELEMENT_TILE: {
      const TileElementData& t = e->tile;
      s.Bool("visible", t.visible);
      s.Ref("sprite_index", 0x1000001, t.sprite);
      s.Real("x", t.x);
      s.Real("y", t.y);
      s.Int("width", t.width);
      s.Int("height", t.height);
      s.Real("image_xscale", t.xscale);
      s.Real("image_yscale", t.yscale);
      s.Real("image_angle", t.rotation);
      s.Int("image_blend", int32_t(t.blend));
      s.Int("image_alpha", Script_TruncateToInt32(t.alpha));
      s.Int("xo", t.left);
      s.Int("yo", t.top);
      break;
    }
    case ELEMENT_SEQUENCE: {
      const SequenceElementData& q = e->sequence;
      s.Ref("seq_id", 0x1000009, q.sequence);
      s.Real("image_speed", q.speedScale);
      s.Int("speedType", q.speedType);
      s.Real("image_xscale", q.xscale);
      s.Real("image_yscale", q.yscale);
      s.Real("image_angle", q.angle);
      s.Int("image_blend", int32_t(q.blend));
      s.Int("image_alpha", Script_TruncateToInt32(q.alpha));
      s.Int("x", Script_TruncateToInt32(q.x));
      s.Int("y", Script_TruncateToInt32(q.y));
      s.Int("head_position", Script_TruncateToInt32(q.headPosition));
      break;
    }
    case ELEMENT_TEXT: {
      const TextElementData& t = e->text;
      s.Real("x", t.x);
      s.Real("y", t.y);
      s.Ref("font_index", 0x1000006, t.font);
      s.Real("xscale", t.xscale);
      s.Real("yscale", t.yscale);
      s.Real("angle", t.angle);
      s.Int("blend", int32_t(t.blend));
      s.Real("alpha", t.alpha);
      s.Real("xorigin", t.xorigin);
      s.Real("yorigin", t.yorigin);
      s.Text("text", t.text);
      // Both alignments are packed in one number, horizontal in the low byte and vertical in the
      // next: 0x0102 gives h_align 2 and v_align 1.
      s.Int("h_align", int32_t(t.alignment & 0xFF));
      s.Int("v_align", int32_t((t.alignment >> 8) & 0xFF));
      s.Real("char_spacing", t.charSpacing);
      s.Real("line_spacing", t.lineSpacing);
      s.Real("frame_width", t.frameWidth);
      s.Real("frame_height", t.frameHeight);
      s.Bool("wrap", t.wrap);
      break;
    }
    default:
      // An element of another kind is still listed, with just its id, type and any name.
      break;
  }
  elements->AddStruct(&s);
}

// Nests three levels: the effect struct holds a list of parameter structs, and each of those holds
// a list of values. Each inner builder is moved into the outer one before it leaves scope.
void PutEffectInfo(InfoStruct* layer, const LayerEffectInfo* info) {
  InfoStruct s;
  s.Text("name", info->typeName);
  s.Bool("singleLayerOnly", info->affectsSingleLayer);
  InfoArray params;
  for (int32_t k = 0; k < info->paramCount; ++k) {
    const LayerEffectParam& p = info->params[k];
    InfoStruct param;
    param.Text("name", p.name);
    InfoArray values;
    for (int32_t i = 0; i < p.count; ++i) {
      RValue v;
      // The kind decides how the untyped values pointer is read, and with it the step between
      // entries: 4-byte floats, 4-byte integers, single bytes for booleans, and otherwise string
      // pointers. A wrong kind would read the block at the wrong stride.
      switch (p.kind) {
        case 1:
          RValue_InitReal(&v, static_cast<const float*>(p.values)[i]);
          break;
        case 2:
          RValue_InitInt32(&v, static_cast<const int32_t*>(p.values)[i]);
          break;
        case 3:
          RValue_InitBool(&v, static_cast<const uint8_t*>(p.values)[i] != 0 ? 1 : 0);
          break;
        default:
          RValue_InitString(&v, static_cast<char* const*>(p.values)[i]);
          break;
      }
      values.Add(&v);
    }
    values.PutInto(&param, "values");
    params.AddStruct(&param);
  }
  params.PutInto(&s, "effectParams");
  layer->PutStruct("effectInfo", &s);
}

// The tilemapData choice matters only together with elements, because it is passed on to
// PutElement and used nowhere else here.
void PutLayer(InfoArray* layers, const RoomLayer* l, bool elements, bool tilemapData) {
  InfoStruct s;
  s.Int("id", l->id);
  s.Text("name", l->name);
  s.Int("depth", l->depth);
  s.Real("xoffset", l->x);
  s.Real("yoffset", l->y);
  s.Real("hspeed", l->hspeed);
  s.Real("vspeed", l->vspeed);
  s.Bool("visible", l->visible);
  s.Int("beginScript", FunctionIdOfValue(&l->beginScript));
  s.Int("endScript", FunctionIdOfValue(&l->endScript));
  s.Int("effect", FunctionIdOfValue(&l->effect));
  s.Bool("effectEnabled", l->effectEnabled);
  s.Bool("effectToBeEnabled", l->effectRequested);
  s.Ref("shaderID", 0x1000008, l->shader);
  // The key exists only for a layer that has effect data.
  if (l->effectInfo) PutEffectInfo(&s, l->effectInfo);
  if (elements) {
    InfoArray list;
    for (const LayerElement* e = l->first; e; e = e->next) PutElement(&list, e, tilemapData);
    list.PutInto(&s, "elements");
  }
  layers->AddStruct(&s);
}

int32_t InfoRecordI32(const uint8_t* r, int at) { return int32_t(DataFile_GetU32(r + at)); }
float InfoRecordF32(const uint8_t* r, int at) {
  float f = 0.0f;
  // The record is a plain byte block, so the float is copied out and not read through a cast
  // pointer, which would break the alignment and aliasing rules.
  memcpy(&f, r + at, 4);
  return f;
}

// Reads a stored 48-byte record by fixed offsets. The keys follow their own order, not that of the
// offsets: the id at 12 is put last and the pre-creation code at 44 comes before the scales at 20
// and 24.
void PutInstance(InfoArray* instances, const uint8_t* r) {
  InfoStruct s;
  s.Int("x", InfoRecordI32(r, 0));
  s.Int("y", InfoRecordI32(r, 4));
  const CObjectType* object = Object_Get(InfoRecordI32(r, 8));
  // The object is reported by its name, not by its index, and an unknown object gives an empty
  // text.
  s.Text("object_index", object && object->m_name ? object->m_name : "");
  s.Int("creation_code", FunctionIdOfCode(Code_Get(InfoRecordI32(r, 16))));
  s.Int("pre_creation_code", FunctionIdOfCode(Code_Get(InfoRecordI32(r, 44))));
  s.Real("xscale", InfoRecordF32(r, 20));
  s.Real("yscale", InfoRecordF32(r, 24));
  s.Real("image_speed", InfoRecordF32(r, 28));
  s.Int("image_index", InfoRecordI32(r, 32));
  s.Int("colour", InfoRecordI32(r, 36));
  s.Real("angle", InfoRecordF32(r, 40));
  s.Ref("id", 0x4000001, InfoRecordI32(r, 12));
  instances->AddStruct(&s);
}

void F_RoomGetInfo(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  const CRoom* room = Room_Get(ZqrGRefRanged(args, 0, 0x1000003, Room_Count(), nullptr, true, true));
  bool flags[5] = {true, true, true, true, true};  // views, instances, layers, elements, tilemap data
  // Script argument k switches section k - 1, and omitted ones stay on. A call with (room, false,
  // true, false) drops the views and the layers and keeps the instances; the element and tile
  // choices then have no effect.
  for (int32_t k = 1; k < argc && k <= 5; ++k) flags[k - 1] = ZqrGB(args, k);
  // For an unknown room the result is left untouched.
  if (!room) return;
  InfoStruct s;
  s.Int("width", room->width);
  s.Int("height", room->height);
  s.Bool("persistent", room->persistent != 0);
  s.Int("colour", int32_t(room->backgroundColour));
  s.Int("creationCode", FunctionIdOfCode(room->creationCode));
  s.Bool("physicsWorld", room->hasPhysicsWorld);
  s.Int("physicsGravityX", room->gravityX);
  s.Int("physicsGravityY", room->gravityY);
  s.Real("physicsPixToMeters", room->pixelsToMetres);
  s.Bool("enableViews", room->viewsEnabled != 0);
  s.Bool("clearDisplayBuffer", room->clearDisplayBuffer);
  s.Bool("clearViewportBackground", room->clearViewportBackground);
  if (flags[0]) {
    InfoArray views;
    for (const RoomView& v : room->views) PutView(&views, v);
    views.PutInto(&s, "views");
  }
  // Layers are put before instances although their switches come in the opposite order, because
  // the order of these blocks is the order of the keys.
  if (flags[2]) {
    InfoArray layers;
    for (const RoomLayer* l = room->firstLayer; l; l = l->next) PutLayer(&layers, l, flags[3], flags[4]);
    layers.PutInto(&s, "layers");
  }
  if (flags[1]) {
    // The list is made from the room's stored records, so instances created at run time do not
    // appear in it.
    InfoArray instances;
    if (room->instanceRecords)
      for (const uint8_t* r : *room->instanceRecords) PutInstance(&instances, r);
    instances.PutInto(&s, "instances");
  }
  RValue_Free(result);
  s.MoveTo(result);
}

}  // namespace

void RoomInfo_Bind() { BuiltinFunction_Replace("room_get_info", &F_RoomGetInfo); }
