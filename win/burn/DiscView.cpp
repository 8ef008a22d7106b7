/*
 * Turns the disc image of a recorder into a folder of ordinary host files, and reads an image's
 * volume name. RefreshDiscView decides from the recorder and its medium whether there is anything
 * to show, then ExtractImage imports the image with libisofs, Extract walks the imported tree and
 * CopyExtents copies the blocks of each file. The tree is built under a temporary name and renamed
 * to the view when it is complete; on failure neither old nor new view remains. ImageVolumeLabel
 * stands apart from this path and reads the descriptors directly, without libisofs.
 */
#include "win/burn/DiscView.h"

#include "win/burn/Libraries.h"
#include "win/burn/Media.h"
#include "win/burn/Recorders.h"
#include "win/core/Errors.h"

#include <libisofs/libisofs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win::burn {

namespace {

namespace stdfs = std::filesystem;

// Copies the file's extents of the image into a new host file: the bytes that are on the
// disc, not those of any source.
bool CopyExtents(int p_fdImage, IsoFile* p_pFile, const std::string& p_strTarget) {
    int l_nCount = 0;
    iso_file_section* l_pSections = nullptr;
    // The library allocates the section array and leaves it to the caller, hence the free on both
    // ways out. A large file can have several sections, which are joined in order. With none, the
    // target stays empty.
    int l_n = iso_file_get_old_image_sections(p_pFile, &l_nCount, &l_pSections, 0);
    int l_fd = ::open(p_strTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (l_fd < 0) {
        std::free(l_pSections);
        return false;
    }
    bool l_bOk = l_n >= 0;
    for (int l_i = 0; l_bOk && l_i < l_nCount; ++l_i) {
        // Block numbers count 2048-byte sectors: block 20 starts at byte 40960. The cast comes
        // before the multiplication because a 32-bit product would overflow from block 2097152 on,
        // at 4 GB.
        loff_t l_nIn = static_cast<loff_t>(l_pSections[l_i].block) * 2048;
        // The size is in bytes, so the padding after the end of the file in its last sector is not
        // copied.
        size_t l_nLeft = l_pSections[l_i].size;
        while (l_nLeft > 0) {
            // Moves l_nIn forward itself and, with no output offset given, writes at the position
            // of l_fd, so the sections follow one another. It may copy less than asked, which is
            // why it sits in a loop.
            ssize_t l_nDone = ::copy_file_range(p_fdImage, &l_nIn, l_fd, nullptr, l_nLeft, 0);
            if (l_nDone < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL)) {
                // Plain copy where the kernel cannot copy between these files.
                std::vector<char> l_buffer(1 << 20);
                size_t l_nWant = std::min(l_nLeft, l_buffer.size());
                // Unlike the call above, pread leaves the offset alone, so it is advanced by hand
                // below. A write that takes fewer bytes than were read counts as a failure.
                l_nDone = ::pread(p_fdImage, l_buffer.data(), l_nWant, l_nIn);
                if (l_nDone > 0 && ::write(l_fd, l_buffer.data(), l_nDone) != l_nDone) l_nDone = -1;
                if (l_nDone > 0) l_nIn += l_nDone;
            }
            if (l_nDone <= 0) {
                l_bOk = false; // the image ends before the file: a damaged disc
                break;
            }
            l_nLeft -= static_cast<size_t>(l_nDone);
        }
    }
    std::free(l_pSections);
    // Some file systems report a failed write only on close, so its result counts too.
    if (::close(l_fd) != 0) l_bOk = false;
    return l_bOk;
}

// Sets access and write time to the same whole second. A failure is ignored: a file with another
// date is still a readable file.
void SetTimes(const std::string& p_strPath, time_t p_tWrite) {
    struct timespec l_times[2];
    l_times[0].tv_sec = l_times[1].tv_sec = p_tWrite;
    l_times[0].tv_nsec = l_times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, p_strPath.c_str(), l_times, 0);
}

// Expects p_strTarget to exist and fills it depth first. It stops at the first failure and leaves
// what it has made; RefreshDiscView removes the partial tree.
bool Extract(int p_fdImage, IsoDir* p_pDir, const std::string& p_strTarget) {
    IsoDirIter* l_pIter = nullptr;
    if (iso_dir_get_children(p_pDir, &l_pIter) < 0) return false;
    bool l_bOk = true;
    IsoNode* l_pNode = nullptr;
    while (l_bOk && iso_dir_iter_next(l_pIter, &l_pNode) == 1) {
        const char* l_pszName = iso_node_get_name(l_pNode);
        // Such a name cannot be a single entry of the folder: a slash would make the path point to
        // another level. The node is skipped and the rest goes on.
        if (!l_pszName || !*l_pszName || std::string(l_pszName).find('/') != std::string::npos)
            continue;
        const std::string l_strPath = p_strTarget + "/" + l_pszName;
        switch (iso_node_get_type(l_pNode)) {
        case LIBISO_DIR:
            // The folder must be there before its children, and mkdir also fails when the name is
            // already taken, which ends the extraction.
            l_bOk = ::mkdir(l_strPath.c_str(), 0755) == 0 &&
                    Extract(p_fdImage, reinterpret_cast<IsoDir*>(l_pNode), l_strPath);
            // Done after the descent, because creating the children changes the folder's write
            // time.
            SetTimes(l_strPath, iso_node_get_mtime(l_pNode));
            break;
        case LIBISO_FILE:
            l_bOk = CopyExtents(p_fdImage, reinterpret_cast<IsoFile*>(l_pNode), l_strPath);
            // Read-only, as the files of a CD are (the owner's write bit is the attribute).
            ::chmod(l_strPath.c_str(), 0444);
            // The owner may set the times in spite of the read-only mode.
            SetTimes(l_strPath, iso_node_get_mtime(l_pNode));
            break;
        default:
            break; // links and devices have no place on a Windows drive
        }
    }
    iso_dir_iter_free(l_pIter);
    return l_bOk;
}

// Gives success only after the whole tree was copied. Other outcomes after the image was opened
// keep the starting value ERROR_INVALID_DATA, so the steps in between need no codes of their own.
DWORD ExtractImage(const std::string& p_strImage, const std::string& p_strTarget) {
    if (lib::EnsureIsoLibrary() != 0) return ERROR_GEN_FAILURE;
    // Serves libisofs for reading the directory tree; the contents of the files are copied through
    // a descriptor of their own, opened further down.
    IsoDataSource* l_pSource = nullptr;
    if (iso_data_source_new_from_file(p_strImage.c_str(), &l_pSource) < 0)
        return ERROR_INVALID_DATA;
    IsoReadOpts* l_pOpts = nullptr;
    IsoImage* l_pImage = nullptr;
    DWORD l_dwResult = ERROR_INVALID_DATA;
    if (iso_read_opts_new(&l_pOpts, 0) >= 0 && iso_image_new("view", &l_pImage) >= 0) {
        // The Joliet names are the ones Windows shows.
        iso_read_opts_set_preferjoliet(l_pOpts, 1);
        // Checksums are not used here, so the import does not load them.
        iso_read_opts_set_no_md5(l_pOpts, 1);
        IsoReadImageFeatures* l_pFeatures = nullptr;
        if (iso_image_import(l_pImage, l_pSource, l_pOpts, &l_pFeatures) >= 0) {
            int l_fd = ::open(p_strImage.c_str(), O_RDONLY | O_CLOEXEC);
            if (l_fd >= 0) {
                // The root belongs to the image and is not released separately, so the walk has to
                // end before the image is released below.
                bool l_bOk = Extract(l_fd, iso_image_get_root(l_pImage), p_strTarget);
                ::close(l_fd);
                l_dwResult = l_bOk ? ERROR_SUCCESS : ERROR_INVALID_DATA;
            }
        }
        if (l_pFeatures) iso_read_image_features_destroy(l_pFeatures);
    }
    if (l_pImage) iso_image_unref(l_pImage);
    if (l_pOpts) iso_read_opts_free(l_pOpts);
    iso_data_source_unref(l_pSource);
    return l_dwResult;
}

// A path that does not exist is no error, and the error_code form does not throw, so callers can
// use it without checking first.
void RemoveTree(const std::string& p_strPath) {
    std::error_code l_ec;
    stdfs::remove_all(p_strPath, l_ec);
}

// A volume identifier: 32 bytes, padded with spaces.
std::wstring TrimmedLabel(std::wstring p_str) {
    while (!p_str.empty() && (p_str.back() == L' ' || p_str.back() == 0)) p_str.pop_back();
    // Only the tail is cut: "MY DISC" and 25 padding spaces come back as the 7 characters, with
    // the inner space kept.
    return p_str;
}

} // namespace

// Returns an empty name when the file cannot be opened or holds no descriptors.
std::wstring ImageVolumeLabel(const std::string& p_strHostImage) {
    int l_fd = ::open(p_strHostImage.c_str(), O_RDONLY | O_CLOEXEC);
    if (l_fd < 0) return std::wstring();
    std::wstring l_strPrimary, l_strJoliet;
    unsigned char l_sector[2048];
    // The volume descriptors start at sector 16 and end with the terminator (type 255).
    for (off_t l_nSector = 16; l_nSector < 16 + 32; ++l_nSector) {
        // Sector 16 is byte 32768. A short read, a missing "CD001" mark or the terminator ends the
        // search and keeps what was found so far; the limit of 32 sectors ends it for an image
        // without a terminator.
        if (::pread(l_fd, l_sector, sizeof l_sector, l_nSector * 2048) !=
                static_cast<ssize_t>(sizeof l_sector) ||
            std::memcmp(l_sector + 1, "CD001", 5) != 0 || l_sector[0] == 255)
            break;
        // The primary descriptor holds the name in bytes 40 to 71, one byte per character.
        if (l_sector[0] == 1) {
            l_strPrimary = TrimmedLabel(std::wstring(l_sector + 40, l_sector + 72));
        } else if (l_sector[0] == 2 && l_sector[88] == '%' && l_sector[89] == '/' &&
                   (l_sector[90] == '@' || l_sector[90] == 'C' || l_sector[90] == 'E')) {
            // Joliet: UCS-2, big-endian.
            std::wstring l_str;
            // The same 32 bytes hold 16 characters here, high byte first: 0x00 0x41 gives "A". The
            // escape sequence tested above is what tells a Joliet descriptor from other
            // supplementary ones.
            for (int l_i = 40; l_i < 72; l_i += 2)
                l_str += static_cast<wchar_t>((l_sector[l_i] << 8) | l_sector[l_i + 1]);
            l_strJoliet = TrimmedLabel(l_str);
        }
    }
    ::close(l_fd);
    // Joliet is preferred, as it is for the file names in ExtractImage. A blank Joliet name was
    // trimmed to nothing and so gives way to the primary one.
    return l_strJoliet.empty() ? l_strPrimary : l_strJoliet;
}

// Relies on the stored medium state, so a caller that has just written a disc must store that
// state first.
DWORD RefreshDiscView(wchar_t p_cLetter) {
    RecorderInfo l_recorder;
    if (DWORD l_dw = FindRecorder(p_cLetter, l_recorder)) return l_dw;
    MediaInfo l_media;
    if (DWORD l_dw = GetMediaInfo(l_recorder.cLetter, l_media)) return l_dw;
    const std::string l_strView = ViewHostPath(l_recorder.cLetter);
    const std::string l_strImage = ImageHostPath(l_recorder.cLetter);
    std::error_code l_ec;
    // With the error_code form, a check that fails counts as no image.
    const bool l_bHasImage = stdfs::exists(l_strImage, l_ec);
    // An empty drive or a blank disc shows nothing, even if an image file is still there.
    if (!l_media.HasDisc() || l_media.bBlank) {
        RemoveTree(l_strView);
        return ERROR_SUCCESS;
    }
    if (!l_bHasImage) return ERROR_SUCCESS; // a written disc the machine describes itself

    // Built beside the view and swapped in, so that a reader never sees half a disc.
    const std::string l_strNew = l_strImage + ".view";
    // Clears what an interrupted run may have left, since mkdir would fail on an existing folder.
    RemoveTree(l_strNew);
    if (::mkdir(l_strNew.c_str(), 0755) != 0) return ERROR_WRITE_FAULT;
    DWORD l_dw = ExtractImage(l_strImage, l_strNew);
    // A folder cannot be renamed onto one that has entries, so the old view goes first. It also
    // goes when the extraction failed, so that the drive does not go on showing files of an
    // earlier disc.
    RemoveTree(l_strView);
    if (l_dw) {
        RemoveTree(l_strNew); // an unreadable disc: the drive is not ready
        return l_dw;
    }
    // A rename works within one file system only, so the image and the view have to lie on the
    // same one.
    stdfs::rename(l_strNew, l_strView, l_ec);
    return l_ec ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
}

} // namespace win::burn
