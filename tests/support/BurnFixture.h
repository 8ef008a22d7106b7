#pragma once
// A machine with a DVD writer F: and a staging folder, and a reader of images through xorriso.

#include "tests/support/TestMachine.h"

#include <map>
#include <string>
#include <vector>

namespace qvtest {

// machine.ini lines for a recorder F: with the disc given.
std::string RecorderIni(const std::string& p_strMedia, const std::string& p_strExtra = "");

// Files of an image as xorriso lists them: path ("/dir/name", UTF-8) to size; directories
// have size -1. Empty when xorriso fails to read the image.
std::map<std::string, long long> ListImage(const std::string& p_strHostImage);

// Extracts the image's files (their Joliet names) into the host folder with xorriso, an
// independent reader; false when it fails.
bool ExtractImage(const std::string& p_strHostImage, const std::string& p_strHostFolder);

// What differs between two host folder trees, compared byte for byte: the relative paths
// that are missing on one side, of another kind, or of other contents. Empty when equal.
std::vector<std::string> TreeDifferences(const std::string& p_strHostA,
                                         const std::string& p_strHostB);

} // namespace qvtest
