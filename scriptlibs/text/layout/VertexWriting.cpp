// Generator step 9: every page's glyphs, in-line sprites and surfaces
// become quads of six vertices in the page's buffer for their texture, with
// the colour, effect flags and cycle the controls before them set; glyphs
// follow the element's curve when it has one; the text's events are filed
// by character and line and its regions get one box per line per page.
// Invariant: the page is asked for a buffer only when a quad's texture is
// not the previous quad's on the same page, every buffer a page opened is
// ended before the step returns, and a control is applied exactly once,
// just before the first glyph that counts it.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/layout/LayoutGrid.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_vbuffs {

using namespace quill_layout;

QXL_VAR(_generator_state);
QXL_VAR(__pages);
QXL_VAR(__pages_array);
QXL_VAR(__glyph_start);
QXL_VAR(__char_events);
QXL_VAR(__line_events);
QXL_VAR(__region_array);
QXL_VAR(__get_vertex_buffer);
QXL_VAR(__finalize_vertex_buffers);
QXL_VAR(__uses_standard_font);
QXL_VAR(__uses_msdf_font);
QXL_VAR(__freeze);
QXL_VAR(__x1);
QXL_VAR(__y1);
QXL_VAR(__x2);
QXL_VAR(__y2);
QXL_VAR(__name);
QXL_VAR(__bbox_array);
QXL_VAR(__start_glyph);
QXL_VAR(__end_glyph);
QXL_VAR(__quill_gen_9_write_vbuffs);
QXL_BUILTIN(ds_grid_get_min);
QXL_BUILTIN(vertex_position_3d);
QXL_BUILTIN(vertex_normal);
QXL_BUILTIN(vertex_argb);
QXL_BUILTIN(vertex_texcoord);
QXL_BUILTIN(vertex_float2);
QXL_BUILTIN(sprite_get_width);
QXL_BUILTIN(sprite_get_height);
QXL_BUILTIN(sprite_get_number);
QXL_BUILTIN(sprite_get_name);
QXL_BUILTIN(sprite_get_texture);
QXL_BUILTIN(sprite_get_uvs);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(variable_struct_set);
QXL_BUILTIN(is_array);
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_push);

constexpr int32_t kBezierSegments = 19;
constexpr double kBezierStep = 1.0 / 19;
constexpr int32_t kMaxSpriteFrames = 64;
constexpr double kMaxImageSpeed = 4;
constexpr int32_t kAnimatedSpriteBit = 1;

// One quad as the writer lays it down: its box (or, on a curve, its centre
// collapsed to the curve parameter), texture rectangle and half sizes.
struct Quad {
  double l, t, r, b;
  double u0, v0, u1, v1;
  double halfWidth, halfHeight;
};

class VertexWriter {
 public:
  VertexWriter(const CScriptFrame& frame, const CValue& state)
      : f(frame),
        glyphs_(frame, Var(state, var___glyph_grid).Get()),
        controls_(frame, Var(state, var___control_grid).Get()),
        positions_(frame, Var(state, var___vbuff_pos_grid).Get()),
        glyphGrid_(Var(state, var___glyph_grid).Get()),
        controlGrid_(Var(state, var___control_grid).Get()),
        posGrid_(Var(state, var___vbuff_pos_grid).Get()),
        element_(Var(state, var___element).Get()),
        model_(frame.SelfValue()) {
    glyphCount_ = Var(state, var___glyph_count).Get().Int64Value();
    const CValue lengths = Var(state, var___bezier_lengths_array).Get();
    curve_ = f.Call(fn_is_array, {lengths}).Bool();
    if (curve_) {
      lengths_ = lengths;
      segmentEnd_ = lengths_[1].Real();
    }
  }

  void Write() {
    if (glyphCount_ > 0) {
      const int64_t last = glyphCount_ - 1;
      positions_.CopyFrom(glyphs_, 0, GLYPH_X, last, GLYPH_Y, 0, VBUFF_POS_LEFT);
      positions_.CopyFrom(glyphs_, 0, GLYPH_X, last, GLYPH_Y, 0, VBUFF_POS_RIGHT);
      positions_.AddFrom(glyphs_, 0, GLYPH_WIDTH, last, GLYPH_WIDTH, 0, VBUFF_POS_RIGHT);
      positions_.AddFrom(glyphs_, 0, GLYPH_HEIGHT, last, GLYPH_HEIGHT, 0, VBUFF_POS_BOTTOM);
    }
    const int64_t pages = f.Self(var___pages).Get().Int64Value();
    const CValue array = f.Self(var___pages_array).Get();
    for (int64_t p = 0; p < pages; ++p) Page(array[int32_t(p)]);
    if (!f.Self(var___uses_standard_font).Bool() && !f.Self(var___uses_msdf_font).Bool())
      f.Self(var___uses_standard_font) = true;
    TextFonts_CallMember(f, model_, var___finalize_vertex_buffers, {Var(element_, var___freeze).Get()});
  }

 private:
  void Page(const CValue& page) {
    page_ = page;
    buffer_ = CValue();
    lastTexture_ = CValue();
    const int64_t start = Var(page, var___glyph_start).Get().Int64Value();
    const int64_t count = Var(page, var___glyph_count).Get().Int64Value();
    pageStart_ = start;
    for (int64_t i = start; i < start + count; ++i) Glyph(i);
    if (regionName_.IsUndefined()) return;
    // The region goes on over the page break: this page keeps its part.
    const int64_t end = start + count - 1;
    if (regionStart_ <= end) {
      if (boxStart_ <= end) PushBox(boxStart_, end);
      PushRegion(end);
    }
    regionStart_ = boxStart_ = start + count;
    boxes_ = f.Call(fn_array_create, {0});
  }

  void Glyph(int64_t i) {
    packed_ = glyphs_.Get(i, GLYPH_ANIMATION_INDEX);
    const int64_t controls = glyphs_.Int(i, GLYPH_CONTROL_COUNT);
    for (; controlIndex_ < controls; ++controlIndex_) Control(i);
    const double code = glyphs_.Get(i, GLYPH_UNICODE);
    if (code == -1) {
      Sprite(i);
    } else if (code == -2 || (code > 32 && code != 160 && code != 8203)) {
      Quad q{positions_.Get(i, VBUFF_POS_LEFT),  positions_.Get(i, VBUFF_POS_TOP),
             positions_.Get(i, VBUFF_POS_RIGHT), positions_.Get(i, VBUFF_POS_BOTTOM),
             glyphs_.Get(i, GLYPH_U0),           glyphs_.Get(i, GLYPH_V0),
             glyphs_.Get(i, GLYPH_U1),           glyphs_.Get(i, GLYPH_V1),
             0.5 * glyphs_.Get(i, GLYPH_WIDTH),  0.5 * glyphs_.Get(i, GLYPH_HEIGHT)};
      scale_ = glyphs_.Get(i, GLYPH_SCALE);
      WriteQuad(i, Cell(i, GLYPH_TEXTURE), q);
    } else if (code == 0 || code == 10) {
      LineEnd(i, code == 0);
    }
  }

  CValue Cell(int64_t i, int32_t field) const { return f.Call(fn_ds_grid_get, {glyphGrid_, double(i), field}); }

  void Control(int64_t i) {
    const int64_t kind = controls_.Int(controlIndex_, CONTROL_TYPE);
    const CValue data = f.Call(fn_ds_grid_get, {controlGrid_, double(controlIndex_), CONTROL_DATA});
    switch (kind) {
      case CONTROL_COLOUR:
        stateColour_ = data;
        SetWriteColour(data);
        break;
      case CONTROL_EFFECT:
        effects_ = data.Real();
        break;
      case CONTROL_CYCLE:
        SetWriteColour(data.IsUndefined() ? stateColour_ : data);
        break;
      case CONTROL_EVENT:
        Event(data);
        break;
      case CONTROL_REGION:
        if (!regionName_.IsUndefined()) {
          const int64_t end = i - 1;
          if (regionStart_ <= end) {
            PushBox(boxStart_, end);
            PushRegion(end);
          }
        }
        regionName_ = data;
        regionStart_ = boxStart_ = i;
        boxes_ = f.Call(fn_array_create, {0});
        break;
      default:
        break;
    }
  }

  // The colour as vertices take it: the low 32 bits of its 64-bit integer
  // (a number past 32 bits wraps there rather than saturating).
  void SetWriteColour(const CValue& colour) {
    writeColour_ = CValue::Int64(int64_t(uint32_t(uint64_t(colour.Int64Value()))));
  }

  void Event(const CValue& event) {
    const int64_t packed = CValue(packed_).Int64Value();
    const int64_t position = packed / 1000;
    const double line = std::fmod(packed_, 1000.0) + (position > 0 ? 1 : 0);
    Var(event, var_position) = double(position);
    Var(event, var_character_index) = double(position);
    Var(event, var_line_index) = line;
    File(Var(page_, var___char_events).Get(), CValue(double(position)), event);
    File(Var(page_, var___line_events).Get(), CValue(line), event);
  }
  void File(const CValue& map, const CValue& name, const CValue& event) const {
    CValue list = f.Call(fn_variable_struct_get, {map, name});
    if (!f.Call(fn_is_array, {list}).Bool()) {
      list = f.Call(fn_array_create, {0});
      f.Call(fn_variable_struct_set, {map, name, list});
    }
    f.Call(fn_array_push, {list, event});
  }

  // A line of an open region ends at `end`; the next line's box starts
  // after it. A page's closing row (code 0, the last row of its page) is in
  // no line's box, so the page's end adds no box of that row alone.
  void LineEnd(int64_t i, bool closing) {
    if (regionName_.IsUndefined()) return;
    const int64_t end = closing ? i - 1 : i;
    if (regionStart_ <= end) PushBox(boxStart_, end);
    boxStart_ = closing ? i + 1 : end + 1;
  }
  void PushBox(int64_t from, int64_t to) const {
    CValue box = CValue::NewStruct();
    const auto min = [&](int32_t field) {
      return f.Call(fn_ds_grid_get_min, {posGrid_, double(from), field, double(to), field});
    };
    const auto max = [&](int32_t field) {
      return f.Call(fn_ds_grid_get_max, {posGrid_, double(from), field, double(to), field});
    };
    Var(box, var___x1) = min(VBUFF_POS_LEFT);
    Var(box, var___y1) = min(VBUFF_POS_TOP);
    Var(box, var___x2) = max(VBUFF_POS_RIGHT);
    Var(box, var___y2) = max(VBUFF_POS_BOTTOM);
    f.Call(fn_array_push, {boxes_, box});
  }
  void PushRegion(int64_t end) const {
    CValue region = CValue::NewStruct();
    Var(region, var___name) = regionName_;
    Var(region, var___bbox_array) = boxes_;
    Var(region, var___start_glyph) = double(regionStart_ - pageStart_);
    Var(region, var___end_glyph) = double(end - pageStart_);
    f.Call(fn_array_push, {Var(page_, var___region_array).Get(), region});
  }

  void Sprite(int64_t i) {
    const double x = glyphs_.Get(i, GLYPH_X), y = glyphs_.Get(i, GLYPH_Y);
    const double width = glyphs_.Get(i, GLYPH_WIDTH), height = glyphs_.Get(i, GLYPH_HEIGHT);
    const CValue sprite = Cell(i, GLYPH_SPRITE_INDEX);
    const double image = glyphs_.Get(i, GLYPH_IMAGE_INDEX);
    double speed = glyphs_.Get(i, GLYPH_IMAGE_SPEED);
    // No number is no speed: the sprite word must stay a whole number.
    if (std::isnan(speed)) speed = 0;
    const double xFactor = f.Call(fn_sprite_get_width, {sprite}).Real() / width;
    const double yFactor = f.Call(fn_sprite_get_height, {sprite}).Real() / height;
    const double keptEffects = effects_;
    if (speed > 0) effects_ = double(CValue(effects_).Int64Value() | kAnimatedSpriteBit);
    int64_t frames = f.Call(fn_sprite_get_number, {sprite}).Int64Value();
    if (frames > kMaxSpriteFrames) {
      f.Call(qxl_Script___quill_trace,
             {"In-line sprites cannot have more than 64 frames (", f.Call(fn_sprite_get_name, {sprite}), ")"});
      frames = kMaxSpriteFrames;
    }
    if (speed > kMaxImageSpeed) {
      f.Call(qxl_Script___quill_trace,
             {CValue("Image speed cannot be more than 4.0 (") + f.Call(fn_string, {speed}) + CValue(")")});
      speed = kMaxImageSpeed;
    } else if (speed < 0) {
      f.Call(qxl_Script___quill_trace,
             {CValue("Image speed cannot be less than 0.0 (") + f.Call(fn_string, {speed}) + CValue(")")});
      speed = 0;
    }
    // The image field holds the quad's frame within the sprite's frames, so
    // a start image past the last frame never reaches the frame count's bits.
    const int64_t start = frames > 0 ? CValue(std::floor(image)).Int64Value() : 0;
    const auto imageField = [&](int64_t k) -> double {
      if (frames < 1) return 0;
      const int64_t m = (start + k) % frames;
      return double(m < 0 ? m + frames : m);
    };
    const double base = 4096 * std::floor(1024 * speed) + 64 * double(frames);
    const int64_t quads = speed > 0 ? frames : 1;
    for (int64_t k = 0; k < quads; ++k) {
      const CValue frame = CValue(image + double(k));
      const CValue texture = f.Call(fn_sprite_get_texture, {sprite, frame});
      const CValue uvs = f.Call(fn_sprite_get_uvs, {sprite, frame});
      Quad q{};
      q.u0 = uvs[0].Real();
      q.v0 = uvs[1].Real();
      q.u1 = uvs[2].Real();
      q.v1 = uvs[3].Real();
      q.l = std::floor(x + uvs[4].Real() / xFactor);
      q.t = std::floor(y + uvs[5].Real() / yFactor);
      q.r = q.l + uvs[6].Real() * width;
      q.b = q.t + uvs[7].Real() * height;
      q.halfWidth = 0.5 * (q.r - q.l);
      q.halfHeight = 0.5 * (q.b - q.t);
      spriteWord_ = base + imageField(k);
      WriteQuad(i, texture, q);
    }
    effects_ = keptEffects;
    spriteWord_ = 0;
  }

  void WriteQuad(int64_t i, const CValue& texture, Quad q) {
    if (!(texture == lastTexture_)) {
      lastTexture_ = texture;
      buffer_ = TextFonts_CallMember(f, page_, var___get_vertex_buffer,
                                     {texture, Cell(i, GLYPH_MSDF_RANGE), Cell(i, GLYPH_MSDF_THICKNESS_OFFSET),
                                      Cell(i, GLYPH_TEXTURE_FILTER), model_});
    }
    if (curve_) {
      const double cx = q.l + q.halfWidth, cy = q.t + q.halfHeight;
      if (cy > lastCentreY_) {
        segment_ = 0;
        segmentStart_ = 0;
        segmentEnd_ = lengths_[1].Real();
      }
      lastCentreY_ = cy;
      double parameter;
      while (true) {
        if (cx <= segmentEnd_) {
          // A segment of no length places its glyphs at its start.
          const double span = segmentEnd_ - segmentStart_;
          parameter = kBezierStep * (segment_ + (span != 0 ? (cx - segmentStart_) / span : 0));
          break;
        }
        if (++segment_ >= kBezierSegments) {
          parameter = 1;
          break;
        }
        segmentStart_ = segmentEnd_;
        segmentEnd_ = lengths_[segment_ + 1].Real();
      }
      q.l = q.r = parameter;
      q.t = q.b = cy;
    }
    const CValue colour = writeColour_;
    const double w = q.halfWidth, h = q.halfHeight;
    const struct {
      double x, y, u, v, nx, ey;
    } corners[6] = {{q.l, q.t, q.u0, q.v0, w, h},   {q.r, q.b, q.u1, q.v1, -w, -h}, {q.l, q.b, q.u0, q.v1, w, -h},
                    {q.r, q.b, q.u1, q.v1, -w, -h}, {q.l, q.t, q.u0, q.v0, w, h},   {q.r, q.t, q.u1, q.v0, -w, h}};
    for (const auto& c : corners) {
      f.Call(fn_vertex_position_3d, {buffer_, c.x, c.y, packed_});
      f.Call(fn_vertex_normal, {buffer_, c.nx, spriteWord_, effects_});
      f.Call(fn_vertex_argb, {buffer_, colour});
      f.Call(fn_vertex_texcoord, {buffer_, c.u, c.v});
      f.Call(fn_vertex_float2, {buffer_, scale_, c.ey});
    }
  }

  const CScriptFrame& f;
  QuillGrid glyphs_, controls_, positions_;
  CValue glyphGrid_, controlGrid_, posGrid_, element_, model_;
  int64_t glyphCount_ = 0;
  // The write state, carried from page to page.
  CValue stateColour_ = CValue::Int64(4294967295LL);
  CValue writeColour_ = CValue::Int64(4294967295LL);
  double effects_ = 0, spriteWord_ = 0, scale_ = 1;
  int64_t controlIndex_ = 0;
  CValue regionName_;
  int64_t regionStart_ = 0, boxStart_ = 0;
  CValue boxes_;
  // Per page.
  CValue page_, buffer_, lastTexture_;
  int64_t pageStart_ = 0;
  double packed_ = 0;
  // The curve search.
  bool curve_ = false;
  CValue lengths_;
  int32_t segment_ = 0;
  double segmentStart_ = 0, segmentEnd_ = 0;
  double lastCentreY_ = -std::numeric_limits<double>::infinity();
};

}  // namespace quill_vbuffs

QXL_SCRIPT(__quill_gen_9_write_vbuffs) {
  namespace qvb = quill_vbuffs;
  const CValue state = TextStatic(qxl_id___quill_gen_9_write_vbuffs, qvb::var__generator_state, [&] {
                         return f.Call(&qxl_Script___quill_get_generator_state);
                       }).Get();
  qvb::VertexWriter writer(f, state);
  writer.Write();
}

QXL_GLOBAL_SCRIPT(__quill_gen_9_write_vbuffs) {
  Global(quill_vbuffs::var___quill_gen_9_write_vbuffs) =
      CValue::Method(&qxl_Script___quill_gen_9_write_vbuffs, nullptr);
}
