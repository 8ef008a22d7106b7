#pragma once
// What a recorder's drive letter shows: the files of the disc, read back from the disc's
// image, so that whoever checks a burn reads what really is on the disc and never its source.

#include "win/core/Types.h"

#include <string>

namespace win::burn {

// Makes drives/<LETTER>/ show the disc in the drive: the files of the written image (its
// Joliet names, sizes and times, files read-only as on a CD), or nothing for a blank disc or
// no disc. A written disc that has no image (machine.ini Blank=0) keeps the files the
// machine holds. Call it after the image was changed behind the writer's back (a test that
// damages a disc). Codes: ERROR_INVALID_DRIVE, ERROR_INVALID_DATA
// for an image that cannot be read, ERROR_WRITE_FAULT when the view cannot be written.
DWORD RefreshDiscView(wchar_t p_cLetter);

// The volume name a disc image carries, as Windows shows it: the Joliet volume identifier,
// else the ISO 9660 one; empty for an image that has neither (p_strHostImage: a host path).
std::wstring ImageVolumeLabel(const std::string& p_strHostImage);

} // namespace win::burn
