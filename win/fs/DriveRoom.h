#pragma once
// Inside the file layer: the room left on a drive whose machine.ini section gives a FreeBytes
// figure. The figure is the room the drive has when the program first asks about it; what the
// drive holds more from then on uses it up, what is removed gives it back, so that a drive
// really fills in the middle of a file. Other drives and shares have the host's room.

#include "win/core/Types.h"
#include "win/machine/PathMap.h"

namespace win::fs {

class DriveRoom {
public:
    // The room of the drive that holds the path; unlimited for a share or a drive without
    // the figure.
    static DriveRoom Of(const path::FullPath& p_full);
    static DriveRoom OfDrive(wchar_t p_cDrive);

    bool IsLimited() const { return m_cDrive != 0; }
    // Bytes that may still be written; ~0 when unlimited.
    ULONGLONG Left() const;
    // How many of p_nBytes more fit (all of them when unlimited).
    ULONGLONG Fits(ULONGLONG p_nBytes) const;

private:
    wchar_t m_cDrive = 0;
};

} // namespace win::fs
