// The extension package records and the engine's pointer arrays. Native
// libraries read the package records at fixed byte offsets, so the layouts
// here are binary: the table of virtual functions at 0, then the fields in
// the order and at the offsets a library expects (a test measures each one).
// Invariant: every text a record holds is its own engine-allocated copy (or
// null), freed with the record; every slot of a growable array below its
// count holds a record.
#pragma once

#include <cstdint>

// ---- pointer arrays ------------------------------------------------------------

// {table of virtual functions, 64-bit length, items}. Setting the length
// releases the items past it (Release), reallocates the block (0 frees it)
// and nulls new slots.
class cArray {
 public:
  virtual ~cArray();
  // Forgets item i (cArray nulls it; owning arrays delete it first).
  virtual void Release(int64_t index);

  int64_t Length() const { return m_length; }
  void SetLength(int64_t length);
  void*& At(int64_t index) { return m_items[index]; }

 protected:
  int64_t m_length = 0;
  void** m_items = nullptr;
};

// A pointer array that owns its items and deletes them when released.
template <class T>
class cOwningArrayDelete final : public cArray {
 public:
  ~cOwningArrayDelete() override { SetLength(0); }
  void Release(int64_t index) override {
    delete static_cast<T*>(m_items[index]);
    m_items[index] = nullptr;
  }
  T* Get(int64_t index) { return static_cast<T*>(m_items[index]); }
};

// ---- package records -------------------------------------------------------------

// A growable array of records as libraries see it: capacity at 0, the item
// block at 8, count at 16 (24 bytes).
template <class T>
struct CExtensionArray {
  int32_t capacity = 0;
  T** items = nullptr;
  int32_t count = 0;

  CExtensionArray() = default;
  CExtensionArray(const CExtensionArray&) = delete;
  CExtensionArray& operator=(const CExtensionArray&) = delete;
  ~CExtensionArray() { SetLength(0); }
  // Deletes the records past n (n below 0 counts as 0) and fills new slots
  // with fresh default records.
  void SetLength(int32_t n);
  T* Get(int32_t i) const { return (i >= 0 && i < count) ? items[i] : nullptr; }
};

class CExtensionFile;
class CExtensionFunction;
class CExtensionOption;
class CExtensionPackage;

// 120 bytes. Argument types: 1 string, 2 real.
class CExtensionFunction {
 public:
  static constexpr int32_t kMaxStoredArgs = 16;
  CExtensionFunction();
  virtual ~CExtensionFunction();
  CExtensionFunction(const CExtensionFunction&) = delete;
  CExtensionFunction& operator=(const CExtensionFunction&) = delete;

  void SetName(const char* text);
  void SetExternalName(const char* text);
  // An index past 15 is not stored; reading it gives 2.
  void SetArgType(int32_t index, int32_t type);
  int32_t ArgType(int32_t index) const;

  char* m_name = nullptr;                  // 8
  char* m_externalName = nullptr;          // 16
  int32_t m_kind = 0;                      // 24
  int32_t m_id = 0;                        // 28
  int32_t m_argCount = -1;                 // 32
  int32_t m_argTypes[kMaxStoredArgs];      // 36
  int32_t m_returnType = 2;                // 100
  void* m_unused = nullptr;                // 104
  CExtensionPackage* m_package = nullptr;  // 112
};

// 64 bytes.
class CExtensionFile {
 public:
  CExtensionFile() = default;
  virtual ~CExtensionFile();
  CExtensionFile(const CExtensionFile&) = delete;
  CExtensionFile& operator=(const CExtensionFile&) = delete;

  void SetFileName(const char* text);
  void SetInitName(const char* text);
  void SetFinalName(const char* text);

  char* m_fileName = nullptr;                       // 8
  int32_t m_kind = 0;                               // 16
  char* m_initName = nullptr;                       // 24
  char* m_finalName = nullptr;                      // 32
  CExtensionArray<CExtensionFunction> m_functions;  // 40
};

// 32 bytes. Value: base64 of the option's text. Type: 0 bool, 1 number,
// 2 string.
class CExtensionOption {
 public:
  CExtensionOption() = default;
  virtual ~CExtensionOption();
  CExtensionOption(const CExtensionOption&) = delete;
  CExtensionOption& operator=(const CExtensionOption&) = delete;

  void SetName(const char* text);
  void SetValue(const char* text);

  char* m_name = nullptr;   // 8
  char* m_value = nullptr;  // 16
  int32_t m_type = 0;       // 24
};

// 88 bytes. A new record's folder is "temp" and a number below 999 (one
// draw of the engine's generator) until the data sets it.
class CExtensionPackage {
 public:
  CExtensionPackage();
  virtual ~CExtensionPackage();
  CExtensionPackage(const CExtensionPackage&) = delete;
  CExtensionPackage& operator=(const CExtensionPackage&) = delete;

  void SetName(const char* text);
  void SetVersion(const char* text);
  void SetFolder(const char* text);
  void SetFourth(const char* text);

  char* m_name = nullptr;                       // 8
  char* m_version = nullptr;                    // 16
  char* m_folder = nullptr;                     // 24
  char* m_fourth = nullptr;                     // 32 (stored, never read)
  CExtensionArray<CExtensionFile> m_files;      // 40
  CExtensionArray<CExtensionOption> m_options;  // 64
};

extern template struct CExtensionArray<CExtensionFunction>;
extern template struct CExtensionArray<CExtensionFile>;
extern template struct CExtensionArray<CExtensionOption>;
extern template struct CExtensionArray<CExtensionPackage>;
