// Burning the program's ISO track: the track is walked into a disc image, which the recorder
// layer writes onto the disc, with the program's progress callbacks along the way.

#include "win/burn/nero/NeroApiState.h"
#include "win/burn/nero/NeroTrackSource.h"

#include "win/burn/DiscWriter.h"
#include "win/burn/ImageBuilder.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace win {

namespace {

// The wide name comes first because the narrow one can hold just the characters of the ANSI code
// page. With neither, the name is empty.
std::wstring NameOf(CNeroIsoEntry& p_entry) {
    const wchar_t* l_pszWide = p_entry.WideName();
    if (l_pszWide) return l_pszWide;
    const char* l_pszName = p_entry.GetName();
    return text::AnsiToWide(l_pszName ? l_pszName : "");
}

FILETIME TimeOf(CNeroIsoEntry& p_entry) {
    std::tm l_tm{};
    FILETIME l_ftLocal, l_ft;
    // The present time is fetched first, as the answer for an entry that has no time of its own.
    GetSystemTimeAsFileTime(&l_ft);
    if (!p_entry.GetTime(&l_tm)) return l_ft;
    SYSTEMTIME l_st;
    // std::tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    l_st.wYear = static_cast<WORD>(l_tm.tm_year + 1900);
    l_st.wMonth = static_cast<WORD>(l_tm.tm_mon + 1);
    l_st.wDay = static_cast<WORD>(l_tm.tm_mday);
    l_st.wHour = static_cast<WORD>(l_tm.tm_hour);
    l_st.wMinute = static_cast<WORD>(l_tm.tm_min);
    l_st.wSecond = static_cast<WORD>(l_tm.tm_sec);
    if (SystemTimeToFileTime(&l_st, &l_ftLocal) && LocalFileTimeToFileTime(&l_ftLocal, &l_ft))
        return l_ft;
    return l_ft;
}

// Wraps the program's callbacks so that the burn can call them without checking: a null progress
// structure or a null callback is passed over. It also walks the ISO track into the image builder,
// since failures there go to the log callback.
class Burner {
public:
    Burner(NeroProgress* p_pProgress) : m_pProgress(p_pProgress) {}

    void Phase(const std::string& p_strText) {
        if (m_pProgress && m_pProgress->pfnPhase)
            m_pProgress->pfnPhase(m_pProgress->pUserData, p_strText.c_str());
    }
    void Log(NeroLogKind p_type, const std::wstring& p_strText) {
        if (m_pProgress && m_pProgress->pfnLogLine)
            m_pProgress->pfnLogLine(m_pProgress->pUserData, p_type,
                                    text::WideToAnsi(p_strText).c_str());
    }
    // The program's progress callback; true when it asks to abort.
    bool Progress(DWORD p_dwPercent) {
        // Either callback can stop the burn: when the progress callback does not ask to abort, or
        // is not there, the abort callback still decides.
        if (m_pProgress && m_pProgress->pfnProgress &&
            m_pProgress->pfnProgress(m_pProgress->pUserData, p_dwPercent))
            return true;
        return Aborted();
    }
    void Idle() {
        NeroIdleCallback l_pIdle;
        void* l_pUserData;
        {
            // The callback is copied under the lock and called after its release. It may call the
            // API again, and locking the same std::mutex twice on one thread would hang.
            std::lock_guard<std::mutex> l_lock(nero::StateMutex());
            l_pIdle = nero::State().settings.pfnIdle;
            l_pUserData = nero::State().settings.pIdleUserData;
        }
        if (l_pIdle) l_pIdle(l_pUserData);
    }
    bool Aborted() {
        return m_pProgress && m_pProgress->pfnAborted &&
               m_pProgress->pfnAborted(m_pProgress->pUserData);
    }

    // Adds the iterator's entries below the image folder; false with the failure logged.
    bool AddEntries(burn::ImageBuilder& p_builder, CNeroIsoIterator* p_pIterator,
                    const std::wstring& p_strImageDir, int p_nDepth) {
        // Takes ownership of the iterator, so it is deleted on each way out. A null iterator
        // counts as an empty folder.
        std::unique_ptr<CNeroIsoIterator> l_pIter(p_pIterator);
        if (!l_pIter) return true;
        // A folder that lists itself would never end.
        if (p_nDepth > 64) return Refuse(p_strImageDir, L"folders nest too deep");
        for (CNeroIsoEntry* l_p = l_pIter->Current(); l_p;
             l_pIter->Next(), l_p = l_pIter->Current()) {
            // Top-level entries get a bare name, deeper ones the folder before it: "a", then
            // "a\b".
            const std::wstring l_strPath =
                (p_strImageDir.empty() ? L"" : p_strImageDir + L"\\") + NameOf(*l_p);
            const FILETIME l_ft = TimeOf(*l_p);
            // A negative length marks a folder. It is added before its contents, so an empty
            // folder gets onto the disc too and the entry's own time is kept.
            if (l_p->GetLength() < 0) {
                if (DWORD l_dw = p_builder.AddDirectory(l_strPath, &l_ft))
                    return Refuse(p_builder, l_dw);
                if (!AddEntries(p_builder, l_p->CreateIterator(), l_strPath, p_nDepth + 1))
                    return false;
                continue;
            }
            // The length is not negative here, so the cast keeps its value. The source gets a
            // handle of its own for this entry.
            auto l_pSource = std::make_shared<nero::NeroTrackSource>(
                l_p->CreateHandle(), static_cast<ULONGLONG>(l_p->GetLength()));
            if (DWORD l_dw = p_builder.AddFile(l_strPath, l_pSource, l_ft))
                return Refuse(p_builder, l_dw);
        }
        return true;
    }

    bool Refuse(burn::ImageBuilder& p_builder, DWORD p_dwError) {
        return Refuse(p_builder.ErrorPath(), p_builder.ErrorText());
    }
    // Returns false in every case, so that a caller can log the failure and leave in one
    // statement.
    bool Refuse(const std::wstring& p_strPath, const std::wstring& p_strText) {
        Log(NeroLogStop, p_strPath + L": " + p_strText);
        return false;
    }

private:
    NeroProgress* m_pProgress;
};

} // namespace

namespace nero {

DWORD BlankDisc(wchar_t p_cLetter) {
    return burn::EraseMedia(p_cLetter, true);
}

} // namespace nero

// Works in stages: the handle and the description are checked, the disc is made ready, the
// recorder is matched to it, the image is built in full, and last a second thread writes it. The
// program's callbacks run on the calling thread throughout.
NeroBurnResult NeroBurn(NeroDeviceHandle p_hDevice, int p_nFormat, void* p_pWriteCD,
                        DWORD p_dwFlags, DWORD p_dwSpeed, NeroProgress* p_pProgress) {
    if (!nero::IsOpen(p_hDevice) || p_hDevice->bVirtual) return NeroBurnInvalidDrive;
    if (p_nFormat != kNeroFormatIsoTrack) return NeroBurnUnknownFormat;
    auto* l_pWrite = static_cast<NeroWriteDescription*>(p_pWriteCD);
    if (!l_pWrite || !l_pWrite->pIsoTrack || l_pWrite->dwAudioTracks != 0)
        return NeroBurnUnknownFormat;
    const wchar_t l_cLetter = p_hDevice->cLetter;
    Burner l_burner(p_pProgress);

    burn::MediaInfo l_media;
    if (burn::GetMediaInfo(l_cLetter, l_media) != ERROR_SUCCESS) return NeroBurnInvalidDrive;
    // The program is asked once. The drive is then looked at again, and if it is still empty the
    // burn fails.
    if (!l_media.HasDisc()) {
        if (nero::AskUser(NeroDialogWaitForDisc, nullptr) != NeroDialogContinue ||
            burn::GetMediaInfo(l_cLetter, l_media) != ERROR_SUCCESS || !l_media.HasDisc())
            return NeroBurnFailed;
    }
    if (!l_media.bBlank) {
        // A written rewritable disc is erased only when the program agrees.
        if (!(p_dwFlags & kNeroBurnDetectWrittenRewritable) ||
            l_media.kind != burn::MediaKind::CdRw) {
            l_burner.Log(NeroLogStop, L"The disc is not empty");
            return NeroBurnFailed;
        }
        if (nero::AskUser(NeroDialogWrittenRewritable, nullptr) != NeroDialogContinue)
            return NeroBurnUserAbort;
        // The media information is read again after the erase, because the size limit below must
        // come from the blank disc's free bytes and not from the written one's.
        if (nero::BlankDisc(l_cLetter) != ERROR_SUCCESS ||
            burn::GetMediaInfo(l_cLetter, l_media) != ERROR_SUCCESS)
            return NeroBurnFailed;
    }
    burn::RecorderInfo l_recorder;
    if (burn::FindRecorder(l_cLetter, l_recorder) != ERROR_SUCCESS ||
        !l_recorder.Writes(l_media.kind))
        return NeroBurnDriveNotAllowed;
    // kNeroMediaNone accepts whatever disc is in the drive. Otherwise the bits must overlap: a
    // description that names just kNeroMediaCd refuses a CD-RW, whose bit is kNeroMediaCdRw.
    if (l_pWrite->media != kNeroMediaNone && !(l_pWrite->media & nero::MediaBitOf(l_media.kind)))
        return NeroBurnNotAllowed;

    // A fault a test can ask for: the first NeroBurnErrorTimes burns (all, without it) fail
    // with the code of NeroBurnError.
    const int l_nFault = nero::RecorderInt(l_cLetter, L"NeroBurnError", 0);
    if (l_nFault != 0) {
        std::lock_guard<std::mutex> l_lock(nero::StateMutex());
        auto l_it = nero::State().failuresLeft.find(l_cLetter);
        // The count is read from the settings at the first burn and then lives in the state until
        // NeroDone clears it. RecorderInt takes no lock itself, so it may be called while this one
        // is held.
        if (l_it == nero::State().failuresLeft.end())
            l_it = nero::State()
                       .failuresLeft
                       .emplace(l_cLetter, nero::RecorderInt(l_cLetter, L"NeroBurnErrorTimes", -1))
                       .first;
        if (l_it->second != 0) {
            // With a count of 1 the first burn fails and leaves 0, and the second goes through.
            // The default of -1 is not counted down, so every burn fails.
            if (l_it->second > 0) --l_it->second;
            return static_cast<NeroBurnResult>(l_nFault);
        }
    }

    l_burner.Phase("Preparing the image");
    burn::ImageBuilder l_builder;
    l_builder.SetVolumeName(NameOf(*l_pWrite->pIsoTrack));
    l_builder.SetSizeLimit(l_media.FreeBytes());
    if (!l_burner.AddEntries(l_builder, l_pWrite->pIsoTrack->CreateIterator(), L"", 0))
        return NeroBurnFailed;
    std::shared_ptr<burn::ImageStream> l_pImage;
    if (DWORD l_dw = l_builder.Build(l_pImage)) {
        l_burner.Refuse(l_builder, l_dw);
        return NeroBurnFailed;
    }
    if (l_burner.Aborted()) return NeroBurnUserAbort;

    // The write flag wins: with both flags set the burn is a real one.
    const bool l_bSimulate = (p_dwFlags & kNeroBurnSimulate) && !(p_dwFlags & kNeroBurnWrite);
    char l_szPhase[96];
    std::snprintf(l_szPhase, sizeof l_szPhase, "%s at %ux", l_bSimulate ? "Simulating" : "Writing",
                  p_dwSpeed == 0 ? 48u : static_cast<unsigned>(p_dwSpeed));
    l_burner.Phase(l_szPhase);
    // A simulation ends here, after the whole image has been built, so entries the builder refuses
    // fail it just as they fail a real burn.
    if (l_bSimulate) return l_burner.Progress(100) ? NeroBurnUserAbort : NeroBurnOk;

    // The recorder writes on a thread of its own; the program's callbacks run here, on the
    // caller's thread, since they keep its windows alive.
    std::atomic<ULONGLONG> l_nWritten{0};
    std::atomic<bool> l_bCancel{false};
    std::atomic<bool> l_bDone{false};
    // Rounds up, so a last partial sector counts as a whole one.
    const ULONGLONG l_nSectors = (l_pImage->Size() + burn::kSectorBytes - 1) / burn::kSectorBytes;
    burn::WriteOptions l_options;
    l_options.pCancel = &l_bCancel;
    l_options.onProgress = [&](const burn::WriteProgress& p_progress) {
        // Reports of other actions leave the count as it was, so the percentage follows the data
        // alone.
        if (p_progress.action == burn::WriteAction::WritingData && p_progress.nLastWrittenLba > 0)
            l_nWritten = static_cast<ULONGLONG>(p_progress.nLastWrittenLba);
    };
    std::wstring l_strError;
    DWORD l_dwWrite = ERROR_SUCCESS;
    // The thread works on locals of this function by reference, so no return may come between here
    // and the join. l_bDone is set last, when the result is already stored.
    std::thread l_writer([&] {
        l_dwWrite = burn::WriteImage(l_cLetter, *l_pImage, l_options, l_strError);
        l_bDone = true;
    });
    DWORD l_dwLastPercent = 0;
    while (!l_bDone) {
        const DWORD l_dwPercent =
            l_nSectors == 0
                ? 0
                : static_cast<DWORD>(std::min<ULONGLONG>(99, l_nWritten * 100 / l_nSectors));
        // Once the program has aborted, the write is winding down: it is not asked again.
        if (!l_bCancel && (l_dwPercent != l_dwLastPercent || l_dwPercent == 0)) {
            // At 0 percent the progress callback runs in each round, so the program hears from the
            // burn before any data is counted. Later it runs when the number changes, and in
            // between the abort callback is asked alone.
            if (l_burner.Progress(l_dwPercent)) l_bCancel = true;
            l_dwLastPercent = l_dwPercent;
        } else if (!l_bCancel && l_burner.Aborted()) {
            l_bCancel = true;
        }
        // Runs after an abort as well, so the program stays responsive until the writer has
        // stopped.
        l_burner.Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    l_writer.join();
    // Tested before the write's result: an error that follows from the cancelling is not logged as
    // a write error, and a write that still finished counts as aborted too.
    if (l_bCancel) return NeroBurnUserAbort;
    if (l_dwWrite != ERROR_SUCCESS) {
        l_burner.Log(NeroLogStop, l_strError.empty() ? L"Write error" : l_strError);
        return NeroBurnFailed;
    }
    // The answer is ignored, since the disc is already written and an abort comes too late.
    l_burner.Progress(100);
    l_burner.Log(NeroLogInfo, L"Burn process completed successfully");
    return NeroBurnOk;
}

} // namespace win
