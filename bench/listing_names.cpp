// What a folder's name table costs: one reading of N names taken in and indexed (FolderListing::Add and Index),
// then every name looked up by its Windows spelling (Find), for ordinary names and for names that collide in a
// table keyed by the plain FNV-1a hash.
//
//   vqbench-names [--names N] [--reps R]
//
// Prints, for each kind of names, the best of R runs of each part in ms and in ns a name.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "folder_listing.h"
#include "support/colliding_names.h"

namespace {

struct Times {
  long long index = 0, find = 0;
};

Times Measure(const std::vector<std::string>& names) {
  Times times;
  const long long start = bench::Nanoseconds();
  vq::FolderListing listing;
  for (const std::string& name : names) listing.Add(name, 8 /* DT_REG */);
  listing.Index();
  const long long indexed = bench::Nanoseconds();
  size_t found = 0;
  for (const std::string& name : names) found += listing.Find(name) != vq::FolderListing::None;
  times.index = indexed - start;
  times.find = bench::Nanoseconds() - indexed;
  if (found != names.size()) {
    fprintf(stderr, "%zu of %zu names found\n", found, names.size());
    exit(1);
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Arguments arguments(argc, argv, "vqbench-names [--names N] [--reps R]");
  long count = 100000, reps = 3;
  while (arguments.Next()) {
    if (arguments.Is("--names")) count = arguments.Number();
    else if (arguments.Is("--reps")) reps = arguments.Number();
    else arguments.Fail();
  }
  // The smallest table of a power of two slots at least twice the names: where a table at most half full starts them.
  unsigned bits = 6;
  while ((1L << bits) < 2 * count) bits++;
  std::vector<std::string> ordinary;
  for (long i = 0; i < count; i++) ordinary.push_back("file" + std::to_string(i) + ".dat");
  const std::vector<std::string> colliding = NamesCollidingInFnv1a(static_cast<size_t>(count), bits, 256);
  using Kind = std::pair<const char*, const std::vector<std::string>*>;
  for (const auto& [kind, names] : {Kind{"ordinary", &ordinary}, Kind{"colliding", &colliding}}) {
    Times best{-1, -1};
    for (long r = 0; r < reps; r++) {
      const Times t = Measure(*names);
      best.index = best.index < 0 ? t.index : std::min(best.index, t.index);
      best.find = best.find < 0 ? t.find : std::min(best.find, t.find);
    }
    printf("%-9s %ld names: index %.1f ms (%.0f ns a name), find each %.1f ms (%.0f ns a name)\n", kind, count,
           best.index / 1e6, double(best.index) / count, best.find / 1e6, double(best.find) / count);
  }
  return 0;
}
