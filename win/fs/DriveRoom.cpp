/*
 * Works out a drive's remaining room by adding up the files it holds. Of and OfDrive settle
 * whether a limit applies and keep only the drive letter; Left then counts the files anew on each
 * call. The first count is stored in the shared machine state, and later calls measure against it.
 */
#include "win/fs/DriveRoom.h"

#include "win/machine/MachineState.h"

#include <filesystem>

namespace win::fs {

namespace {

// Bytes of every file below the drive's folder; links count as themselves.
ULONGLONG BytesBelow(const std::string& p_strHostRoot) {
    namespace stdfs = std::filesystem;
    ULONGLONG l_n = 0;
    std::error_code l_ec;
    for (auto l_it = stdfs::recursive_directory_iterator(
             p_strHostRoot, stdfs::directory_options::skip_permission_denied, l_ec);
         !l_ec && l_it != stdfs::recursive_directory_iterator(); l_it.increment(l_ec)) {
        std::error_code l_ecEntry;
        if (l_it->is_regular_file(l_ecEntry) && !l_it->is_symlink(l_ecEntry)) {
            auto l_nSize = l_it->file_size(l_ecEntry);
            if (!l_ecEntry) l_n += l_nSize;
        }
    }
    return l_n;
}

} // namespace

DriveRoom DriveRoom::Of(const path::FullPath& p_full) {
    return p_full.bUnc ? DriveRoom() : OfDrive(p_full.cDrive);
}

DriveRoom DriveRoom::OfDrive(wchar_t p_cDrive) {
    DriveRoom l_room;
    auto l_drive = machine::Drive(p_cDrive);
    if (l_drive && l_drive->nFreeBytes && l_drive->nType != DRIVE_CDROM)
        l_room.m_cDrive = l_drive->cLetter;
    return l_room;
}

ULONGLONG DriveRoom::Left() const {
    if (!m_cDrive) return ~0ULL;
    auto l_pState = machine::State();
    if (!l_pState) return 0;
    const auto& l_drive = l_pState->drives[m_cDrive - L'A'];
    if (!l_drive || !l_drive->nFreeBytes) return ~0ULL;
    const ULONGLONG l_nUsed = BytesBelow(l_drive->strHostRoot);
    ULONGLONG l_nFirst;
    {
        // The lock covers just the shared first count; the slow walk over the files is done before
        // it is taken.
        std::lock_guard<std::mutex> l_lock(machine::StateMutex());
        auto& l_first = l_pState->usedAtFirstLook[m_cDrive - L'A'];
        if (!l_first) l_first = l_nUsed;
        l_nFirst = *l_first;
    }
    const ULONGLONG l_nRoom = *l_drive->nFreeBytes + l_nFirst;
    // With 1000 bytes free and 300 used at first, 500 used now leaves 1300 - 500 = 800. At 1300 or
    // more the answer is 0, as the unsigned difference would wrap.
    return l_nRoom > l_nUsed ? l_nRoom - l_nUsed : 0;
}

ULONGLONG DriveRoom::Fits(ULONGLONG p_nBytes) const {
    if (!m_cDrive) return p_nBytes;
    const ULONGLONG l_nLeft = Left();
    return p_nBytes < l_nLeft ? p_nBytes : l_nLeft;
}

} // namespace win::fs
