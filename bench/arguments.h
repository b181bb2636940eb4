// What the bench programs share: their "--name value" options, the rule names, and a monotonic clock.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace bench {

// The arguments, read in order. A missing value or an unknown option prints the usage and exits with 2.
class Arguments {
 public:
  Arguments(int argc, char** argv, const char* usage) : argc_(argc), argv_(argv), usage_(usage) {}
  // Moves to the next argument; false after the last one.
  bool Next() { return ++at_ < argc_; }
  std::string Current() const { return argv_[at_]; }
  bool Is(const char* name) const { return Current() == name; }
  // The value after the current option.
  std::string Value() {
    if (at_ + 1 >= argc_) Fail();
    return argv_[++at_];
  }
  long Number() { return atol(Value().c_str()); }
  [[noreturn]] void Fail() const {
    fprintf(stderr, "usage: %s\n", usage_);
    exit(2);
  }

 private:
  int argc_;
  char** argv_;
  const char* usage_;
  int at_ = 0;
};

enum class Rule { All, Previous, NotModified };

// The value of --mode: all, previous or notmodified.
inline Rule RuleValue(Arguments& arguments) {
  const std::string name = arguments.Value();
  if (name == "all") return Rule::All;
  if (name == "previous") return Rule::Previous;
  if (name == "notmodified") return Rule::NotModified;
  arguments.Fail();
}

inline long long Nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace bench
