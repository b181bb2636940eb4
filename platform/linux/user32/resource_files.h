// The resource files (script, resource.h, icon) built into the program by the resources library.
#pragma once

#include <cstddef>
#include <string>

namespace vq {

struct EmbeddedFile {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};

// Generated at build time from resources/.
extern const EmbeddedFile EmbeddedFiles[];
extern const size_t EmbeddedFileCount;

// The bytes of a built-in file by name; false when there is none.
bool ReadEmbeddedFile(const std::string& name, std::string& bytes);

}  // namespace vq
