// What a folder holds, as tests compare it: portable, so both builds' tests share it.
#pragma once

#include <set>
#include <string>

// Every file, folder and link under the folder (named as the test's own file calls name it), as paths relative to
// it with `separator` between names; a folder's path ends with one more. Links are listed, never followed.
std::set<std::string> TreeOf(const std::string& folder, char separator);
