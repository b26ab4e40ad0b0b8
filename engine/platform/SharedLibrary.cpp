// dlopen behind the library interface. dlerror's text belongs to the calling
// thread and is overwritten by the next call, so it is copied at once.
#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

void* Library_Open(const char* path, std::string* error) {
  if (error != nullptr) error->clear();
  if (path == nullptr || path[0] == '\0') return nullptr;
  dlerror();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr && error != nullptr) {
    const char* why = dlerror();
    if (why != nullptr) *error = why;
  }
  return handle;
}

void* Library_Symbol(void* handle, const char* name) {
  if (handle == nullptr || name == nullptr) return nullptr;
  return dlsym(handle, name);
}

void Library_Close(void* handle) {
  if (handle != nullptr) dlclose(handle);
}
