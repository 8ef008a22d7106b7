#pragma once
// The kinds of optical media the emulated recorders take, with their names in machine.ini and
// their usual capacities.

#include "win/core/Types.h"

#include <string>
#include <vector>

namespace win::burn {

enum class MediaKind {
    None, // no disc in the drive
    CdRom,
    CdR,
    CdRw,
    DvdRom,
    DvdRam,
    DvdPlusR,
    DvdPlusRw,
    DvdPlusRDualLayer,
    DvdDashR,
    DvdDashRw,
    DvdDashRDualLayer,
    BdRom,
    BdR,
    BdRe,
};

constexpr ULONGLONG kSectorBytes = 2048;

// "none", "CD-ROM", "CD-R", "CD-RW", "DVD-ROM", "DVD-RAM", "DVD+R", "DVD+RW", "DVD+R DL",
// "DVD-R", "DVD-RW", "DVD-R DL", "BD-ROM", "BD-R", "BD-RE"; without regard to case.
bool ParseMediaKind(const std::wstring& p_strName, MediaKind& p_kind);
std::wstring MediaKindName(MediaKind p_kind);

// The nominal capacity of a blank disc of the kind, in bytes (a whole number of sectors).
ULONGLONG DefaultCapacity(MediaKind p_kind);
// Discs that can be erased or overwritten.
bool IsRewritable(MediaKind p_kind);
// Pressed discs that no recorder writes.
bool IsReadOnly(MediaKind p_kind);
bool IsCd(MediaKind p_kind);
// The kinds a recorder without a "Supports" list writes: CD and DVD recordables.
std::vector<MediaKind> DefaultWritableKinds();

} // namespace win::burn
