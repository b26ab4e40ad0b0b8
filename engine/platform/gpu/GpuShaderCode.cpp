// Reader and writer of our shader code blobs; the reader trusts no length.
#include "engine/platform/gpu/GpuShaderCode.h"

#include <cstring>

namespace {

// Turns a shader's stage, input signature, binding tables and program text into one byte vector
// and back. Build appends the fields in a fixed order; Parse walks the same order with a Reader,
// and the first field that does not fit ends the parse. Parse fills a local result and moves it
// out after the last check, so a refused blob leaves the caller's struct untouched. The parsed
// text is a view, so the blob must outlive it.
constexpr uint32_t kVersion = 2;
constexpr std::size_t kMaxBindings = 64;
constexpr std::size_t kMaxInputs = 32;

void PutWord(std::vector<uint8_t>* out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// The padding is measured from the whole vector, so the vector must hold whole words on entry.
// "COLOR" stores length 5 and gains 3 zero bytes; an 8-byte name gains none.
void PutName(std::vector<uint8_t>* out, const std::string& name) {
  PutWord(out, static_cast<uint32_t>(name.size()));
  out->insert(out->end(), name.begin(), name.end());
  while (out->size() % 4 != 0) out->push_back(0);
}

struct Reader {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool Word(uint32_t* out) {
    if (size - at < 4) return false;
    *out = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
           (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
    at += 4;
    return true;
  }
  bool Bytes(std::size_t count, const char** out) {
    // at never passes size, so the subtraction cannot wrap, while at + count could overflow a
    // 32-bit size_t.
    if (size - at < count) return false;
    *out = reinterpret_cast<const char*>(data + at);
    at += count;
    return true;
  }
  // A length-prefixed name padded to 4 bytes; never empty.
  bool Name(std::string* out) {
    uint32_t length;
    const char* name;
    const char* padding;
    // The outer % 4 turns a pad of 4 into 0: length 5 skips 3 bytes, length 8 skips none. The
    // values of the padding bytes are not checked.
    if (!Word(&length) || length == 0 || !Bytes(length, &name) || !Bytes((4 - length % 4) % 4, &padding)) return false;
    out->assign(name, length);
    return true;
  }
  bool Bindings(std::vector<GpuShaderBinding>* out) {
    uint32_t count;
    if (!Word(&count) || count > kMaxBindings) return false;
    for (uint32_t i = 0; i < count; ++i) {
      GpuShaderBinding binding;
      if (!Word(&binding.slot) || !Word(&binding.size) || !Name(&binding.name)) return false;
      out->push_back(std::move(binding));
    }
    return true;
  }
};

}  // namespace

std::vector<uint8_t> GpuShaderCode_Build(GpuShaderStage stage, const std::vector<GpuShaderInput>& inputs,
                                         std::string_view text, const std::vector<GpuShaderBinding>& buffers,
                                         const std::vector<GpuShaderBinding>& samplers) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), "QXSC", 4);
  PutWord(&out, kVersion);
  PutWord(&out, stage);
  PutWord(&out, static_cast<uint32_t>(inputs.size()));
  for (const GpuShaderInput& input : inputs) {
    PutWord(&out, input.index);
    PutName(&out, input.semantic);
  }
  // Both counts are written even for empty tables, because the reader expects them in a version 2
  // blob.
  for (const std::vector<GpuShaderBinding>* table : {&buffers, &samplers}) {
    PutWord(&out, static_cast<uint32_t>(table->size()));
    for (const GpuShaderBinding& binding : *table) {
      PutWord(&out, binding.slot);
      PutWord(&out, table == &samplers ? 0 : binding.size);
      PutName(&out, binding.name);
    }
  }
  PutWord(&out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

bool GpuShaderCode_Parse(const void* code, std::size_t size, GpuShaderCodeInfo* out) {
  if (code == nullptr || size < 4 || std::memcmp(code, "QXSC", 4) != 0) return false;
  Reader r{static_cast<const uint8_t*>(code), size, 4};
  uint32_t version, stage, count;
  // The stage is range-checked here so that the cast below yields a declared enumerator.
  if (!r.Word(&version) || version < 1 || version > kVersion || !r.Word(&stage) || stage > kGpuStagePixel || !r.Word(&count) ||
      count > kMaxInputs) {
    return false;
  }
  GpuShaderCodeInfo info;
  info.stage = static_cast<GpuShaderStage>(stage);
  for (uint32_t i = 0; i < count; ++i) {
    GpuShaderInput input;
    if (!r.Word(&input.index) || !r.Name(&input.semantic)) return false;
    info.inputs.push_back(std::move(input));
  }
  if (version >= 2 && (!r.Bindings(&info.buffers) || !r.Bindings(&info.samplers))) return false;
  uint32_t textLength;
  const char* text;
  // The text must end exactly where the blob does; trailing bytes are refused.
  if (!r.Word(&textLength) || !r.Bytes(textLength, &text) || r.at != size) return false;
  info.text = std::string_view(text, textLength);
  *out = std::move(info);
  return true;
}

// Folds only a to z, so the locale has no effect and other bytes must match exactly.
bool GpuShaderCode_SemanticEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}
