/*
 * Writes an image to a recorder's disc, which is a host file that libburn treats as a drive, and
 * erases such discs. WriteImage checks the recorder and the medium, empties the file and starts
 * libburn, whose own thread pulls the bytes through the Feed callbacks while the calling thread
 * polls the status and reports progress. FeedData is what the two threads share: an atomic byte
 * count, and an error under a mutex. Afterwards the medium's state is stored and then the view is
 * rebuilt, in that order. One mutex per drive letter keeps writes and erases of the same drive
 * apart within the process.
 */
#include "win/burn/DiscWriter.h"

#include "win/burn/DiscView.h"
#include "win/burn/ImageStream.h"
#include "win/burn/Libraries.h"
#include "win/burn/Media.h"
#include "win/burn/Recorders.h"
#include "win/core/Errors.h"
#include "win/text/Encoding.h"

#include <libburn/libburn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace win::burn {

namespace {

namespace lb = ::burn; // the recording library declares itself in a namespace of this name

// The image as the recording library reads it, with the fault a test can ask for.
struct FeedData {
    // Borrowed from the caller of WriteImage, which does not return before the library is done
    // with it.
    ImageSource* pImage = nullptr;
    ULONGLONG nSize = 0;
    // Used by the reading thread alone, without a lock; nRead is the copy the other thread may
    // look at.
    ULONGLONG nDelivered = 0;
    // The number of bytes after which the write is made to fail; no value means no such fault.
    std::optional<ULONGLONG> nFailAfter;
    std::optional<ULONGLONG> nRate; // bytes per second
    // Null when the caller offers no way to cancel.
    const std::atomic<bool>* pCancel = nullptr;
    // Set at the first read that is held to a rate, so the time spent on setting up does not
    // count.
    std::optional<std::chrono::steady_clock::time_point> start;
    // Guards dwError and strError, which the reading thread sets and WriteImage picks up.
    std::mutex mutex;
    DWORD dwError = 0;
    std::wstring strError;
    std::atomic<ULONGLONG> nRead{0};
};

// NewFeed puts the FeedData pointer into data, so the cast fits sources made there.
FeedData* FeedOf(lb::burn_source* p_pSource) {
    return static_cast<FeedData*>(p_pSource->data);
}

// Called by libburn to fill its buffer. Returns the bytes delivered, which are fewer than asked
// only at the end of the image, or -1 on failure, with the reason left in FeedData because the
// library has no way to pass it on.
int FeedRead(lb::burn_source* p_pSource, unsigned char* p_pBuffer, int p_nSize) {
    FeedData* l_p = FeedOf(p_pSource);
    if (l_p->nRate && *l_p->nRate > 0) {
        // A recorder of a set speed takes the data no faster than it writes them.
        if (!l_p->start) l_p->start = std::chrono::steady_clock::now();
        // Waits for a point in time counted from the start, not for a length of time, so delays do
        // not add up. At 1000000 bytes per second with 500000 delivered, the next read starts no
        // earlier than 0.5 seconds after the first.
        std::this_thread::sleep_until(
            *l_p->start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(static_cast<double>(l_p->nDelivered) /
                                                            static_cast<double>(*l_p->nRate))));
    }
    int l_nDone = 0;
    while (l_nDone < p_nSize && l_p->nDelivered < l_p->nSize) {
        // A cancel ends the write as a source that fails does: the library's writer then
        // winds down on its own path, and the drive is free once its status is idle.
        if (l_p->pCancel && l_p->pCancel->load()) {
            std::lock_guard<std::mutex> l_lock(l_p->mutex);
            l_p->dwError = ERROR_CANCELLED;
            l_p->strError = L"the write was cancelled";
            return -1;
        }
        // With a limit of 5000 and reads of 2048 bytes, two full reads give 4096; the third takes
        // 904, then comes round to this test with 5000 delivered and fails. An image no longer
        // than the limit ends the loop first and is written without the fault.
        if (l_p->nFailAfter && l_p->nDelivered >= *l_p->nFailAfter) {
            std::lock_guard<std::mutex> l_lock(l_p->mutex);
            l_p->dwError = ERROR_WRITE_FAULT;
            l_p->strError =
                L"the medium failed after " + std::to_wstring(l_p->nDelivered) + L" bytes";
            return -1;
        }
        DWORD l_nWant = static_cast<DWORD>(p_nSize - l_nDone);
        // Cuts the read so that it stops exactly at the limit. The test above has already returned
        // when the limit was reached, so the difference is at least 1.
        if (l_p->nFailAfter)
            l_nWant = static_cast<DWORD>(
                std::min<ULONGLONG>(l_nWant, *l_p->nFailAfter - l_p->nDelivered));
        DWORD l_nRead = 0;
        std::wstring l_strError;
        DWORD l_dw = l_p->pImage->Read(p_pBuffer + l_nDone, l_nWant, l_nRead, l_strError);
        if (l_dw) {
            std::lock_guard<std::mutex> l_lock(l_p->mutex);
            l_p->dwError = l_dw;
            l_p->strError = l_strError;
            return -1;
        }
        // The image ended before its stated size. The short count goes back to the library, and
        // WriteImage later finds that the delivered bytes do not match the size.
        if (l_nRead == 0) break;
        l_nDone += static_cast<int>(l_nRead);
        l_p->nDelivered += l_nRead;
        // Published after each piece, for the progress report and for the final check of
        // completeness.
        l_p->nRead = l_p->nDelivered;
    }
    return l_nDone;
}

// The library takes the length of the track from here, so it must match what FeedRead will
// deliver.
off_t FeedSize(lb::burn_source* p_pSource) {
    return static_cast<off_t>(FeedOf(p_pSource)->nSize);
}

// Reports success but changes nothing: the length is set by the image.
int FeedSetSize(lb::burn_source*, off_t) {
    return 1;
}

// Must not touch the data either. WriteImage declares its FeedData after the WriteSession, so it
// is already destroyed when the session's destructor releases the source.
void FeedFree(lb::burn_source*) {} // FeedData lives on the writer's stack

// The structure comes from calloc because the library releases it with free, and because callbacks
// not set here have to be null. The count of 1 is the reference WriteSession gives back; the track
// takes another of its own. Returns null when memory runs out.
lb::burn_source* NewFeed(FeedData* p_pData) {
    auto* l_p = static_cast<lb::burn_source*>(std::calloc(1, sizeof(lb::burn_source)));
    if (!l_p) return nullptr;
    l_p->refcount = 1;
    l_p->read = FeedRead;
    l_p->get_size = FeedSize;
    l_p->set_size = FeedSetSize;
    l_p->free_data = FeedFree;
    l_p->data = p_pData;
    return l_p;
}

// Expects an upper-case letter: E gives index 4, but a lower-case "a" would give 32 % 26 = 6, the
// mutex of G. Being static, the mutexes are shared by all callers in the process.
std::mutex& RecorderMutex(wchar_t p_cLetter) {
    static std::mutex s_mutexes[26];
    return s_mutexes[(p_cLetter - L'A') % 26];
}

// The libraries' objects of one write, released in the right order whatever happens.
struct WriteSession {
    lb::burn_drive_info* pInfos = nullptr;
    // Comes out of the pInfos list, so the list has to outlive it.
    lb::burn_drive* pDrive = nullptr;
    lb::burn_write_opts* pOpts = nullptr;
    lb::burn_disc* pDisc = nullptr;
    lb::burn_session* pSession = nullptr;
    lb::burn_track* pTrack = nullptr;
    lb::burn_source* pFeed = nullptr;
    // Members still null are skipped, so WriteImage can return at any step. The write options
    // refer to the drive and go before it; disc, session, track and source are counted references,
    // of which this drops the writer's own. The drive is released without ejecting, and the list
    // it came from goes last.
    ~WriteSession() {
        if (pOpts) lb::burn_write_opts_free(pOpts);
        if (pDisc) lb::burn_disc_free(pDisc);
        if (pSession) lb::burn_session_free(pSession);
        if (pTrack) lb::burn_track_free(pTrack);
        if (pFeed) lb::burn_source_free(pFeed);
        if (pDrive) lb::burn_drive_release(pDrive, 0);
        if (pInfos) lb::burn_drive_info_free(pInfos);
    }
};

// Kinds that can be written over from the start without being erased. A used disc of another kind
// is refused by WriteImage until it is blank again.
bool Overwritable(MediaKind p_kind) {
    return p_kind == MediaKind::DvdPlusRw || p_kind == MediaKind::DvdRam ||
           p_kind == MediaKind::BdRe;
}

} // namespace

// Blocks until the disc is written and read back. Up to the point where the image file is emptied,
// a refusal leaves the disc as it was; after that its old content is gone. When looking up the
// recorder or the medium fails, only the code is returned and p_strError stays empty.
DWORD WriteImage(wchar_t p_cLetter, ImageSource& p_image, const WriteOptions& p_options,
                 std::wstring& p_strError) {
    p_strError.clear();
    RecorderInfo l_recorder;
    if (DWORD l_dw = FindRecorder(p_cLetter, l_recorder)) return l_dw;
    const wchar_t l_cLetter = l_recorder.cLetter;
    // Does not wait: a second write to the same drive is told at once that it is busy. The lock is
    // held until the function returns, so it also covers rebuilding the view.
    std::unique_lock<std::mutex> l_recorderLock(RecorderMutex(l_cLetter), std::try_to_lock);
    if (!l_recorderLock.owns_lock()) {
        p_strError = L"the recorder is writing";
        return ERROR_BUSY;
    }

    // Runs the callback on the calling thread, so a slow one delays the next poll but not the
    // library's writing.
    auto l_report = [&](WriteProgress l_progress) {
        if (p_options.onProgress) p_options.onProgress(l_progress);
    };
    WriteProgress l_progress;
    l_progress.action = WriteAction::ValidatingMedia;
    l_report(l_progress);

    MediaInfo l_media;
    if (DWORD l_dw = GetMediaInfo(l_cLetter, l_media)) return l_dw;
    if (!l_media.HasDisc()) {
        p_strError = L"there is no disc in the drive";
        return ERROR_NO_MEDIA_IN_DRIVE;
    }
    if (!l_recorder.Writes(l_media.kind)) {
        p_strError = L"the recorder does not write " + MediaKindName(l_media.kind) + L" discs";
        return ERROR_NOT_SUPPORTED;
    }
    const bool l_bOverwrite = !l_media.bBlank && Overwritable(l_media.kind);
    if (!l_media.bBlank && !l_bOverwrite) {
        p_strError = L"the disc is not blank";
        return ERROR_WRITE_PROTECT;
    }
    const ULONGLONG l_nSize = p_image.Size();
    // A disc that is written over starts again at its beginning, so its whole capacity counts and
    // not just the unused part.
    const ULONGLONG l_nFree = l_bOverwrite ? l_media.nCapacityBytes : l_media.FreeBytes();
    if (l_nSize > l_nFree) {
        p_strError = L"the image (" + std::to_wstring(l_nSize) + L" bytes) is larger than the " +
                     L"free space of the disc (" + std::to_wstring(l_nFree) + L" bytes)";
        return ERROR_DISK_FULL;
    }
    // A limit of 0 means a drive that fails at once, so it is refused here with the old disc still
    // intact; larger limits take effect in FeedRead.
    if (l_recorder.nFailWriteAfter && *l_recorder.nFailWriteAfter == 0) {
        p_strError = L"the recorder does not respond";
        return ERROR_WRITE_FAULT;
    }
    if (lib::EnsureBurnLibrary() != 0) {
        p_strError = L"the recording library cannot start";
        return ERROR_GEN_FAILURE;
    }

    // The pseudo-drive starts from an empty file: a blank disc.
    const std::string l_strImage = ImageHostPath(l_cLetter);
    std::error_code l_ec;
    std::filesystem::create_directories(std::filesystem::path(l_strImage).parent_path(), l_ec);
    // The old files leave the drive letter before the write starts, so they are not shown while
    // their disc is being replaced. Errors of these calls are not checked; a folder that could not
    // be made shows up in the open below.
    std::filesystem::remove_all(ViewHostPath(l_cLetter), l_ec);
    {
        int l_fd = ::open(l_strImage.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (l_fd < 0) {
            p_strError = L"the disc image cannot be made";
            return ERROR_WRITE_FAULT;
        }
        ::close(l_fd);
    }

    l_progress.action = WriteAction::InitializingHardware;
    l_report(l_progress);
    WriteSession l_session;
    // The prefix makes libburn use a plain file as its drive.
    std::string l_strAddress = "stdio:" + l_strImage;
    // The library takes a writable char pointer, hence the address of the first character. The
    // final 1 asks for the tray to be loaded, which has no effect on a file.
    if (lb::burn_drive_scan_and_grab(&l_session.pInfos, &l_strAddress[0], 1) != 1 ||
        !l_session.pInfos) {
        p_strError = L"the recorder cannot be opened: " + text::Utf8ToWide(lib::TakeBurnMessages());
        return ERROR_NOT_READY;
    }
    l_session.pDrive = l_session.pInfos[0].drive;

    FeedData l_feed;
    l_feed.pImage = &p_image;
    l_feed.nSize = l_nSize;
    l_feed.nFailAfter = l_recorder.nFailWriteAfter;
    l_feed.nRate = l_recorder.nWriteRate;
    l_feed.pCancel = p_options.pCancel;
    // The objects are created in a row and tested together; if one is missing, the session's
    // destructor releases the others.
    l_session.pFeed = NewFeed(&l_feed);
    l_session.pOpts = lb::burn_write_opts_new(l_session.pDrive);
    l_session.pDisc = lb::burn_disc_create();
    l_session.pSession = lb::burn_session_create();
    l_session.pTrack = lb::burn_track_create();
    if (!l_session.pFeed || !l_session.pOpts || !l_session.pDisc || !l_session.pSession ||
        !l_session.pTrack) {
        p_strError = L"out of memory";
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // Plain data sectors with nothing added before or after; the 1 has an incomplete last sector
    // filled with zeros.
    lb::burn_track_define_data(l_session.pTrack, 0, 0, 1, BURN_MODE1);
    // Fed directly: the image has its own buffer, and the recording library's fifo would only
    // hand sectors over one by one between two more threads.
    lb::burn_track_set_source(l_session.pTrack, l_session.pFeed);
    lb::burn_session_add_track(l_session.pSession, l_session.pTrack, BURN_POS_END);
    lb::burn_disc_add_session(l_session.pDisc, l_session.pSession, BURN_POS_END);
    // There is no laser to calibrate on a file.
    lb::burn_write_opts_set_perform_opc(l_session.pOpts, 0);
    // Without closing, the disc is left open for further sessions.
    lb::burn_write_opts_set_multi(l_session.pOpts, p_options.bCloseMedia ? 0 : 1);
    lb::burn_write_opts_set_underrun_proof(l_session.pOpts, 1);
    // The value -1 turns off the forced flushes to the host disk, which would slow the write.
    lb::burn_write_opts_set_stdio_fsync(l_session.pOpts, -1);
    char l_szReasons[BURN_REASONS_LEN] = {};
    // Comes after the disc is put together and the options are set, because the library tests both
    // when it picks a write type. The reasons for a refusal are text it fills in.
    if (lb::burn_write_opts_auto_write_type(l_session.pOpts, l_session.pDisc, l_szReasons, 0) ==
        lb::BURN_WRITE_NONE) {
        p_strError = L"no way to write this disc: " + text::Utf8ToWide(l_szReasons);
        return ERROR_NOT_SUPPORTED;
    }

    l_progress.action = WriteAction::CalibratingPower;
    l_report(l_progress);

    const auto l_start = std::chrono::steady_clock::now();
    const LONG l_nSectors = static_cast<LONG>(l_nSize / kSectorBytes);
    // Returns at once; the writing goes on in a thread of the library.
    lb::burn_disc_write(l_session.pOpts, l_session.pDisc);
    // Until that thread has taken over, the drive reports that it is spawning, which is not yet
    // progress worth reporting.
    while (lb::burn_drive_get_status(l_session.pDrive, nullptr) == lb::BURN_DRIVE_SPAWNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (;;) {
        lb::burn_progress l_p;
        std::memset(&l_p, 0, sizeof(l_p));
        lb::burn_drive_status l_status = lb::burn_drive_get_status(l_session.pDrive, &l_p);
        // The only way out of the loop, for success, failure and cancel alike. The library's
        // thread uses l_feed and the caller's image until the drive is idle, so leaving earlier
        // would take them away from under it.
        if (l_status == lb::BURN_DRIVE_IDLE) break;
        const double l_dSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - l_start).count();
        // Starts afresh on each round, so that the time estimates are unset rather than stale
        // while no sector is written.
        l_progress = WriteProgress();
        l_progress.action = (l_status == lb::BURN_DRIVE_CLOSING_TRACK ||
                             l_status == lb::BURN_DRIVE_CLOSING_SESSION ||
                             l_status == lb::BURN_DRIVE_WRITING_LEADOUT)
                                ? WriteAction::Finalization
                                : WriteAction::WritingData;
        l_progress.nSectorCount = l_nSectors;
        l_progress.nLastWrittenLba = l_p.sector;
        // Counts what was taken from the image, which can run ahead of the sectors the drive
        // reports as written.
        l_progress.nLastReadLba = static_cast<LONG>(l_feed.nRead.load() / kSectorBytes);
        l_progress.nTotalSystemBuffer = static_cast<LONG>(l_p.buffer_capacity);
        l_progress.nFreeSystemBuffer = static_cast<LONG>(l_p.buffer_available);
        // Should more be available than the capacity, the min makes the used part 0; the plain
        // difference of unsigned values would wrap to a huge number.
        l_progress.nUsedSystemBuffer = static_cast<LONG>(
            l_p.buffer_capacity - std::min(l_p.buffer_capacity, l_p.buffer_available));
        l_progress.nElapsedSeconds = static_cast<LONG>(l_dSeconds);
        // Estimates by the rate so far: 1000 of 4000 sectors in 10 seconds give 40 in total and 30
        // remaining. The test also keeps the division from dividing by zero.
        if (l_p.sector > 0 && l_nSectors > 0) {
            const double l_dTotal = l_dSeconds * l_nSectors / l_p.sector;
            l_progress.nTotalSeconds = static_cast<LONG>(l_dTotal);
            l_progress.nRemainingSeconds = static_cast<LONG>(std::max(0.0, l_dTotal - l_dSeconds));
        }
        l_report(l_progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(p_options.nPollMs));
    }
    // A write that did not take the whole image (the library refused it, say) is no write. The
    // count is the one the feed publishes: the library's idle status orders nothing between its
    // writer thread and this one.
    const ULONGLONG l_nDelivered = l_feed.nRead.load();
    const bool l_bWroteWell =
        lb::burn_drive_wrote_well(l_session.pDrive) == 1 && l_nDelivered == l_nSize;
    const std::string l_strMessages = lib::TakeBurnMessages();

    // Based on the medium as it was before. It is marked as used whatever the outcome, since even
    // a failed write leaves the disc no longer blank.
    MediaInfo l_after = l_media;
    l_after.bBlank = false;
    // The drive shows the name the disc's own file system gives, as Windows reads it.
    l_after.strLabel = l_bWroteWell ? ImageVolumeLabel(l_strImage) : std::wstring();
    // After a failure, the used space is what the feed handed over up to then.
    l_after.nUsedBytes = l_bWroteWell ? l_nSize : l_nDelivered;
    {
        // The reading thread wrote the error under this mutex, so taking it here makes that write
        // visible.
        std::lock_guard<std::mutex> l_lock(l_feed.mutex);
        if (!l_bWroteWell || l_feed.dwError) {
            // The result is left aside, because the reason why the write failed matters more to
            // the caller. An error from the feed, such as a cancel, is likewise preferred to the
            // library's general messages.
            StoreMediaInfo(l_cLetter, l_after);
            if (l_feed.dwError) {
                p_strError = l_feed.strError;
                return l_feed.dwError;
            }
            p_strError = L"the write failed: " + text::Utf8ToWide(l_strMessages);
            return ERROR_WRITE_FAULT;
        }
    }
    // Has to come before RefreshDiscView, which reads the stored state again: a disc still marked
    // blank would get its view removed and not rebuilt.
    if (DWORD l_dw = StoreMediaInfo(l_cLetter, l_after)) return l_dw;
    l_progress = WriteProgress();
    l_progress.action = WriteAction::Completed;
    l_progress.nSectorCount = l_nSectors;
    l_progress.nLastWrittenLba = l_nSectors;
    l_progress.nLastReadLba = l_nSectors;
    // Completed is reported before the disc is read back, so the return code, and not this report,
    // is the final result.
    l_report(l_progress);
    if (DWORD l_dw = RefreshDiscView(l_cLetter)) {
        p_strError = L"the written disc cannot be read back";
        return l_dw;
    }
    return ERROR_SUCCESS;
}

// Also serves EraseMedia as the test of whether the disc can be erased at all. p_nSeconds is set
// only on success. A full erase of 681574400 bytes divided by 614400 gives 1109 seconds, rounded
// down; a quick one is put at 60 whatever the size.
DWORD EstimateEraseSeconds(wchar_t p_cLetter, bool p_bQuick, DWORD& p_nSeconds) {
    RecorderInfo l_recorder;
    if (DWORD l_dw = FindRecorder(p_cLetter, l_recorder)) return l_dw;
    MediaInfo l_media;
    if (DWORD l_dw = GetMediaInfo(l_recorder.cLetter, l_media)) return l_dw;
    if (!l_media.HasDisc()) return ERROR_NO_MEDIA_IN_DRIVE;
    if (!l_recorder.bWriter) return ERROR_NOT_SUPPORTED;
    if (!IsRewritable(l_media.kind)) return ERROR_INVALID_DATA;
    // A quick erase rewrites the lead-in only; a full one the whole disc at about 4x CD speed.
    p_nSeconds = p_bQuick ? 60 : static_cast<DWORD>(l_media.nCapacityBytes / (600 * 1024));
    return ERROR_SUCCESS;
}

// Erasing means deleting the image and the view and marking the medium blank. p_bQuick is only
// passed to the estimate, whose number is dropped, so quick and full leave the same result and
// neither takes the estimated time.
DWORD EraseMedia(wchar_t p_cLetter, bool p_bQuick) {
    DWORD l_nSeconds = 0;
    if (DWORD l_dw = EstimateEraseSeconds(p_cLetter, p_bQuick, l_nSeconds)) return l_dw;
    // RecorderMutex needs the upper-case letter, or a write to the same drive would hold a
    // different mutex.
    const wchar_t l_cLetter = static_cast<wchar_t>(std::towupper(p_cLetter));
    std::unique_lock<std::mutex> l_recorderLock(RecorderMutex(l_cLetter), std::try_to_lock);
    if (!l_recorderLock.owns_lock()) return ERROR_BUSY;
    MediaInfo l_media;
    // Read under the lock, after a write that may have changed it, since the whole record is
    // stored back below.
    if (DWORD l_dw = GetMediaInfo(l_cLetter, l_media)) return l_dw;
    std::error_code l_ec;
    // A disc without an image file is no error here: remove just finds nothing to do.
    std::filesystem::remove(ImageHostPath(l_cLetter), l_ec);
    std::filesystem::remove_all(ViewHostPath(l_cLetter), l_ec);
    // Kind and capacity stay as they were read; only what belongs to the content is reset.
    l_media.bBlank = true;
    l_media.nUsedBytes = 0;
    l_media.strLabel.clear();
    return StoreMediaInfo(l_cLetter, l_media);
}

} // namespace win::burn
