#pragma once
// Inside win/burn: the image and recording libraries are set up once per process, with their
// own messages kept off the console (failures reach the caller as codes and texts instead).

#include <string>

namespace win::burn::lib {

// Both return 0, or the library's failure code.
int EnsureIsoLibrary();
int EnsureBurnLibrary();

// The newest failure texts the recording library queued, joined by "; ".
std::string TakeBurnMessages();

} // namespace win::burn::lib
