// Names that collide in a table keyed by the plain (unkeyed) FNV-1a hash of their lower-case spelling.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// `count` distinct lower-case names (letters and digits, no two alike in any case) whose 32-bit FNV-1a hashes share
// their low `tableBits` bits with one of `slots` neighbouring values: in an open-addressed table of 2^tableBits slots
// they all start in those few slots, so that each insertion and each look-up walks the whole cluster before it.
std::vector<std::string> NamesCollidingInFnv1a(size_t count, unsigned tableBits, unsigned slots);
