#pragma once
// The emulated CD/DVD recorders and the discs in them.
//
// machine.ini describes each recorder under its CD-ROM drive:
//   [Drives]
//   F=cdrom
//   [Recorder F]
//   Vendor=QVEMU            ; vendor, product and revision as the drive reports them
//   Product=DVDRW-2000
//   Revision=1.00
//   Media=DVD+R             ; the disc in the drive (see Media.h); "none" or missing: no disc
//   Capacity=4700372992     ; bytes of the blank disc; default: the kind's nominal capacity
//   Blank=1                 ; 0: a written disc, whose contents the test put in drives/F
//   Supports=CD-R,DVD+R     ; the kinds it writes; default: CD and DVD recordables
//   FailWriteAfter=1048576  ; fault: a write breaks off after so many bytes of the image
//   WriteRate=1048576       ; bytes per second a write takes at most; default: the host's pace
// A CD-ROM drive without a [Recorder X] section is a reader: it is listed but writes nothing.
//
// The disc in a recorder lives in the machine root:
//   recorders/<LETTER>/disc.iso   the bytes on the disc (the writer's "stdio:" target)
//   recorders/<LETTER>/media.ini  what is in the drive once a burn, erase or insert changed it
//   drives/<LETTER>/...           the disc's files as the drive letter shows them: extracted
//                                 from disc.iso after each burn (see DiscView.h), absent while
//                                 the drive holds no readable disc (the drive is not ready).
// All functions return a Win32 code: ERROR_NOT_READY without a machine, ERROR_INVALID_DRIVE
// for a letter that is no CD-ROM drive.

#include "win/burn/Media.h"
#include "win/core/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace win::burn {

struct RecorderInfo {
    wchar_t cLetter = 0; // upper case
    // A stable id of the device, as the disc-burning interfaces hand it out.
    std::wstring strUniqueId;
    std::wstring strVendor;
    std::wstring strProduct;
    std::wstring strRevision;
    bool bWriter = false; // false: a reader without [Recorder X]
    std::vector<MediaKind> writableKinds;
    std::optional<ULONGLONG> nFailWriteAfter; // fault injection
    std::optional<ULONGLONG> nWriteRate;      // bytes per second, for a slow write
    // The drive root, "F:\".
    std::wstring VolumePath() const { return std::wstring(1, cLetter) + L":\\"; }
    bool Writes(MediaKind p_kind) const;
};

struct MediaInfo {
    MediaKind kind = MediaKind::None;
    ULONGLONG nCapacityBytes = 0; // of the blank disc
    ULONGLONG nUsedBytes = 0;     // 0 on a blank disc
    bool bBlank = true;
    std::wstring strLabel; // the volume name of a written disc
    bool HasDisc() const { return kind != MediaKind::None; }
    // A write closes the disc, so only a blank disc (or an overwritable one) takes data.
    ULONGLONG FreeBytes() const { return bBlank ? nCapacityBytes : 0; }
};

// Every CD-ROM drive of the machine, A to Z.
std::vector<RecorderInfo> ListRecorders();
DWORD FindRecorder(wchar_t p_cLetter, RecorderInfo& p_info);
// The recorder with the id; ERROR_FILE_NOT_FOUND when none has it.
DWORD FindRecorderById(const std::wstring& p_strUniqueId, RecorderInfo& p_info);

// The disc in the drive (kind None: no disc).
DWORD GetMediaInfo(wchar_t p_cLetter, MediaInfo& p_info);
// Puts a blank disc of the kind in the drive, replacing what was there (capacity 0: the
// kind's nominal one); None takes the disc out.
DWORD InsertMedia(wchar_t p_cLetter, MediaKind p_kind, ULONGLONG p_nCapacityBytes = 0);
DWORD EjectMedia(wchar_t p_cLetter);

// Host paths of the disc's image and of the drive's view of it.
std::string ImageHostPath(wchar_t p_cLetter);
std::string ViewHostPath(wchar_t p_cLetter);

// Exclusive use of a recorder by one client; ERROR_BUSY while another holds it.
DWORD AcquireExclusive(wchar_t p_cLetter, const std::wstring& p_strClient);
DWORD ReleaseExclusive(wchar_t p_cLetter);

// For the writer and the eraser: records what is on the disc now.
DWORD StoreMediaInfo(wchar_t p_cLetter, const MediaInfo& p_info);

} // namespace win::burn
