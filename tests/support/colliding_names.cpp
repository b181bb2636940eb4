// Names that collide in a table keyed by the plain (unkeyed) FNV-1a hash of their lower-case spelling.
#include "support/colliding_names.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint32_t FnvOffset = 2166136261u, FnvPrime = 16777619u;

uint32_t Fnv1a(uint32_t hash, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; i++) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * FnvPrime;
  return hash;
}

}  // namespace

std::vector<std::string> NamesCollidingInFnv1a(size_t count, unsigned tableBits, unsigned slots) {
  static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  constexpr size_t letters = sizeof alphabet - 1;
  const uint32_t mask = (1u << tableBits) - 1;
  std::vector<std::string> names;
  names.reserve(count);
  // A distinct stem each time, then every two-character ending whose hash lands in the slots: an ending changes only
  // the last two steps of the hash, so each stem costs 1,296 short steps.
  for (unsigned stem = 0; names.size() < count; stem++) {
    char text[16];
    const int length = snprintf(text, sizeof text, "n%07x-", stem);
    const uint32_t stemHash = Fnv1a(FnvOffset, text, static_cast<size_t>(length));
    for (size_t a = 0; a < letters && names.size() < count; a++) {
      const uint32_t first = (stemHash ^ static_cast<unsigned char>(alphabet[a])) * FnvPrime;
      for (size_t b = 0; b < letters && names.size() < count; b++) {
        if ((((first ^ static_cast<unsigned char>(alphabet[b])) * FnvPrime) & mask) >= slots) continue;
        names.push_back(std::string(text, static_cast<size_t>(length)) + alphabet[a] + alphabet[b]);
      }
    }
  }
  return names;
}
