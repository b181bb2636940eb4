// The product key's path, the table of known edition names, and opening the key.
#include "config/product_key.h"

// Composes the product key's path, opens the key under HKEY_LOCAL_MACHINE and matches subkey names
// against a fixed table. Each open builds the path afresh, so no call has to come first.
const char* const EditionNames[EditionNameCount] = {
    "UKOVAEval",   "UKOVAProPlus",     "UKOVAPro",    "UKOVADocs", "UKOVARule",
    "UKOVABase",   "UTESKEval",        "UTESKDocs",   "UTESKBase", "UKOVAQMX_preview",
    "UKOVADravel", "UTESKPro",         "UTESKDravel", "KOVA",      "TESK",
};

static const char* const RootFolder = "Software";
static const char* const MakerFolder = "Quorvane";
static const char* const LineFolder = "Velmora";
static const char* const ProductFolder = "Q";

// The path takes 27 characters and a terminator, 28 of these 64 bytes; strcat checks no bounds, so
// longer parts must still fit.
static char ProductKeyPath[64];

const char* BuildProductKeyPath() {
  // strcpy restarts the buffer; appending here would grow the path on each call.
  strcpy(ProductKeyPath, RootFolder);
  strcat(ProductKeyPath, "\\");
  strcat(ProductKeyPath, MakerFolder);
  strcat(ProductKeyPath, "\\");
  strcat(ProductKeyPath, LineFolder);
  strcat(ProductKeyPath, "\\");
  strcat(ProductKeyPath, ProductFolder);
  return ProductKeyPath;
}

bool IsEditionName(const char* name) {
  for (int i = 0; i < EditionNameCount; i++) {
    // Whole name, case included: "kova" does not match "KOVA".
    if (strcmp(name, EditionNames[i]) == 0) return true;
  }
  return false;
}

bool OpenProductKey(REGSAM access, HKEY* key) {
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, BuildProductKeyPath(), 0, access, key) == ERROR_SUCCESS;
}
