// Records of extension packages and the pointer arrays. Texts are copied in
// with String_Duplicate and freed with Code_FreeBlock; setting a text frees
// the one it replaces.
#include "engine/script/extensions/ExtensionRecords.h"

#include <string>

#include "engine/script/CompiledScript.h"
#include "engine/value/Random.h"

namespace {

// The new copy is made before the old text is freed, so a setter may be handed the very text its
// record already holds, or a part of it. Freeing first would leave the copy reading a released
// block.
void ReplaceRecordText(char** slot, const char* text) {
  char* copy = String_Duplicate(text);
  if (*slot != nullptr) Code_FreeBlock(*slot);
  *slot = copy;
}

// Nulls the slot after the free, so a second pass over the same slot finds nothing to free.
void FreeRecordText(char** slot) {
  if (*slot != nullptr) Code_FreeBlock(*slot);
  *slot = nullptr;
}

}  // namespace

// ---- pointer arrays ------------------------------------------------------------

cArray::~cArray() { SetLength(0); }

void cArray::Release(int64_t index) { m_items[index] = nullptr; }

void cArray::SetLength(int64_t length) {
  if (length < 0) length = 0;
  // Released while the old block still stands, because Release writes to the item's slot. The call
  // is virtual, so an owning array deletes its items here. Inside ~cArray it reaches only cArray's
  // own version, which is why cOwningArrayDelete empties itself in its own destructor.
  for (int64_t i = length; i < m_length; ++i) Release(i);
  if (length == 0) {
    if (m_items != nullptr) Code_FreeBlock(m_items);
    m_items = nullptr;
  } else {
    m_items = static_cast<void**>(Code_ReallocBlock(m_items, sizeof(void*) * static_cast<size_t>(length)));
    // Reallocated memory has no defined content past the old length, and an owning array would
    // later delete whatever stood there.
    for (int64_t i = m_length; i < length; ++i) m_items[i] = nullptr;
  }
  m_length = length;
}

// ---- growable record arrays --------------------------------------------------------

template <class T>
void CExtensionArray<T>::SetLength(int32_t n) {
  // Growing from 3 to 5 keeps records 0 to 2 and creates 3 and 4; shrinking from 5 to 2 deletes
  // records 2, 3 and 4 and cuts the block to two pointers. Records themselves never move, only the
  // block of pointers to them.
  if (n < 0) n = 0;
  for (int32_t i = n; i < count; ++i) {
    delete items[i];
    items[i] = nullptr;
  }
  if (n == 0) {
    if (items != nullptr) Code_FreeBlock(items);
    items = nullptr;
    capacity = 0;
    count = 0;
    return;
  }
  // Capacity follows the requested length exactly, with no spare room, so adding records one by
  // one reallocates at each step.
  if (n != capacity) {
    items = static_cast<T**>(Code_ReallocBlock(items, sizeof(T*) * static_cast<size_t>(n)));
    capacity = n;
  }
  for (int32_t i = count; i < n; ++i) items[i] = new T();
  count = n;
}

// The template's body is visible only here and the header declares these instances extern, so a
// further record type needs a line in both places.
template struct CExtensionArray<CExtensionFunction>;
template struct CExtensionArray<CExtensionFile>;
template struct CExtensionArray<CExtensionOption>;
template struct CExtensionArray<CExtensionPackage>;

// ---- functions ------------------------------------------------------------------

CExtensionFunction::CExtensionFunction() {
  // The header gives this array no initial value, so the constructor must fill it. The 2 for a
  // real belongs to these records; the native call records use DLL_TYPE_REAL, which is 0, so codes
  // can't be passed across unconverted.
  for (int32_t& type : m_argTypes) type = 2;
}

// Only the two texts are owned; m_package and m_unused are left alone.
CExtensionFunction::~CExtensionFunction() {
  FreeRecordText(&m_name);
  FreeRecordText(&m_externalName);
}

void CExtensionFunction::SetName(const char* text) { ReplaceRecordText(&m_name, text); }
void CExtensionFunction::SetExternalName(const char* text) { ReplaceRecordText(&m_externalName, text); }

void CExtensionFunction::SetArgType(int32_t index, int32_t type) {
  // Negative indexes are dropped as well. Without the test, index 16 would write into
  // m_returnType, which follows the array.
  if (index >= 0 && index < kMaxStoredArgs) m_argTypes[index] = type;
}

int32_t CExtensionFunction::ArgType(int32_t index) const {
  return (index >= 0 && index < kMaxStoredArgs) ? m_argTypes[index] : 2;
}

// ---- files and options --------------------------------------------------------------

CExtensionFile::~CExtensionFile() {
  FreeRecordText(&m_fileName);
  FreeRecordText(&m_initName);
  FreeRecordText(&m_finalName);
}

void CExtensionFile::SetFileName(const char* text) { ReplaceRecordText(&m_fileName, text); }
void CExtensionFile::SetInitName(const char* text) { ReplaceRecordText(&m_initName, text); }
void CExtensionFile::SetFinalName(const char* text) { ReplaceRecordText(&m_finalName, text); }

CExtensionOption::~CExtensionOption() {
  FreeRecordText(&m_name);
  FreeRecordText(&m_value);
}

void CExtensionOption::SetName(const char* text) { ReplaceRecordText(&m_name, text); }
void CExtensionOption::SetValue(const char* text) { ReplaceRecordText(&m_value, text); }

// ---- packages --------------------------------------------------------------------

CExtensionPackage::CExtensionPackage() {
  // Each new package takes a draw, so growing a package array by three advances the generator
  // three times. A draw of 57 gives "temp57"; two packages can draw the same number.
  const std::string folder = "temp" + std::to_string(Random_Int(999));
  SetFolder(folder.c_str());
}

// Only texts are freed by hand. The file and option arrays are destroyed after this body and
// delete their records, and each file in turn deletes its functions.
CExtensionPackage::~CExtensionPackage() {
  FreeRecordText(&m_name);
  FreeRecordText(&m_version);
  FreeRecordText(&m_folder);
  FreeRecordText(&m_fourth);
}

void CExtensionPackage::SetName(const char* text) { ReplaceRecordText(&m_name, text); }
void CExtensionPackage::SetVersion(const char* text) { ReplaceRecordText(&m_version, text); }
void CExtensionPackage::SetFolder(const char* text) { ReplaceRecordText(&m_folder, text); }
void CExtensionPackage::SetFourth(const char* text) { ReplaceRecordText(&m_fourth, text); }
