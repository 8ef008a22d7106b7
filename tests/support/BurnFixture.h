#pragma once
// A machine with a DVD writer F: and a staging folder, and a reader of images through xorriso.

#include "tests/support/TestMachine.h"

#include <map>
#include <string>

namespace qvtest {

// machine.ini lines for a recorder F: with the disc given.
std::string RecorderIni(const std::string& p_strMedia, const std::string& p_strExtra = "");

// Files of an image as xorriso lists them: path ("/dir/name", UTF-8) to size; directories
// have size -1. Empty when xorriso fails to read the image.
std::map<std::string, long long> ListImage(const std::string& p_strHostImage);

} // namespace qvtest
