#pragma once
// Inside the registry: the hive file, a key with its whole subtree in a format of our own.
//
//   header (32 bytes, little-endian)
//     "QVHIVE\x1a\0"   magic
//     u32 version      2
//     u32 key count
//     u64 body size    bytes after the header
//     u32 CRC-32 of the body
//     u32 0
//   body: the keys in an order where each key follows its parent
//     u32 parent index (0xFFFFFFFF for the saved key itself, always the first)
//     str name, str class, u64 last write time, bin security descriptor
//     u32 value count, then per value: str name, u32 type, u32 form, bin data
//   str: u32 byte count + UTF-16 LE; bin: u32 byte count + bytes
//   form 1: the data of a string type (REG_SZ, REG_EXPAND_SZ, REG_LINK, REG_MULTI_SZ) as
//   UTF-16 LE, as Windows stores it, so that a file reads the same whatever size the
//   writer's wchar_t has; form 0: the bytes as the program gave them (any other type, and
//   string data that is no whole text, such as an odd byte count).
//
// Version 1 differs only in its str (UTF-8) and values without form (the bytes as given, of
// the build's 4-byte wchar_t): such files are still read.
//
// A file that does not read back exactly (magic, version, sizes, checksum, a parent that
// does not come first, two subkeys of one name, a name with an unpaired surrogate, bytes left
// over) is refused as a whole.

#include "win/core/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win::registry {

struct HiveValue {
    std::wstring strName;
    DWORD dwType = 0;
    std::string data; // as RegQueryValueEx gives it: strings in the program's wchar_t
};

struct HiveKey {
    std::uint32_t nParent = 0xFFFFFFFFu;
    std::wstring strName;
    std::wstring strClass;
    std::int64_t nWritten = 0;
    std::string security;
    std::vector<HiveValue> values;
};

struct HiveImage {
    std::vector<HiveKey> keys; // keys[0] is the saved key
};

std::string EncodeHive(const HiveImage& p_image);
// The header's checksum of a body: CRC-32 (the polynomial of zip and PNG).
std::uint32_t HiveChecksum(const std::string& p_body);
// ERROR_SUCCESS, or ERROR_REGISTRY_CORRUPT for anything that is not a whole, sound hive.
DWORD DecodeHive(const std::string& p_bytes, HiveImage& p_image);

} // namespace win::registry
