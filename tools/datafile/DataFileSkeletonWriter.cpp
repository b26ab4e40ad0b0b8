// Skeleton JSON and atlas text writer. Numbers are written in their shortest round-trip form, so a float read back
// is the float written; texts are escaped as JSON strings.
#include "tools/datafile/DataFileSkeletonWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// to_chars ignores the locale, so the decimal point is a dot on every machine. It writes no
// terminating zero, which is why the string ends at result.ptr. 0.5f gives 0.5 and 1.0f gives 1.
std::string SkelWriterNumber(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Only the quote, the backslash and bytes below 0x20 are escaped; bytes from 0x80 up pass
// unchanged, so UTF-8 text stays UTF-8. The casts to unsigned char matter there: where char is
// signed such a byte is negative and would count as a control character.
std::string SkelWriterQuote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Appends "key":value with a comma before all but the first entry of an object.
class SkelWriterObject {
 public:
  // The opening brace is written at construction, so the target string must outlive the object and
  // nothing else may append to it before Close.
  explicit SkelWriterObject(std::string* out) : m_out(out) { *m_out += '{'; }
  // The key is quoted here but the value must already be JSON text. Repeated keys are not merged:
  // each call adds another entry.
  void Raw(const std::string& key, const std::string& value) {
    if (!m_first) *m_out += ',';
    m_first = false;
    *m_out += SkelWriterQuote(key) + ':' + value;
  }
  void Number(const std::string& key, float value) { Raw(key, SkelWriterNumber(value)); }
  void Text(const std::string& key, const std::string& value) { Raw(key, SkelWriterQuote(value)); }
  // No destructor does this, so the caller must close an object before using its string as a value
  // elsewhere.
  void Close() { *m_out += '}'; }

 private:
  std::string* m_out;
  bool m_first = true;
};

// An empty list gives [], and the comma goes before every element but the first.
std::string SkelWriterNumbers(const std::vector<float>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + SkelWriterNumber(values[i]);
  return out + "]";
}

// The type decides which fields are written, and an empty type is handled as a region. Fields that
// don't belong to the type are mostly dropped even when the description sets them.
std::string SkelWriterAttachment(const DataFileSkelAttachmentDesc& a) {
  std::string out;
  SkelWriterObject o(&out);
  if (!a.type.empty()) o.Text("type", a.type);
  if (!a.path.empty()) o.Text("path", a.path);
  const bool region = a.type.empty() || a.type == "region";
  // A point shares position and rotation with a region but gets no scale or size.
  if (region || a.type == "point") {
    o.Number("x", a.x);
    o.Number("y", a.y);
    o.Number("rotation", a.rotation);
  }
  if (region) {
    o.Number("scaleX", a.scaleX);
    o.Number("scaleY", a.scaleY);
    o.Number("width", a.width);
    o.Number("height", a.height);
  }
  if (!a.color.empty()) o.Text("color", a.color);
  // The count is taken from the description, not derived from vertices, because in the weighted
  // form the length of the list doesn't give the number of vertices.
  if (a.type == "boundingbox" || a.type == "path" || a.type == "clipping")
    o.Raw("vertexCount", std::to_string(a.vertexCount));
  // Every type but region and point gets this field, an unknown type included; with no vertices it
  // is written as [].
  if (!region && a.type != "point") o.Raw("vertices", SkelWriterNumbers(a.vertices));
  if (a.type == "mesh") {
    o.Raw("uvs", SkelWriterNumbers(a.uvs));
    std::string triangles = "[";
    for (size_t i = 0; i < a.triangles.size(); ++i) triangles += (i ? "," : "") + std::to_string(a.triangles[i]);
    o.Raw("triangles", triangles + "]");
    // A hull of 0 is still written; only a negative one is left out.
    if (a.hull >= 0) o.Raw("hull", std::to_string(a.hull));
  }
  if (!a.end.empty()) o.Text("end", a.end);
  if (a.type == "path" && a.closed) o.Raw("closed", "true");
  o.Close();
  return out;
}

// The timeline's kind, not the key, selects the fields. An unknown kind gets just the time and,
// when set, the curve.
std::string SkelWriterKey(const std::string& kind, const DataFileSkelKeyDesc& k) {
  std::string out;
  SkelWriterObject o(&out);
  o.Number("time", k.time);
  // Reads a value or falls back when the list is too short. A scale key with values {2} writes x 2
  // and y 1, while a translate key with {2} writes x 2 and y 0.
  auto value = [&](size_t i, float fallback) { return i < k.values.size() ? k.values[i] : fallback; };
  if (kind == "rotate") {
    o.Number("angle", value(0, 0.0f));
  } else if (kind == "translate" || kind == "scale") {
    const float fallback = kind == "scale" ? 1.0f : 0.0f;
    o.Number("x", value(0, fallback));
    o.Number("y", value(1, fallback));
  } else if (kind == "color") {
    o.Text("color", k.text);
  } else if (kind == "attachment") {
    // A bare null and an empty quoted name are different results: hasText false gives the first,
    // an empty text with hasText true the second.
    o.Raw("name", k.hasText ? SkelWriterQuote(k.text) : "null");
  } else if (kind == "drawOrder") {
    if (!k.order.empty()) {
      std::string order = "[";
      for (size_t i = 0; i < k.order.size(); ++i) order += (i ? "," : "") + SkelWriterQuote(k.order[i]);
      o.Raw("order", order + "]");
    }
  } else if (kind == "events") {
    o.Text("name", k.text);
    if (k.hasInt) o.Raw("int", std::to_string(k.intValue));
    if (k.hasFloat) o.Number("float", k.floatValue);
    if (k.hasString) o.Text("string", k.stringValue);
  }
  // The same "curve" field holds either an array of numbers or a word, so at most one of the two
  // is written.
  if (!k.bezier.empty()) {
    o.Raw("curve", SkelWriterNumbers(k.bezier));
  } else if (!k.curve.empty()) {
    o.Text("curve", k.curve);
  }
  o.Close();
  return out;
}

// Keys keep the description's order; they are not sorted by time.
std::string SkelWriterKeys(const DataFileSkelTimelineDesc& t) {
  std::string out = "[";
  for (size_t i = 0; i < t.keys.size(); ++i) out += (i ? "," : "") + SkelWriterKey(t.kind, t.keys[i]);
  return out + "]";
}

// Timelines of bones or of slots, grouped by target in first-seen order.
std::string SkelWriterTargets(const std::vector<DataFileSkelTimelineDesc>& timelines, bool bones) {
  std::vector<std::string> targets;
  for (const auto& t : timelines) {
    const bool isBone = t.kind == "rotate" || t.kind == "translate" || t.kind == "scale";
    const bool isSlot = t.kind == "attachment" || t.kind == "color";
    // The linear search keeps each target once and in first-seen order, which a sorted set would
    // lose.
    if ((bones ? isBone : isSlot) && std::find(targets.begin(), targets.end(), t.target) == targets.end())
      targets.push_back(t.target);
  }
  // An empty string, not {}, tells the caller to leave out the whole section.
  if (targets.empty()) return "";
  std::string out;
  SkelWriterObject o(&out);
  for (const std::string& target : targets) {
    std::string inner;
    SkelWriterObject i(&inner);
    // The kind is tested as well as the target, so a bone and a slot of the same name don't get
    // each other's timelines.
    for (const auto& t : timelines)
      if (t.target == target && (t.kind == "rotate" || t.kind == "translate" || t.kind == "scale") == bones &&
          t.kind != "drawOrder" && t.kind != "events")
        i.Raw(t.kind, SkelWriterKeys(t));
    i.Close();
    o.Raw(target, inner);
  }
  o.Close();
  return out;
}

}  // namespace

// Builds each nested object in its own string and closes it before the outer one takes it through
// Raw. Bones, slots and skins are written even when empty; events and animations appear only when
// there are some.
std::string DataFileSkeleton_WriteJson(const DataFileSkeletonDesc& s) {
  std::string out;
  SkelWriterObject top(&out);
  std::string bones = "[";
  for (size_t i = 0; i < s.bones.size(); ++i) {
    const DataFileSkelBoneDesc& b = s.bones[i];
    std::string bone;
    SkelWriterObject o(&bone);
    o.Text("name", b.name);
    if (!b.parent.empty()) o.Text("parent", b.parent);
    o.Number("length", b.length);
    o.Number("x", b.x);
    o.Number("y", b.y);
    o.Number("rotation", b.rotation);
    o.Number("scaleX", b.scaleX);
    o.Number("scaleY", b.scaleY);
    o.Number("shearX", b.shearX);
    o.Number("shearY", b.shearY);
    o.Close();
    bones += (i ? "," : "") + bone;
  }
  top.Raw("bones", bones + "]");
  std::string slots = "[";
  for (size_t i = 0; i < s.slots.size(); ++i) {
    const DataFileSkelSlotDesc& sl = s.slots[i];
    std::string slot;
    SkelWriterObject o(&slot);
    o.Text("name", sl.name);
    o.Text("bone", sl.bone);
    if (!sl.attachment.empty()) o.Text("attachment", sl.attachment);
    if (!sl.color.empty()) o.Text("color", sl.color);
    if (!sl.dark.empty()) o.Text("dark", sl.dark);
    if (!sl.blend.empty()) o.Text("blend", sl.blend);
    o.Close();
    slots += (i ? "," : "") + slot;
  }
  top.Raw("slots", slots + "]");
  std::string skins = "[";
  for (size_t i = 0; i < s.skins.size(); ++i) {
    const DataFileSkelSkinDesc& sk = s.skins[i];
    std::string skin;
    SkelWriterObject o(&skin);
    o.Text("name", sk.name);
    // Attachments grouped by slot in first-seen order.
    std::vector<std::string> slotNames;
    // Collecting the slot names first puts all attachments of a slot into one object even when the
    // description interleaves them: slots a, b, a give the keys a, b.
    for (const auto& a : sk.attachments)
      if (std::find(slotNames.begin(), slotNames.end(), a.slot) == slotNames.end()) slotNames.push_back(a.slot);
    std::string attachments;
    SkelWriterObject bySlot(&attachments);
    for (const std::string& slotName : slotNames) {
      std::string inSlot;
      SkelWriterObject byName(&inSlot);
      for (const auto& a : sk.attachments)
        if (a.slot == slotName) byName.Raw(a.name, SkelWriterAttachment(a));
      byName.Close();
      bySlot.Raw(slotName, inSlot);
    }
    bySlot.Close();
    o.Raw("attachments", attachments);
    o.Close();
    skins += (i ? "," : "") + skin;
  }
  top.Raw("skins", skins + "]");
  if (!s.events.empty()) {
    std::string events;
    SkelWriterObject o(&events);
    for (const auto& e : s.events) {
      std::string event;
      SkelWriterObject fields(&event);
      // The int and float defaults are always written, 0 included; only the string is optional.
      fields.Raw("int", std::to_string(e.intValue));
      fields.Number("float", e.floatValue);
      if (!e.stringValue.empty()) fields.Text("string", e.stringValue);
      fields.Close();
      o.Raw(e.name, event);
    }
    o.Close();
    top.Raw("events", events);
  }
  if (!s.animations.empty()) {
    std::string animations;
    SkelWriterObject o(&animations);
    for (const auto& a : s.animations) {
      std::string animation;
      SkelWriterObject fields(&animation);
      // A duration of 0 is written; only a negative one is omitted.
      if (a.duration >= 0.0f) fields.Number("duration", a.duration);
      const std::string bonesPart = SkelWriterTargets(a.timelines, true);
      if (!bonesPart.empty()) fields.Raw("bones", bonesPart);
      const std::string slotsPart = SkelWriterTargets(a.timelines, false);
      if (!slotsPart.empty()) fields.Raw("slots", slotsPart);
      // These kinds have no target, so they sit directly in the animation, beside its bones and
      // slots.
      for (const auto& t : a.timelines)
        if (t.kind == "drawOrder" || t.kind == "events") fields.Raw(t.kind, SkelWriterKeys(t));
      fields.Close();
      o.Raw(a.name, animation);
    }
    o.Close();
    top.Raw("animations", animations);
  }
  // Raw entries come last and are not checked, so one may hold broken JSON or repeat a name
  // written above.
  for (const auto& [name, json] : s.raw) top.Raw(name, json);
  top.Close();
  return out;
}

// Fields are separated by single spaces and names are not quoted or escaped, so a space in a name
// would read as a further field. A page a of 64 by 32 gives the line "page a 64 32".
std::string DataFileAtlas_WriteText(const std::vector<DataFileAtlasPageDesc>& pages) {
  std::string out;
  for (const auto& page : pages) {
    out += "page " + page.name + " " + std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
    for (const auto& r : page.regions) {
      out += "region " + r.name + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
             std::to_string(r.width) + " " + std::to_string(r.height) + (r.rotate ? " rotate\n" : "\n");
      // This line carries no region name; it has to follow its region's line directly to belong to
      // it.
      if (r.hasOriginal)
        out += "original " + std::to_string(r.originalWidth) + " " + std::to_string(r.originalHeight) + " " +
               std::to_string(r.offsetX) + " " + std::to_string(r.offsetY) + "\n";
    }
  }
  return out;
}
