// Secure map files and buffers: the round trip, the machine binding of the
// prefix, damage before and after it, the buffer form's bytes and position,
// and short or missing data.
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/MachineKey.h"
#include "engine/data/SecureMap.h"
#include "engine/platform/MachineId.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/data/ds_fixture.h"
#include "tests/data/file_temp_root.h"

namespace secure_map_test {

namespace {

using dstest::Call;
using dstest::V;

// The prefix depends on the machine id and the game name, so both are pinned before each test and
// put back afterwards. A test may change either one midway without upsetting the next. Maps and
// lists made through script calls are dropped by DS_FreeAll, while buffers need their own list of
// indices.
class SecureMapTest : public FileTempRoot {
 protected:
  static void SetUpTestSuite() {
    // The builtin table is shared by the whole process, so another suite may already have
    // registered these names.
    if (BuiltinFunction_IndexOf("ds_list_create") < 0) DS_RegisterBuiltins();
  }
  void SetUp() override {
    FileTempRoot::SetUp();
    // Starts without maps or lists that an earlier test in the same process may have left behind.
    DS_FreeAll();
    Platform_SetMachineIdForTests("machine-a");
    savedName = GameData_Header.gameName;
    GameData_Header.gameName = "roadtrip";
  }
  void TearDown() override {
    for (int32_t index : buffers) Buffer_Destroy(index);
    DS_FreeAll();
    Platform_SetMachineIdForTests(nullptr);
    GameData_Header.gameName = savedName;
    FileTempRoot::TearDown();
  }

  // A map {"name": "road", "days": 30, "list": [1, "two"], "inner": {"x": 1}}.
  static V SampleMap() {
    const V map = Call("ds_map_create");
    Call("ds_map_add", {map, V("name"), V("road")});
    Call("ds_map_add", {map, V("days"), V(30)});
    const V list = Call("ds_list_create");
    Call("ds_list_add", {list, V(1), V("two")});
    // Adding through ds_map_add_list, and below through ds_map_add_map, marks the value as a child
    // container. With plain ds_map_add it would be saved as a bare number, and the is_list and
    // is_map checks after loading would fail.
    Call("ds_map_add_list", {map, V("list"), list});
    const V inner = Call("ds_map_create");
    Call("ds_map_add", {inner, V("x"), V(1)});
    Call("ds_map_add_map", {map, V("inner"), inner});
    return map;
  }

  int32_t NewBuffer() {
    // Starts at one byte and relies on BUFFER_GROW for the rest. The index is recorded so that
    // TearDown destroys the buffer even when an assertion ends the test early.
    buffers.push_back(Buffer_Create(1, BUFFER_GROW, 1));
    return buffers.back();
  }

  std::string savedName;
  std::vector<int32_t> buffers;
};

TEST_F(SecureMapTest, RoundTripMakesANewMapWithMarkedChildren) {
  const V map = SampleMap();
  EXPECT_EQ(Call("ds_map_secure_save", {map, V("saves/s.dat")}).Real(), 0);
  const std::string bytes = ReadBytes(save + "/saves/s.dat");
  // Strictly greater: a file holding just the prefix, with no map data behind it, must not pass.
  ASSERT_GT(bytes.size(), kSecureMapPrefixLength);
  EXPECT_EQ(bytes.substr(0, kSecureMapPrefixLength), MachineKey_SecureMapPrefix());

  const V loaded = Call("ds_map_secure_load", {V("saves/s.dat")});
  ASSERT_EQ(loaded.kind(), VALUE_REF);
  EXPECT_EQ(RValue_RefType(loaded.raw()), REFTYPE_DS_MAP);
  // The source map is still alive here, so a different index shows that loading built a new map
  // instead of handing back the old one.
  EXPECT_NE(loaded.Index(), map.Index());
  EXPECT_EQ(Call("ds_map_find_value", {loaded, V("name")}).Text(), "road");
  EXPECT_EQ(Call("ds_map_find_value", {loaded, V("days")}).Real(), 30);
  EXPECT_EQ(Call("ds_map_is_list", {loaded, V("list")}).Real(), 1);
  EXPECT_EQ(Call("ds_map_is_map", {loaded, V("inner")}).Real(), 1);
  const V list = Call("ds_map_find_value", {loaded, V("list")});
  EXPECT_EQ(Call("ds_list_find_value", {list, V(1)}).Text(), "two");
}

TEST_F(SecureMapTest, ThePrefixBelongsToOneMachineAndGame) {
  const std::string a = MachineKey_SecureMapPrefix();
  ASSERT_EQ(a.size(), kSecureMapPrefixLength);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(MachineKey_SecureMapPrefix(), a) << "deterministic";
  Platform_SetMachineIdForTests("machine-b");
  EXPECT_NE(MachineKey_SecureMapPrefix(), a);
  // Back to the first machine before the name changes, so that the next difference can come from
  // the game name alone.
  Platform_SetMachineIdForTests("machine-a");
  GameData_Header.gameName = "another game";
  EXPECT_NE(MachineKey_SecureMapPrefix(), a);
  // RFC 2202 test case 2 checks the keyed digest itself.
  const std::string key = "Jefe";
  const std::string message = "what do ya want for nothing?";
  EXPECT_EQ(Hmac_Sha1Hex(key.data(), key.size(), message.data(), message.size()),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

TEST_F(SecureMapTest, DataFromAnotherMachineOrWithAChangedPrefixIsRefused) {
  Call("ds_map_secure_save", {SampleMap(), V("s.dat")});
  const std::string good = ReadBytes(save + "/s.dat");
  Platform_SetMachineIdForTests("machine-b");
  // A refused prefix gives the plain real -1. The kind is checked as well because damage behind
  // the prefix also gives -1, but inside a reference.
  EXPECT_EQ(Call("ds_map_secure_load", {V("s.dat")}).kind(), VALUE_REAL);
  EXPECT_EQ(Call("ds_map_secure_load", {V("s.dat")}).Real(), -1);
  Platform_SetMachineIdForTests("machine-a");
  // The first and last characters of the 80-character prefix and the two on either side of its
  // middle, so a comparison that stops early or skips one half is caught.
  for (std::size_t at : {std::size_t(0), std::size_t(39), std::size_t(40), std::size_t(79)}) {
    std::string bad = good;
    // An 'a' becomes 'b' and anything else becomes 'a', so the character is sure to change and is
    // still a lowercase hex digit. The refusal then comes from the mismatch, not from an illegal
    // character.
    bad[at] = bad[at] == 'a' ? 'b' : 'a';
    WriteBytes(save + "/s.dat", bad);
    const V result = Call("ds_map_secure_load", {V("s.dat")});
    EXPECT_EQ(result.kind(), VALUE_REAL) << at;
    EXPECT_EQ(result.Real(), -1) << at;
  }
  WriteBytes(save + "/s.dat", good.substr(0, 79));
  EXPECT_EQ(Call("ds_map_secure_load", {V("s.dat")}).Real(), -1) << "shorter than the prefix";
  EXPECT_EQ(Call("ds_map_secure_load", {V("missing.dat")}).Real(), -1);
}

TEST_F(SecureMapTest, DamageAfterThePrefixGivesAReferenceToNoMap) {
  Call("ds_map_secure_save", {SampleMap(), V("s.dat")});
  const std::string good = ReadBytes(save + "/s.dat");
  for (const char* damage : {"!!!!", "e3", ""}) {
    // The prefix stays whole and passes its check, so the load fails only on what follows it.
    std::string bad = good.substr(0, kSecureMapPrefixLength) + damage;
    WriteBytes(save + "/s.dat", bad);
    const V result = Call("ds_map_secure_load", {V("s.dat")});
    ASSERT_EQ(result.kind(), VALUE_REF) << damage;
    EXPECT_EQ(RValue_RefIndex(result.raw()), -1) << damage;
  }
}

TEST_F(SecureMapTest, TheBufferFormWritesTheFileBytesAndReadsFromThePosition) {
  const V map = SampleMap();
  Call("ds_map_secure_save", {map, V("s.dat")});
  const std::string fileBytes = ReadBytes(save + "/s.dat");
  const int32_t index = NewBuffer();
  IBuffer* buffer = Buffer_Get(index);
  buffer->WriteBytes("xy", 1, 2);  // the data starts at position 2
  const V written = Call("ds_map_secure_save_buffer", {map, V::Ref(BUFFER_REF_TYPE, index)});
  EXPECT_EQ(written.Real(), 0);
  // The file's bytes plus the two already there: the save began at the current position and added
  // no length or terminator of its own.
  ASSERT_EQ(buffer->usedSize, static_cast<int32_t>(fileBytes.size() + 2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data) + 2, fileBytes.size()), fileBytes);

  EXPECT_EQ(Call("ds_map_secure_load_buffer", {V::Ref(BUFFER_REF_TYPE, index)}).Real(), -1)
      << "the position is at the end of the data";
  // Back to where the save began, not to 0, since from 0 the "xy" would be read as the start of
  // the prefix.
  buffer->Seek(BUFFER_SEEK_START, 2);
  const V loaded = Call("ds_map_secure_load_buffer", {V::Ref(BUFFER_REF_TYPE, index)});
  ASSERT_EQ(loaded.kind(), VALUE_REF);
  EXPECT_EQ(Call("ds_map_find_value", {loaded, V("name")}).Text(), "road");
  EXPECT_EQ(Call("ds_map_secure_load_buffer", {V(9999)}).Real(), -1) << "no such buffer";
}

TEST_F(SecureMapTest, ANameThatIsNoMapSavesAnEmptyObject) {
  const V gone = Call("ds_map_create");
  // A second map stays alive, so the table is not empty when the destroyed one is named.
  Call("ds_map_create");
  Call("ds_map_destroy", {gone});
  Call("ds_map_secure_save", {gone, V("empty.dat")});
  const V loaded = Call("ds_map_secure_load", {V("empty.dat")});
  ASSERT_EQ(loaded.kind(), VALUE_REF);
  // Index 0 is a valid map, so this separates a real, empty map from the reference to -1 that
  // damaged data gives.
  EXPECT_GE(loaded.Index(), 0);
  EXPECT_EQ(Call("ds_map_size", {loaded}).Real(), 0);
  // A refused file name writes nothing and still answers 0.
  EXPECT_EQ(Call("ds_map_secure_save", {SampleMap(), V("../outside.dat")}).Real(), 0);
  EXPECT_FALSE(Exists(root + "/outside.dat"));
}

}  // namespace

}  // namespace secure_map_test
