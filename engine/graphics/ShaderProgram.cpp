// Shader programs: reading stage blobs, creating and recreating the device
// objects, and packing uniform writes. Every read of a blob goes through
// ProgBlobReader, which refuses anything outside the blob.
#include "engine/graphics/ShaderProgram.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/graphics/Display.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuShaderCode.h"

namespace {

// Keeps shader programs in a static list, where the position is the program's index and only the
// test reset removes entries. ShaderProgram_Create parses both stage blobs, builds the code and
// zeroed CPU copies of the constant buffers, then makes the device objects and lookup tables.
// Uniform writes change the CPU copy and mark it dirty; the upload step later sends dirty copies
// to the device and binds the buffers. ShaderProgram_ReleaseAll drops device objects and tables
// but keeps the parsed data and CPU copies, from which ShaderProgram_RecreateAll rebuilds.
// ShaderBlob_Build writes the layout that ShaderStageInfo_Read parses.
std::vector<std::unique_ptr<ShaderProgram>>& ProgPrograms() {
  static std::vector<std::unique_ptr<ShaderProgram>> programs;
  return programs;
}

class ProgBlobReader {
 public:
  ProgBlobReader(const void* blob, std::size_t size) : m_p(static_cast<const uint8_t*>(blob)), m_size(size) {}
  bool Word(uint64_t at, uint32_t* out) const {
    // Comparing at with m_size first keeps the subtraction from wrapping. With 10 bytes, at 6
    // passes with 4 left, at 8 fails with 2 left, and at 12 fails before the subtraction.
    if (m_p == nullptr || at > m_size || m_size - at < 4) return false;
    *out = uint32_t(m_p[at]) | uint32_t(m_p[at + 1]) << 8 | uint32_t(m_p[at + 2]) << 16 | uint32_t(m_p[at + 3]) << 24;
    return true;
  }
  bool Int(uint64_t at, int32_t* out) const {
    uint32_t w = 0;
    if (!Word(at, &w)) return false;
    *out = int32_t(w);
    return true;
  }
  // A table of count records of the size at offset; an absent table (offset 0) must have no records.
  bool Table(uint32_t offset, uint32_t count, uint32_t recordBytes) const {
    // With no records the offset is not looked at, even one beyond the end.
    if (count == 0) return true;
    if (offset == 0) return false;
    // The product is taken in 64 bits, since two 32-bit factors can overflow 32. With 100 bytes
    // and an offset of 52, one 32-byte record fits in the 48 left and two do not.
    return offset <= m_size && uint64_t(count) * recordBytes <= m_size - offset;
  }
  // A name at offset: 0 is no name; otherwise a terminator must come before the end.
  bool Name(uint32_t offset, std::string* out) const {
    out->clear();
    if (offset == 0) return true;
    // An offset equal to the size is refused too, because even an empty name needs its terminator
    // byte.
    if (offset >= m_size) return false;
    // Names are identifiers: a bounded search keeps a blob whose records all
    // point at one long unterminated run from costing size squared.
    const void* end = std::memchr(m_p + offset, 0, std::min<std::size_t>(m_size - offset, kShaderBlobMaxName + 1));
    // A name longer than kShaderBlobMaxName also ends here, even if a terminator follows further
    // on.
    if (end == nullptr) return false;
    out->assign(reinterpret_cast<const char*>(m_p + offset), static_cast<const uint8_t*>(end) - (m_p + offset));
    return true;
  }
  bool Bytes(uint32_t offset, uint32_t length, std::string* out) const {
    // An offset equal to the size is accepted with a length of 0. Offset 0 has no special meaning
    // here, unlike in Name.
    if (offset > m_size || length > m_size - offset) return false;
    out->assign(reinterpret_cast<const char*>(m_p + offset), length);
    return true;
  }

 private:
  const uint8_t* m_p;
  std::size_t m_size;
};

// The usage is the name's place in kNames plus 1, so COLOR gives 2 and FOG gives 12, and
// reordering the list would change the numbers. An unknown name gives 4, the same as TEXCOORD.
int32_t ProgUsageOfSemantic(const std::string& name) {
  static const char* const kNames[] = {"POSITION", "COLOR",   "NORMAL",   "TEXCOORD",   "BLENDWEIGHT", "BLENDINDICES",
                                       "PSIZE",    "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT",   "FOG"};
  for (int32_t i = 0; i < 12; ++i) {
    if (GpuShaderCode_SemanticEquals(name, kNames[i])) return i + 1;
  }
  return 4;
}

void ProgReleaseDeviceObjects(ShaderProgram* p) {
  GpuDevice* device = GR_Device();
  if (device != nullptr) {
    if (p->vertex) device->Release(p->vertex);
    if (p->pixel) device->Release(p->pixel);
    for (ShaderConstantBuffer& b : p->buffers) {
      if (b.buffer) device->Release(b.buffer);
    }
  }
  // Handles are cleared even when there is no device, so no stale one is released or bound later.
  // ShaderProgram_RecreateAll also takes an empty vertex handle as its sign to rebuild. The CPU
  // copies are kept.
  p->vertex = {};
  p->pixel = {};
  for (ShaderConstantBuffer& b : p->buffers) b.buffer = {};
  InputLayout_ClearCache(&p->layouts);
}

// Vertex buffers come first, then pixel buffers. ProgBuildTables counts on this order when it
// turns a stage's own buffer number into an index in p->buffers.
void ProgAllocConstantBuffers(ShaderProgram* p) {
  p->buffers.clear();
  const ShaderStageInfo* stages[2] = {&p->vertexInfo, &p->pixelInfo};
  for (int32_t s = 0; s < 2; ++s) {
    for (const ShaderStageBuffer& b : stages[s]->buffers) {
      ShaderConstantBuffer c;
      c.reg = b.reg;
      c.size = b.size;
      c.stage = s;
      c.cpu.assign(size_t(b.size), 0);
      p->buffers.push_back(std::move(c));
    }
  }
}

void ProgCreateConstantBuffers(ShaderProgram* p) {
  GpuDevice* device = GR_Device();
  for (ShaderConstantBuffer& b : p->buffers) {
    // The device buffer is created without initial data, so the CPU copy has to be sent before
    // use. After a device reset this is what brings back the uniform values set earlier.
    b.dirty = true;
    // A buffer skipped here keeps an empty handle, and the upload passes over it.
    if (device == nullptr || b.size <= 0) continue;
    GpuBufferDesc desc;
    desc.byteWidth = uint32_t(b.size);
    desc.usage = kGpuUsageDefault;
    desc.bindFlags = kGpuBindConstantBuffer;
    GR_CheckHResult(device->CreateBuffer(desc, nullptr, &b.buffer), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
  }
}

// A uniform handle is a position in p->uniforms. Each rebuild walks the same stage data in the
// same order and leaves out the same entries, so a handle found before a device reset means the
// same uniform after it.
void ProgBuildTables(ShaderProgram* p) {
  p->samplers.clear();
  p->uniforms.clear();
  p->inputs.clear();
  const ShaderStageInfo* stages[2] = {&p->vertexInfo, &p->pixelInfo};
  for (int32_t s = 0; s < 2; ++s) {
    for (const ShaderStageSampler& x : stages[s]->samplers) p->samplers.push_back({x.name, x.reg, s});
  }
  const int32_t vertexBuffers = int32_t(p->vertexInfo.buffers.size());
  for (int32_t s = 0; s < 2; ++s) {
    for (const ShaderStageUniform& u : stages[s]->uniforms) {
      // Pixel buffer numbers start at 0 again, so they are moved past the vertex ones: with 2
      // vertex buffers, pixel buffer 1 becomes index 3.
      const int32_t index = u.buffer + (s == 1 ? vertexBuffers : 0);
      if (u.buffer < 0 || index >= int32_t(p->buffers.size())) continue;
      // A uniform must lie inside its buffer: writes go to buffer + offset.
      const int64_t room = int64_t(p->buffers[size_t(index)].size) - u.offset;
      // A skipped uniform takes no handle. In a 64-byte buffer, a 16-byte uniform at offset 48 has
      // a room of 16 and stays; at offset 52 the room is 12 and it is left out.
      if (u.offset < 0 || u.size < 0 || room < u.size) continue;
      ShaderUniform out;
      out.name = u.name;
      out.buffer = index;
      out.offset = u.offset;
      out.size = u.size;
      out.type = u.type;
      out.columns = u.columns;
      out.rows = u.rows;
      out.arrayLength = u.arrayLength;
      p->uniforms.push_back(std::move(out));
    }
  }
  for (const ShaderStageInput& in : p->vertexInfo.inputs) {
    p->inputs.push_back({ProgUsageOfSemantic(in.semantic), in.index});
  }
}

// 0, -1 (vertex refused) or -2 (pixel refused).
int32_t ProgCreateShaders(ShaderProgram* p) {
  GpuDevice* device = GR_Device();
  if (device == nullptr) return -1;
  if (device->CreateVertexShader(p->vertexCode.data(), p->vertexCode.size(), &p->vertex) != kGpuOk) return -1;
  // On failure here the vertex shader already exists, so a caller must release the device objects
  // after any nonzero result.
  if (device->CreatePixelShader(p->pixelCode.data(), p->pixelCode.size(), &p->pixel) != kGpuOk) return -2;
  ProgCreateConstantBuffers(p);
  ProgBuildTables(p);
  return 0;
}

void ProgWriteFloat(uint8_t* at, float v) { std::memcpy(at, &v, 4); }
float ProgReadFloat(const uint8_t* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}

// Writes the low byte first, matching ProgBlobReader::Word. The four bytes must already exist in
// the vector.
void ProgPutWord(std::vector<uint8_t>* out, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + uint32_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

bool ShaderStageInfo_Read(const void* blob, std::size_t size, ShaderStageInfo* out) {
  const ProgBlobReader r(blob, size);
  // h[1] to h[3] and h[5] are record counts, h[7] to h[9] and h[11] the offsets of their tables,
  // and h[6] and h[12] the size and offset of the code.
  uint32_t h[13];
  for (uint32_t i = 0; i < 13; ++i) {
    if (!r.Word(i * 4, &h[i])) return false;
  }
  const uint32_t buffers = h[1], uniforms = h[2], samplers = h[3], inputs = h[5], codeSize = h[6];
  // The tables are checked before the loops start, so a huge count in a small blob is refused
  // before any vector grows.
  if (!r.Table(h[7], buffers, kShaderBlobBufferBytes) || !r.Table(h[8], uniforms, kShaderBlobUniformBytes) ||
      !r.Table(h[9], samplers, kShaderBlobSamplerBytes) || !r.Table(h[11], inputs, kShaderBlobInputBytes)) {
    return false;
  }
  // Filled locally and moved out at the end, so a refused blob leaves *out untouched.
  ShaderStageInfo info;
  info.keptWord = h[0];
  if (!r.Bytes(h[12], codeSize, &info.bytecode)) return false;
  for (uint32_t i = 0; i < buffers; ++i) {
    const uint64_t at = h[7] + uint64_t(i) * kShaderBlobBufferBytes;
    uint32_t name = 0;
    ShaderStageBuffer b;
    if (!r.Word(at, &name) || !r.Name(name, &b.name) || !r.Int(at + 4, &b.reg) || !r.Int(at + 16, &b.size)) {
      return false;
    }
    // The size later becomes an allocation in ProgAllocConstantBuffers, so its sign and upper
    // limit are settled here.
    if (b.size < 0 || uint32_t(b.size) > kShaderBlobMaxBufferBytes || b.reg < 0) return false;
    info.buffers.push_back(std::move(b));
  }
  for (uint32_t i = 0; i < uniforms; ++i) {
    const uint64_t at = h[8] + uint64_t(i) * kShaderBlobUniformBytes;
    uint32_t name = 0;
    ShaderStageUniform u;
    // A record holds the name offset and then seven words, the last at +28. The buffer number is
    // checked later in ProgBuildTables, where the pixel stage's numbers are shifted.
    if (!r.Word(at, &name) || !r.Name(name, &u.name) || !r.Int(at + 4, &u.buffer) || !r.Int(at + 8, &u.offset) ||
        !r.Int(at + 12, &u.size) || !r.Int(at + 16, &u.type) || !r.Int(at + 20, &u.columns) ||
        !r.Int(at + 24, &u.rows) || !r.Int(at + 28, &u.arrayLength)) {
      return false;
    }
    if (u.offset < 0 || u.size < 0 || u.columns < 0 || u.rows < 0 || u.arrayLength < 0) return false;
    info.uniforms.push_back(std::move(u));
  }
  for (uint32_t i = 0; i < samplers; ++i) {
    const uint64_t at = h[9] + uint64_t(i) * kShaderBlobSamplerBytes;
    uint32_t name = 0;
    ShaderStageSampler s;
    if (!r.Word(at, &name) || !r.Name(name, &s.name) || !r.Int(at + 4, &s.reg) || s.reg < 0) return false;
    info.samplers.push_back(std::move(s));
  }
  for (uint32_t i = 0; i < inputs; ++i) {
    const uint64_t at = h[11] + uint64_t(i) * kShaderBlobInputBytes;
    uint32_t name = 0;
    ShaderStageInput in;
    if (!r.Word(at, &name) || !r.Name(name, &in.semantic) || !r.Word(at + 4, &in.index)) return false;
    info.inputs.push_back(std::move(in));
  }
  *out = std::move(info);
  return true;
}

int32_t ShaderProgram_Create(const void* vertexBlob, std::size_t vertexSize, const void* pixelBlob,
                             std::size_t pixelSize) {
  auto p = std::make_unique<ShaderProgram>();
  // The results -1 and -2 tell which stage failed, whether its blob could not be read or its
  // shader could not be created.
  if (!ShaderStageInfo_Read(vertexBlob, vertexSize, &p->vertexInfo)) return -1;
  if (!ShaderStageInfo_Read(pixelBlob, pixelSize, &p->pixelInfo)) return -2;
  std::vector<GpuShaderInput> named;
  for (const ShaderStageInput& in : p->vertexInfo.inputs) named.push_back({in.semantic, in.index});
  // The reflection tables travel with the code, so a compiling device binds
  // each buffer and sampler by name and refuses a program that disagrees.
  auto tables = [](const ShaderStageInfo& info, std::vector<GpuShaderBinding>* buffers,
                   std::vector<GpuShaderBinding>* samplers) {
    for (const ShaderStageBuffer& b : info.buffers) buffers->push_back({b.name, uint32_t(b.reg), uint32_t(b.size)});
    for (const ShaderStageSampler& s : info.samplers) samplers->push_back({s.name, uint32_t(s.reg), 0});
  };
  std::vector<GpuShaderBinding> vsBuffers, vsSamplers, psBuffers, psSamplers;
  tables(p->vertexInfo, &vsBuffers, &vsSamplers);
  tables(p->pixelInfo, &psBuffers, &psSamplers);
  // The built code stays in the program because recreating the shaders and making input layouts
  // need it again.
  p->vertexCode = GpuShaderCode_Build(kGpuStageVertex, named, p->vertexInfo.bytecode, vsBuffers, vsSamplers);
  p->pixelCode = GpuShaderCode_Build(kGpuStagePixel, {}, p->pixelInfo.bytecode, psBuffers, psSamplers);
  ProgAllocConstantBuffers(p.get());
  const int32_t result = ProgCreateShaders(p.get());
  if (result != 0) {
    // The program is about to be destroyed without entering the list, so device objects made
    // before the failure are released first.
    ProgReleaseDeviceObjects(p.get());
    return result;
  }
  ProgPrograms().push_back(std::move(p));
  return int32_t(ProgPrograms().size()) - 1;
}

ShaderProgram* ShaderProgram_Get(int32_t index) {
  if (index < 0 || index >= int32_t(ProgPrograms().size())) return nullptr;
  return ProgPrograms()[size_t(index)].get();
}

int32_t ShaderProgram_Count() { return int32_t(ProgPrograms().size()); }

bool ShaderProgram_SetUniformData(ShaderProgram* program, int32_t handle, const void* data, uint32_t bytes,
                                  int32_t kind) {
  if (program == nullptr || handle < 0 || handle >= int32_t(program->uniforms.size())) return false;
  const ShaderUniform& u = program->uniforms[size_t(handle)];
  // The buffer index and offset need no check, because ProgBuildTables admits only uniforms that
  // lie inside an existing buffer.
  ShaderConstantBuffer& buffer = program->buffers[size_t(u.buffer)];
  uint8_t* dest = buffer.cpu.data() + u.offset;
  const auto* src = static_cast<const uint8_t*>(data);
  // Source elements are tightly packed, but each must start on a 16-byte step. For 3 columns e is
  // 12, so 36 bytes give a k of 3, read from 0, 12 and 24 and written at 0, 16 and 32. The last
  // element needs no padding, so the uniform must hold 3 * 16 + 12 - 16 = 44 bytes.
  if (u.columns != 4 && u.arrayLength != 0 && u.rows == 1) {
    // One 16-byte register per element.
    const uint32_t e = uint32_t(u.columns) * 4;
    const uint32_t k = e == 0 ? 0 : bytes / e;
    if (k < 1) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Trying to set too little data for shader uniform %s...\n",
                             u.name.c_str());
    } else if (uint64_t(k) * 16 + e - 16 > uint64_t(u.size)) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Trying to set too much data for shader uniform %s...\n",
                             u.name.c_str());
    } else {
      for (uint32_t j = 0; j < k; ++j) std::memcpy(dest + 16 * j, src + e * j, e);
      // The odd values past the last whole element go to the next register
      // as far as the uniform reaches.
      const uint32_t rest = bytes - k * e;
      // With 40 bytes and an e of 12, k is 3 and 4 bytes are left. They go to offset 48 if the
      // uniform is longer than that, cut at its end.
      if (rest > 0 && uint64_t(16) * k < uint64_t(u.size)) {
        std::memcpy(dest + 16 * k, src + k * e, std::min<uint64_t>(rest, uint64_t(u.size) - 16 * k));
      }
    }
  } else if (kind == 1 && u.type == 5 && u.rows == u.columns && u.rows >= 2 && u.rows <= 4) {
    const uint32_t n = uint32_t(u.rows);
    const uint32_t inBytes = n * n * 4;
    const uint32_t outBytes = n == 4 ? 64 : n * 16;
    // Converts whole matrices only and stops when either the source or the uniform has no room for
    // another.
    for (uint32_t m = 0; (m + 1) * inBytes <= bytes && (m + 1) * outBytes <= uint32_t(u.size); ++m) {
      const uint8_t* in = src + m * inBytes;
      uint8_t* out = dest + m * outBytes;
      for (uint32_t row = 0; row < n; ++row) {
        for (uint32_t col = 0; col < 4; ++col) {
          const float v = col < n ? ProgReadFloat(in + 4 * (col * n + row)) : 0.0f;
          ProgWriteFloat(out + 4 * (row * 4 + col), v);
        }
      }
    }
  } else {
    // Copied as given and cut to the shorter of the two sizes, without a message.
    std::memcpy(dest, src, std::min<uint32_t>(bytes, uint32_t(u.size)));
  }
  buffer.dirty = true;
  return true;
}

void ShaderProgram_UploadConstantBuffers(ShaderProgram* program) {
  GpuDevice* device = GR_Device();
  if (program == nullptr || device == nullptr) return;
  for (ShaderConstantBuffer& b : program->buffers) {
    // A buffer without a device object keeps its dirty flag, so its values are sent once it has
    // one.
    if (!b.buffer) continue;
    if (b.dirty) {
      device->UpdateSubresource(b.buffer, 0, nullptr, b.cpu.data(), 0, 0);
      b.dirty = false;
    }
    // Binding is repeated on each call, even for unchanged buffers, since another program may have
    // bound its own to the same registers.
    if (b.stage == 1) {
      device->PSSetConstantBuffers(uint32_t(b.reg), 1, &b.buffer);
    } else {
      device->VSSetConstantBuffers(uint32_t(b.reg), 1, &b.buffer);
    }
  }
}

GpuInputLayout ShaderProgram_GetInputLayout(ShaderProgram* program, int32_t format) {
  if (program == nullptr) return {};
  // The vertex code goes along because a device layout is matched against the shader's input
  // signature. The cache belongs to the program and is emptied when its shaders are released.
  return InputLayout_GetOrCreate(format, &program->layouts, program->inputs.data(), int32_t(program->inputs.size()),
                                 program->vertexCode.data(), program->vertexCode.size());
}

void ShaderProgram_ReleaseAll() {
  for (auto& p : ProgPrograms()) {
    ProgReleaseDeviceObjects(p.get());
    // With the tables empty, ShaderProgram_SetUniformData returns false for any handle until the
    // program is recreated.
    p->samplers.clear();
    p->uniforms.clear();
    p->inputs.clear();
  }
}

void ShaderProgram_RecreateAll() {
  for (auto& p : ProgPrograms()) {
    // A program that still has its vertex shader is left alone; creating over it would lose the
    // old handles without releasing them.
    if (p->vertex) continue;
    const int32_t result = ProgCreateShaders(p.get());
    // A refused stage leaves the program without shaders (and without handles).
    if (result != 0) ProgReleaseDeviceObjects(p.get());
  }
}

void ShaderProgram_ResetForTests() {
  // The release comes before the clear, because the device handles are stored in the programs
  // being destroyed.
  ShaderProgram_ReleaseAll();
  ProgPrograms().clear();
}

std::vector<uint8_t> ShaderBlob_Build(const ShaderBlobDesc& desc) {
  // The header takes its room first, so no table or name can start at offset 0, which stands for
  // absent.
  std::vector<uint8_t> out(kShaderBlobHeaderBytes, 0);
  auto reserve = [&out](std::size_t bytes) {
    const auto at = uint32_t(out.size());
    out.resize(out.size() + bytes, 0);
    return at;
  };
  auto name = [&out](const std::string& text) {
    if (text.empty()) return uint32_t(0);
    const auto at = uint32_t(out.size());
    out.insert(out.end(), text.begin(), text.end());
    // The terminator is followed by zeros up to a multiple of 4: "abc" takes 4 bytes and "abcd"
    // takes 8.
    out.push_back(0);
    while (out.size() % 4 != 0) out.push_back(0);
    return at;
  };
  // Tables are reserved before any name is added, so each stays one unbroken run of records with
  // the names behind it.
  const uint32_t buffers = desc.buffers.empty() ? 0 : reserve(desc.buffers.size() * kShaderBlobBufferBytes);
  const uint32_t uniforms = desc.uniforms.empty() ? 0 : reserve(desc.uniforms.size() * kShaderBlobUniformBytes);
  const uint32_t samplers = desc.samplers.empty() ? 0 : reserve(desc.samplers.size() * kShaderBlobSamplerBytes);
  const uint32_t inputs = desc.inputs.empty() ? 0 : reserve(desc.inputs.size() * kShaderBlobInputBytes);
  for (size_t i = 0; i < desc.buffers.size(); ++i) {
    const auto at = uint32_t(buffers + i * kShaderBlobBufferBytes);
    const ShaderStageBuffer& b = desc.buffers[i];
    // Adding a name can reallocate the vector, so records are addressed by offset, not by pointer.
    // The name is in place before ProgPutWord starts writing.
    ProgPutWord(&out, at, name(b.name));
    ProgPutWord(&out, at + 4, uint32_t(b.reg));
    ProgPutWord(&out, at + 16, uint32_t(b.size));
  }
  for (size_t i = 0; i < desc.uniforms.size(); ++i) {
    const auto at = uint32_t(uniforms + i * kShaderBlobUniformBytes);
    const ShaderStageUniform& u = desc.uniforms[i];
    ProgPutWord(&out, at, name(u.name));
    // The order must match the reads from +4 to +28 in ShaderStageInfo_Read.
    const int32_t fields[7] = {u.buffer, u.offset, u.size, u.type, u.columns, u.rows, u.arrayLength};
    for (uint32_t f = 0; f < 7; ++f) ProgPutWord(&out, at + 4 + 4 * f, uint32_t(fields[f]));
  }
  for (size_t i = 0; i < desc.samplers.size(); ++i) {
    const auto at = uint32_t(samplers + i * kShaderBlobSamplerBytes);
    ProgPutWord(&out, at, name(desc.samplers[i].name));
    ProgPutWord(&out, at + 4, uint32_t(desc.samplers[i].reg));
  }
  for (size_t i = 0; i < desc.inputs.size(); ++i) {
    const auto at = uint32_t(inputs + i * kShaderBlobInputBytes);
    ProgPutWord(&out, at, name(desc.inputs[i].semantic));
    ProgPutWord(&out, at + 4, desc.inputs[i].index);
  }
  const auto code = uint32_t(out.size());
  out.insert(out.end(), desc.text.begin(), desc.text.end());
  const uint32_t header[13] = {0,
                               uint32_t(desc.buffers.size()),
                               uint32_t(desc.uniforms.size()),
                               uint32_t(desc.samplers.size()),
                               0,
                               uint32_t(desc.inputs.size()),
                               uint32_t(desc.text.size()),
                               buffers,
                               uniforms,
                               samplers,
                               0,
                               inputs,
                               code};
  // Written last because the code offset is known only after the tables and names are in place.
  for (uint32_t i = 0; i < 13; ++i) ProgPutWord(&out, i * 4, header[i]);
  return out;
}
