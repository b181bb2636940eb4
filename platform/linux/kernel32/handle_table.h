// The process's table of kernel-object handles (files, searches, threads) and CloseHandle.
#pragma once

#include <memory>

#include "win_types.h"

namespace vq {

enum class HandleKind { File, Search, Thread };

// What a handle stands for. The object lives while the table or a caller that looked it up holds it.
struct HandleObject {
  explicit HandleObject(HandleKind kind) : kind(kind) {}
  virtual ~HandleObject() = default;
  const HandleKind kind;
};

// Enters `object` in the table and returns its handle (never NULL or INVALID_HANDLE_VALUE).
HANDLE AddHandle(std::shared_ptr<HandleObject> object);

// The object behind `handle` when it is of `kind`; null with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<HandleObject> LookUpHandle(HANDLE handle, HandleKind kind);

template <typename T>
std::shared_ptr<T> LookUp(HANDLE handle) {
  return std::static_pointer_cast<T>(LookUpHandle(handle, T::Kind));
}

// Takes `handle` out of the table when it is of `kind` (the object goes when its last user lets go);
// FALSE with ERROR_INVALID_HANDLE otherwise.
BOOL RemoveHandle(HANDLE handle, HandleKind kind);

}  // namespace vq
