#pragma once
// Writing a disc image onto the disc in an emulated recorder, and erasing a rewritable disc.
//
// The write is real: the recording library writes the image through a "stdio:" pseudo-drive
// onto recorders/<LETTER>/disc.iso, reporting its progress, and the drive letter then shows
// the files read back from that image (DiscView.h). Before a byte is written the disc is
// checked: a disc must be there, the recorder must write its kind, it must be blank (or
// overwritable) and the image must fit; a write that fails part way (machine.ini
// FailWriteAfter) leaves a write-once disc unusable, as a real one would be. The drive then
// shows the volume name the image carries.
//
//   win::burn::WriteOptions l_options;
//   l_options.onProgress = [](const win::burn::WriteProgress& p) { ... };  // writer's thread
//   std::wstring l_strError;
//   DWORD l_dw = win::burn::WriteImage(L'F', *l_pImage, l_options, l_strError);
//
// Codes: ERROR_NO_MEDIA_IN_DRIVE no disc; ERROR_NOT_SUPPORTED the recorder does not write the
// disc's kind (or is a reader); ERROR_WRITE_PROTECT the disc is written and not overwritable
// (erase it first); ERROR_DISK_FULL the image is larger than the free space; ERROR_BUSY
// another client holds the recorder; ERROR_WRITE_FAULT the write failed part way;
// ERROR_CANCELLED cancelled; a read failure of the image (a staging file that could not be
// read) returns that file's code with its path in p_strError.

#include "win/burn/ImageSource.h"
#include "win/core/Types.h"

#include <atomic>
#include <functional>
#include <string>

namespace win::burn {

// The phases of a write, numbered as the disc-burning interfaces number them.
enum class WriteAction {
    ValidatingMedia = 0,
    FormattingMedia = 1,
    InitializingHardware = 2,
    CalibratingPower = 3,
    WritingData = 4,
    Finalization = 5,
    Completed = 6,
    Verifying = 7,
};

struct WriteProgress {
    WriteAction action = WriteAction::ValidatingMedia;
    // Seconds, estimated from the rate so far.
    LONG nElapsedSeconds = 0;
    LONG nRemainingSeconds = 0;
    LONG nTotalSeconds = 0;
    // Sectors of 2048 bytes.
    LONG nStartLba = 0;
    LONG nSectorCount = 0;
    LONG nLastReadLba = 0;
    LONG nLastWrittenLba = 0;
    // The writer's buffer, in bytes.
    LONG nTotalSystemBuffer = 0;
    LONG nUsedSystemBuffer = 0;
    LONG nFreeSystemBuffer = 0;
};

struct WriteOptions {
    // Close the disc after the write, so nothing can be added later.
    bool bCloseMedia = true;
    // Called on the writer's thread for each phase and, while data are written, every poll.
    std::function<void(const WriteProgress&)> onProgress;
    // Looked at before each block of the image: a set flag stops the write with
    // ERROR_CANCELLED (the disc is then unusable); the recorder takes the next write.
    const std::atomic<bool>* pCancel = nullptr;
    // How often the running write is looked at, in milliseconds (real time: the library
    // writes on its own thread).
    DWORD nPollMs = 50;
};

DWORD WriteImage(wchar_t p_cLetter, ImageSource& p_image, const WriteOptions& p_options,
                 std::wstring& p_strError);

// Seconds an erase of the disc in the drive takes (for progress; the emulation erases at
// once). ERROR_NO_MEDIA_IN_DRIVE, ERROR_NOT_SUPPORTED (the recorder cannot erase),
// ERROR_INVALID_DATA (the disc is not rewritable).
DWORD EstimateEraseSeconds(wchar_t p_cLetter, bool p_bQuick, DWORD& p_nSeconds);
// Makes a rewritable disc blank; the same codes.
DWORD EraseMedia(wchar_t p_cLetter, bool p_bQuick);

} // namespace win::burn
