// Copies of strings for the configuration records, taken with calloc.
#include "config/text_copy.h"

char* CopyText(const char* text, size_t length) {
  char* copy = (char*)calloc(length + 1, 1);
  if (copy) memcpy(copy, text, length);
  return copy;
}
