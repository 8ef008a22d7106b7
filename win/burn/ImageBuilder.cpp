/*
 * Collects files and folders into a libisofs tree held in memory and turns that tree into a stream
 * from which a disc image is read. Adding an entry checks its name, counts its space and hangs a
 * node in the tree; file contents are read later, when the library pulls them through the stream
 * callbacks while the image is produced. A file that fails, shrinks or grows by then cannot stop
 * the library in the middle of its layout, so the callbacks still deliver the reserved length and
 * note the trouble in one ImageFailure, shared by the builder, its file streams and the finished
 * ImageStream. The size limit is checked against an estimate during adding and against the real
 * size in Build.
 */
#include "win/burn/ImageBuilder.h"

#include "win/burn/Libraries.h"
#include "win/burn/Media.h"
#include "win/burn/WinFileSource.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/Find.h"
#include "win/machine/PathMap.h"
#include "win/text/Encoding.h"

#include <libisofs/libisofs.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

// The library's stream object; its header declares it for C only.
struct iso_stream {
    // The library reaches these members by position, so their order and types must match its own C
    // struct. The first is named klass because "class" is a keyword in C++.
    IsoStreamIface* klass;
    int refcount;
    void* data;
};

namespace win::burn {

namespace {

// Seconds since 1970 of a FILETIME (100 ns since 1601).
time_t UnixTime(const FILETIME& p_ft) {
    // Times up to the 1970 epoch become 0; without that test the unsigned subtraction would wrap
    // to a huge date. One second after the epoch, 116444736010000000, gives 1.
    const ULONGLONG l_n = FileTimeToU64(p_ft);
    const ULONGLONG l_nEpoch = 116444736000000000ull;
    return l_n <= l_nEpoch ? 0 : static_cast<time_t>((l_n - l_nEpoch) / 10000000ull);
}

// One file's data as the image library reads it, buffered so that its sector-sized reads
// become large reads of the file.
struct StreamData {
    std::shared_ptr<DataSource> pSource;
    // Shared with the builder and with the image stream, so a failure noted while the image is
    // produced is seen by whoever reads the image.
    std::shared_ptr<ImageFailure> pFailure;
    ino_t nIno = 0;
    std::vector<unsigned char> buffer;
    // Bytes of the buffer from nBufferPos up to nBufferLen are read from the source but not yet
    // handed out; equal values mean that the buffer must be refilled.
    size_t nBufferPos = 0;
    size_t nBufferLen = 0;
    // Bytes handed to the library since the stream was opened, zero padding included. It never
    // passes the source's Size().
    ULONGLONG nDelivered = 0;
    bool bOpen = false;
    // Set when the source could not be opened or gave out early. From then on the source is not
    // read again and the rest of the reserved length is filled with zeros.
    bool bEnded = false;
    bool bSourceEnded = false; // a read came back short: the file ended there
    bool bLengthChecked = false;
};

StreamData* DataOf(IsoStream* p_pStream) {
    return static_cast<StreamData*>(p_pStream->data);
}

// Once the reserved length has gone out, the file must end there: bytes beyond it would be
// missing from the disc without a word.
void CheckEndsWhereReserved(StreamData* p_p) {
    // Runs at most once per opening. A stream that has already failed is left out, as its failure
    // is recorded and its source is no longer read.
    if (p_p->bLengthChecked || p_p->bEnded) return;
    p_p->bLengthChecked = true;
    // Bytes left in the buffer already prove that the file is longer than reserved. Only with an
    // empty buffer, and no short read before, is one more byte asked of the source.
    bool l_bMore = p_p->nBufferPos < p_p->nBufferLen;
    if (!l_bMore && !p_p->bSourceEnded) {
        unsigned char l_c;
        DWORD l_nRead = 0;
        l_bMore = p_p->pSource->Read(&l_c, 1, l_nRead) == ERROR_SUCCESS && l_nRead > 0;
    }
    if (l_bMore)
        p_p->pFailure->Record(ERROR_INVALID_DATA, p_p->pSource->Describe(),
                              L"the file grew after the image was laid out (" +
                                  std::to_wstring(p_p->pSource->Size()) + L" bytes)");
}

int StreamOpen(IsoStream* p_pStream) {
    StreamData* l_p = DataOf(p_pStream);
    // All reading state starts afresh, because StreamRepeatable promises the library that a stream
    // can be closed, opened again and read from the start.
    l_p->nBufferPos = l_p->nBufferLen = 0;
    l_p->nDelivered = 0;
    l_p->bEnded = false;
    l_p->bSourceEnded = false;
    l_p->bLengthChecked = false;
    DWORD l_dw = l_p->pSource->Open();
    if (l_dw) {
        l_p->pFailure->Record(l_dw, l_p->pSource->Describe(), L"the file cannot be read");
        // Opening "succeeds" so that the image goes on; the failure ends the image instead.
        l_p->bEnded = true;
    }
    l_p->bOpen = true;
    // The buffer exists only between open and close, so an image of many thousand files does not
    // hold 256 KB for each of them.
    if (l_p->buffer.empty()) l_p->buffer.resize(256 * 1024);
    // An empty file is never read.
    if (l_p->pSource->Size() == 0) CheckEndsWhereReserved(l_p);
    return ISO_SUCCESS;
}

int StreamClose(IsoStream* p_pStream) {
    StreamData* l_p = DataOf(p_pStream);
    if (l_p->bOpen) l_p->pSource->Close();
    l_p->bOpen = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<unsigned char>().swap(l_p->buffer);
    return ISO_SUCCESS;
}

// The library lays out the image from this length before any data are read, so StreamRead has to
// deliver exactly as much.
off_t StreamSize(IsoStream* p_pStream) {
    return static_cast<off_t>(DataOf(p_pStream)->pSource->Size());
}

// Delivers exactly the size the image reserved: a file that shrank or failed is padded with
// zeros and recorded as failed, one that grew is cut and recorded too, so that the image
// fails instead of a disc that lacks data.
int StreamRead(IsoStream* p_pStream, void* p_pBuffer, size_t p_nCount) {
    StreamData* l_p = DataOf(p_pStream);
    if (!l_p->bOpen) return ISO_FILE_NOT_OPENED;
    const ULONGLONG l_nSize = l_p->pSource->Size();
    auto* l_pOut = static_cast<unsigned char*>(p_pBuffer);
    size_t l_nDone = 0;
    // Example with 5000 bytes reserved, reads of 2048 and a file now 3000 long: the first call
    // copies 2048; the second copies 952, finds the source at its end, records the failure and
    // adds 1096 zeros; the third adds the last 904. The call after that returns 0, the end of the
    // stream.
    while (l_nDone < p_nCount && l_p->nDelivered < l_nSize) {
        if (l_p->nBufferPos == l_p->nBufferLen) {
            // Tested only once the buffer is used up, so the bytes read before a failure still go
            // out ahead of the zeros.
            if (l_p->bEnded) {
                size_t l_nPad = static_cast<size_t>(
                    std::min<ULONGLONG>(p_nCount - l_nDone, l_nSize - l_p->nDelivered));
                std::memset(l_pOut + l_nDone, 0, l_nPad);
                l_nDone += l_nPad;
                l_p->nDelivered += l_nPad;
                break;
            }
            DWORD l_nRead = 0;
            DWORD l_dw = l_p->pSource->Read(l_p->buffer.data(),
                                            static_cast<DWORD>(l_p->buffer.size()), l_nRead);
            if (l_dw || l_nRead == 0) {
                l_p->pFailure->Record(l_dw ? l_dw : ERROR_HANDLE_EOF, l_p->pSource->Describe(),
                                      l_dw ? L"" : L"the file shrank after the image was laid out");
                l_p->bEnded = true;
                // Back to the top of the loop, where bEnded now leads to the padding.
                continue;
            }
            l_p->nBufferPos = 0;
            l_p->nBufferLen = l_nRead;
            l_p->bSourceEnded = l_nRead < l_p->buffer.size();
        }
        size_t l_n = std::min(p_nCount - l_nDone, l_p->nBufferLen - l_p->nBufferPos);
        // Cuts a file that grew at its reserved size. What remains in the buffer is then what
        // CheckEndsWhereReserved finds.
        l_n = static_cast<size_t>(std::min<ULONGLONG>(l_n, l_nSize - l_p->nDelivered));
        std::memcpy(l_pOut + l_nDone, l_p->buffer.data() + l_p->nBufferPos, l_n);
        l_p->nBufferPos += l_n;
        l_nDone += l_n;
        l_p->nDelivered += l_n;
    }
    if (l_p->nDelivered == l_nSize) CheckEndsWhereReserved(l_p);
    return static_cast<int>(l_nDone);
}

// Answers yes because StreamOpen can start the source over at any time.
int StreamRepeatable(IsoStream*) {
    return 1;
}

// The library takes entries with equal ids for one file and stores its data once. The distinct
// inode number from NewStream keeps every stream apart, even two made from the same source.
void StreamId(IsoStream* p_pStream, unsigned int* p_pFs, dev_t* p_pDev, ino_t* p_pIno) {
    *p_pFs = 0x51560001; // a file-system id of our own: no two entries count as one file
    *p_pDev = 0;
    *p_pIno = DataOf(p_pStream)->nIno;
}

// Deletes only the data this code allocated; the IsoStream itself is released by the library when
// the last reference goes.
void StreamFree(IsoStream* p_pStream) {
    delete DataOf(p_pStream);
}

// The entries stand in the order of the library's struct. Interface version 0 ends with the free
// function, so the library does not call the null slots after it.
IsoStreamIface g_streamClass = {0,
                                {'q', 'v', 'f', 's'},
                                StreamOpen,
                                StreamClose,
                                StreamSize,
                                StreamRead,
                                StreamRepeatable,
                                StreamId,
                                StreamFree,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr};

IsoStream* NewStream(std::shared_ptr<DataSource> p_pSource,
                     std::shared_ptr<ImageFailure> p_pFailure) {
    // Counts across all builders in the process, and is atomic so that builders on different
    // threads do not draw the same number.
    static std::atomic<ino_t> s_nNextIno{1};
    // Allocated with calloc, not new, because the library releases the object with free().
    auto* l_pStream = static_cast<IsoStream*>(std::calloc(1, sizeof(IsoStream)));
    if (!l_pStream) return nullptr;
    auto* l_pData = new StreamData;
    l_pData->pSource = std::move(p_pSource);
    l_pData->pFailure = std::move(p_pFailure);
    l_pData->nIno = s_nNextIno++;
    l_pStream->klass = &g_streamClass;
    l_pStream->refcount = 1;
    l_pStream->data = l_pData;
    return l_pStream;
}

// Joliet holds names of up to 103 characters (with the long-name extension).
constexpr size_t kMaxJolietName = 103;

DWORD CheckDiscName(const std::wstring& p_strName, std::wstring& p_strWhy) {
    // Whatever Joliet cannot keep the image library changes on the disc, silently, and the
    // file would be missing under its own name.
    for (wchar_t l_c : p_strName) {
        // Covers both widths of wchar_t: with 32 bits such a character is a single value above
        // 0xFFFF, with 16 bits it shows as a surrogate from 0xD800 to 0xDFFF.
        const auto l_n = static_cast<unsigned long>(l_c);
        if (l_n > 0xFFFF || (l_n >= 0xD800 && l_n <= 0xDFFF)) {
            p_strWhy = L"the name holds a character beyond U+FFFF, which a disc cannot keep";
            return ERROR_INVALID_NAME;
        }
        // Has to come before the wcschr test: wcschr also matches the terminating zero of its
        // string, so a null character would be reported there as a forbidden sign.
        if (l_n < 0x20) {
            p_strWhy = L"the name holds a control character, which a disc cannot keep";
            return ERROR_INVALID_NAME;
        }
        if (std::wcschr(L"*/:;?\\", l_c)) {
            p_strWhy =
                L"the name holds \"" + std::wstring(1, l_c) + L"\", which a disc cannot keep";
            return ERROR_INVALID_NAME;
        }
    }
    // A name of 103 characters passes, one of 104 does not. Unsuitable characters are reported
    // first, even in a name that is also too long.
    if (p_strName.size() > kMaxJolietName) {
        p_strWhy = L"the name is too long for a disc (" + std::to_wstring(p_strName.size()) +
                   L" characters, at most " + std::to_wstring(kMaxJolietName) + L")";
        return ERROR_FILENAME_EXCED_RANGE;
    }
    return ERROR_SUCCESS;
}

std::wstring LibraryText(int p_nCode) {
    const char* l_psz = iso_error_to_msg(p_nCode);
    return text::Utf8ToWide(l_psz ? l_psz : "image library failure");
}

DWORD Win32FromIso(int p_nCode) {
    // The library's codes are negative as int, while its constants are written as unsigned
    // hexadecimal values; the cast makes the two comparable as case labels.
    switch (static_cast<unsigned>(p_nCode)) {
    case ISO_NODE_NAME_NOT_UNIQUE:
        return ERROR_ALREADY_EXISTS;
    case ISO_OUT_OF_MEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ISO_WRONG_ARG_VALUE:
    case ISO_NULL_POINTER:
        return ERROR_INVALID_PARAMETER;
    case ISO_RR_NAME_TOO_LONG:
    case ISO_RR_NAME_RESERVED:
        return ERROR_INVALID_NAME;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace

ImageBuilder::ImageBuilder() : m_pFailure(std::make_shared<ImageFailure>()) {
    // A constructor cannot return a code: when the library or the image is not to be had, m_pImage
    // stays null, and FindDir and Build report it as ERROR_NOT_ENOUGH_MEMORY.
    if (lib::EnsureIsoLibrary() == 0) iso_image_new("QUOVANE", &m_pImage);
    if (m_pImage) iso_image_set_ignore_aclea(m_pImage, 3);
}

ImageBuilder::~ImageBuilder() {
    if (m_pImage) iso_image_unref(m_pImage);
}

void ImageBuilder::SetVolumeName(const std::wstring& p_strName) {
    if (m_pImage) iso_image_set_volume_id(m_pImage, text::WideToUtf8(p_strName).c_str());
}

void ImageBuilder::SetFileSystems(bool p_bJoliet, bool p_bRockRidge) {
    m_bJoliet = p_bJoliet;
    m_bRockRidge = p_bRockRidge;
}

// Keeps path and text for the caller to fetch and hands the code back, so that an error exit is a
// single return statement.
DWORD ImageBuilder::Fail(DWORD p_dwError, const std::wstring& p_strPath,
                         const std::wstring& p_strText) {
    m_strErrorPath = p_strPath;
    m_strErrorText = p_strText;
    return p_dwError;
}

ULONGLONG ImageBuilder::EstimatedBytes() const {
    // Volume descriptors and path tables, then a directory record set per folder in each
    // name tree, then the data.
    const ULONGLONG l_nTrees = m_bJoliet ? 2 : 1;
    // With Joliet, one folder and ten files, and sectors of 2048 bytes: (40 + 2 * 2 * 2) sectors
    // are 98304 bytes, the file records add 2 * 10 * 128 = 2560, and the data come on top. The + 1
    // stands for the root folder.
    return (40 + l_nTrees * (m_nDirs + 1) * 2) * kSectorBytes + l_nTrees * m_nFiles * 128 +
           m_nDataBytes;
}

DWORD ImageBuilder::Reserve(ULONGLONG p_nBytes, const std::wstring& p_strPath) {
    // Data occupy whole sectors: 5000 bytes count as 6144, and an empty file as nothing.
    const ULONGLONG l_nSectors = (p_nBytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    m_nDataBytes += l_nSectors;
    // A limit of 0 means no limit. The bytes are added first so that the estimate includes them,
    // and taken off again on refusal, so that a smaller file can still be tried.
    if (m_nSizeLimit && EstimatedBytes() > m_nSizeLimit) {
        m_nDataBytes -= l_nSectors;
        return Fail(ERROR_DISK_FULL, p_strPath, L"the image would be larger than the medium");
    }
    return ERROR_SUCCESS;
}

DWORD ImageBuilder::FindDir(const std::wstring& p_strImagePath, Iso_Dir*& p_pDir) {
    if (!m_pImage) return Fail(ERROR_NOT_ENOUGH_MEMORY, p_strImagePath, L"no image");
    IsoDir* l_pDir = iso_image_get_root(m_pImage);
    for (const std::wstring& l_strElement : path::SplitElements(p_strImagePath)) {
        IsoNode* l_pNode = nullptr;
        // The lookup returns 1 only for a name that was found; 0 (none) and negative codes
        // (errors) both end as ERROR_PATH_NOT_FOUND, as does a file standing where a folder is
        // needed.
        if (iso_dir_get_node(l_pDir, text::WideToUtf8(l_strElement).c_str(), &l_pNode) != 1 ||
            iso_node_get_type(l_pNode) != LIBISO_DIR)
            return Fail(ERROR_PATH_NOT_FOUND, p_strImagePath, L"no such folder in the image");
        l_pDir = reinterpret_cast<IsoDir*>(l_pNode);
    }
    p_pDir = l_pDir;
    return ERROR_SUCCESS;
}

DWORD ImageBuilder::SplitParent(const std::wstring& p_strImagePath, Iso_Dir*& p_pParent,
                                std::string& p_strName) {
    std::vector<std::wstring> l_elements = path::SplitElements(p_strImagePath);
    if (l_elements.empty()) return Fail(ERROR_INVALID_NAME, p_strImagePath, L"no name");
    std::wstring l_strParent;
    for (size_t l_i = 0; l_i + 1 < l_elements.size(); ++l_i) l_strParent += l_elements[l_i] + L"\\";
    if (DWORD l_dw = FindDir(l_strParent, p_pParent)) return l_dw;
    if (DWORD l_dw = CheckName(p_pParent, l_elements.back(), p_strImagePath)) return l_dw;
    p_strName = text::WideToUtf8(l_elements.back());
    return ERROR_SUCCESS;
}

DWORD ImageBuilder::CheckName(Iso_Dir* p_pDir, const std::wstring& p_strName,
                              const std::wstring& p_strPath) {
    std::wstring l_strWhy;
    if (DWORD l_dw = CheckDiscName(p_strName, l_strWhy)) return Fail(l_dw, p_strPath, l_strWhy);
    // Windows finds a name without regard to case: of two such names on a disc only one could
    // ever be opened.
    const auto l_dir = m_names.find(p_pDir);
    if (l_dir == m_names.end()) return ERROR_SUCCESS;
    const auto l_other = l_dir->second.find(text::ToUpper(p_strName));
    if (l_other == l_dir->second.end()) return ERROR_SUCCESS;
    if (l_other->second == p_strName)
        return Fail(ERROR_ALREADY_EXISTS, p_strPath,
                    L"the folder on the disc holds this name already");
    return Fail(ERROR_ALREADY_EXISTS, p_strPath,
                L"the folder on the disc holds \"" + l_other->second +
                    L"\", a name that differs from it only in case");
}

void ImageBuilder::RememberName(Iso_Dir* p_pDir, const std::wstring& p_strName) {
    // To be called after every node that was added, and only then: a name left out here would let
    // a later one that differs only in case slip past CheckName.
    m_names[p_pDir].emplace(text::ToUpper(p_strName), p_strName);
}

DWORD ImageBuilder::AddDirectory(const std::wstring& p_strImagePath, const FILETIME* p_pTime) {
    IsoDir* l_pParent = nullptr;
    std::string l_strName;
    if (DWORD l_dw = SplitParent(p_strImagePath, l_pParent, l_strName)) return l_dw;
    IsoDir* l_pDir = nullptr;
    int l_n = iso_tree_add_new_dir(l_pParent, l_strName.c_str(), &l_pDir);
    if (l_n < 0) return Fail(Win32FromIso(l_n), p_strImagePath, LibraryText(l_n));
    RememberName(l_pParent, text::Utf8ToWide(l_strName));
    // Read and search for everyone, write for nobody, as suits a finished disc.
    iso_node_set_permissions(reinterpret_cast<IsoNode*>(l_pDir), S_IFDIR | 0555);
    if (p_pTime) {
        time_t l_t = UnixTime(*p_pTime);
        iso_node_set_mtime(reinterpret_cast<IsoNode*>(l_pDir), l_t);
        iso_node_set_atime(reinterpret_cast<IsoNode*>(l_pDir), l_t);
        iso_node_set_ctime(reinterpret_cast<IsoNode*>(l_pDir), l_t);
    }
    ++m_nDirs;
    return ERROR_SUCCESS;
}

DWORD ImageBuilder::AddFile(const std::wstring& p_strImagePath, std::shared_ptr<DataSource> p_pData,
                            const FILETIME& p_time) {
    if (!p_pData) return Fail(ERROR_INVALID_PARAMETER, p_strImagePath, L"no data");
    IsoDir* l_pParent = nullptr;
    std::string l_strName;
    // The name is checked before space is reserved, so a refused name leaves the byte count
    // untouched.
    if (DWORD l_dw = SplitParent(p_strImagePath, l_pParent, l_strName)) return l_dw;
    if (DWORD l_dw = Reserve(p_pData->Size(), p_pData->Describe())) return l_dw;
    IsoStream* l_pStream = NewStream(p_pData, m_pFailure);
    if (!l_pStream) return Fail(ERROR_NOT_ENOUGH_MEMORY, p_strImagePath, L"out of memory");
    IsoFile* l_pFile = nullptr;
    int l_n = iso_tree_add_new_file(l_pParent, l_strName.c_str(), l_pStream, &l_pFile);
    if (l_n < 0) {
        // On success the new file node takes over the stream's reference; after a failure it is
        // still ours, and dropping it also frees the StreamData through StreamFree.
        iso_stream_unref(l_pStream);
        // Takes back exactly what Reserve added, so the rounding here must stay the same as there.
        m_nDataBytes -= (p_pData->Size() + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
        return Fail(Win32FromIso(l_n), p_strImagePath, LibraryText(l_n));
    }
    RememberName(l_pParent, text::Utf8ToWide(l_strName));
    IsoNode* l_pNode = reinterpret_cast<IsoNode*>(l_pFile);
    iso_node_set_permissions(l_pNode, S_IFREG | 0444);
    time_t l_t = UnixTime(p_time);
    iso_node_set_mtime(l_pNode, l_t);
    iso_node_set_atime(l_pNode, l_t);
    iso_node_set_ctime(l_pNode, l_t);
    ++m_nFiles;
    return ERROR_SUCCESS;
}

DWORD ImageBuilder::AddTree(const std::wstring& p_strImageDir, const std::wstring& p_strFolder,
                            bool p_bIncludeBase) {
    std::wstring l_strFolder = p_strFolder;
    // FindFirstFile does not find a folder whose name ends in a separator. Stopping at three
    // characters keeps the backslash of a drive root such as C:\.
    while (l_strFolder.size() > 3 && (l_strFolder.back() == L'\\' || l_strFolder.back() == L'/'))
        l_strFolder.pop_back();
    WIN32_FIND_DATAW l_data;
    HANDLE l_hFind = FindFirstFile(l_strFolder.c_str(), &l_data);
    if (l_hFind == INVALID_HANDLE_VALUE)
        return Fail(GetLastError(), l_strFolder, L"the folder cannot be read");
    FindClose(l_hFind);
    if (!(l_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(ERROR_DIRECTORY, l_strFolder, L"not a folder");
    std::wstring l_strTarget = p_strImageDir;
    if (p_bIncludeBase) {
        // Uses the name as the file system spells it, not as the caller typed it.
        l_strTarget += L"\\" + std::wstring(l_data.cFileName);
        if (DWORD l_dw = AddDirectory(l_strTarget, &l_data.ftLastWriteTime)) return l_dw;
    }
    IsoDir* l_pDir = nullptr;
    // Without the base folder the target must already be in the image; with it, this finds the
    // folder just added.
    if (DWORD l_dw = FindDir(l_strTarget, l_pDir)) return l_dw;
    return AddTreeInto(l_pDir, l_strFolder);
}

DWORD ImageBuilder::AddTreeInto(Iso_Dir* p_pDir, const std::wstring& p_strFolder) {
    WIN32_FIND_DATAW l_data;
    const std::wstring l_strPattern = p_strFolder + L"\\*";
    HANDLE l_hFind = FindFirstFile(l_strPattern.c_str(), &l_data);
    if (l_hFind == INVALID_HANDLE_VALUE) {
        DWORD l_dw = GetLastError();
        if (l_dw == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS; // an empty folder
        return Fail(l_dw, p_strFolder, L"the folder cannot be read");
    }
    struct Entry {
        std::wstring strName;
        bool bDir;
        FILETIME ftWrite;
    };
    std::vector<Entry> l_entries;
    // The whole listing is collected and the handle closed before anything is added, so the
    // recursion does not keep a search open for each level of folders.
    do {
        std::wstring l_strName = l_data.cFileName;
        // In a do-while loop, continue goes to the condition, so FindNextFile still moves on to
        // the next entry.
        if (l_strName == L"." || l_strName == L"..") continue;
        l_entries.push_back({l_strName, (l_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                             l_data.ftLastWriteTime});
    } while (FindNextFile(l_hFind, &l_data));
    // Fetched before FindClose, which could change it. Any code but ERROR_NO_MORE_FILES means the
    // listing broke off, and is reported so that no incomplete folder goes onto the disc.
    DWORD l_dwEnd = GetLastError();
    FindClose(l_hFind);
    if (l_dwEnd != ERROR_NO_MORE_FILES)
        return Fail(l_dwEnd, p_strFolder, L"the folder cannot be read");

    for (const Entry& l_entry : l_entries) {
        const std::wstring l_strPath = p_strFolder + L"\\" + l_entry.strName;
        const std::string l_strName = text::WideToUtf8(l_entry.strName);
        // The same steps as in AddDirectory and AddFile, but on the folder node at hand, which
        // spares a walk from the root for each entry. A change to how nodes are made belongs in
        // both places.
        if (DWORD l_dw = CheckName(p_pDir, l_entry.strName, l_strPath)) return l_dw;
        if (l_entry.bDir) {
            IsoDir* l_pSub = nullptr;
            int l_n = iso_tree_add_new_dir(p_pDir, l_strName.c_str(), &l_pSub);
            if (l_n < 0) return Fail(Win32FromIso(l_n), l_strPath, LibraryText(l_n));
            RememberName(p_pDir, l_entry.strName);
            IsoNode* l_pNode = reinterpret_cast<IsoNode*>(l_pSub);
            iso_node_set_permissions(l_pNode, S_IFDIR | 0555);
            time_t l_t = UnixTime(l_entry.ftWrite);
            iso_node_set_mtime(l_pNode, l_t);
            iso_node_set_atime(l_pNode, l_t);
            iso_node_set_ctime(l_pNode, l_t);
            ++m_nDirs;
            // The first failure anywhere below ends the whole walk, and the path and text set by
            // the innermost Fail stay in place.
            if (DWORD l_dw = AddTreeInto(l_pSub, l_strPath)) return l_dw;
            continue;
        }
        std::shared_ptr<WinFileSource> l_pSource;
        if (DWORD l_dw = WinFileSource::Create(l_strPath, l_pSource))
            return Fail(l_dw, l_strPath, L"the file cannot be read");
        if (DWORD l_dw = Reserve(l_pSource->Size(), l_strPath)) return l_dw;
        IsoStream* l_pStream = NewStream(l_pSource, m_pFailure);
        if (!l_pStream) return Fail(ERROR_NOT_ENOUGH_MEMORY, l_strPath, L"out of memory");
        IsoFile* l_pFile = nullptr;
        int l_n = iso_tree_add_new_file(p_pDir, l_strName.c_str(), l_pStream, &l_pFile);
        if (l_n < 0) {
            iso_stream_unref(l_pStream);
            return Fail(Win32FromIso(l_n), l_strPath, LibraryText(l_n));
        }
        RememberName(p_pDir, l_entry.strName);
        IsoNode* l_pNode = reinterpret_cast<IsoNode*>(l_pFile);
        iso_node_set_permissions(l_pNode, S_IFREG | 0444);
        time_t l_t = UnixTime(l_pSource->LastWriteTime());
        iso_node_set_mtime(l_pNode, l_t);
        iso_node_set_atime(l_pNode, l_t);
        iso_node_set_ctime(l_pNode, l_t);
        ++m_nFiles;
    }
    return ERROR_SUCCESS;
}

DWORD ImageBuilder::Build(std::shared_ptr<ImageStream>& p_pImage) {
    if (!m_pImage) return Fail(ERROR_NOT_ENOUGH_MEMORY, L"", L"no image");
    IsoWriteOpts* l_pOpts = nullptr;
    int l_n = iso_write_opts_new(&l_pOpts, 0);
    if (l_n < 0) return Fail(Win32FromIso(l_n), L"", LibraryText(l_n));
    // Level 3 takes files of 4 GiB and more; Joliet carries the names Windows shows.
    iso_write_opts_set_iso_level(l_pOpts, 3);
    iso_write_opts_set_joliet(l_pOpts, m_bJoliet ? 1 : 0);
    iso_write_opts_set_rockridge(l_pOpts, m_bRockRidge ? 1 : 0);
    iso_write_opts_set_joliet_longer_paths(l_pOpts, 1);
    iso_write_opts_set_joliet_long_names(l_pOpts, 1);
    iso_write_opts_set_allow_deep_paths(l_pOpts, 1);
    iso_write_opts_set_relaxed_vol_atts(l_pOpts, 1);
    iso_write_opts_set_always_gmt(l_pOpts, 1);
    iso_write_opts_set_fifo_size(l_pOpts, 4096); // 8 MB between the producer and the writer
    burn_source* l_pSource = nullptr;
    l_n = iso_image_create_burn_source(m_pImage, l_pOpts, &l_pSource);
    // The options serve only the call above, so they are freed before its result is looked at and
    // no exit can leak them.
    iso_write_opts_free(l_pOpts);
    if (l_n < 0 || !l_pSource) return Fail(Win32FromIso(l_n), L"", LibraryText(l_n));
    p_pImage = std::make_shared<ImageStream>(static_cast<void*>(l_pSource), m_pFailure);
    // Size() is the length of the image as laid out, so it decides even where the estimate in
    // Reserve let everything pass. Resetting the pointer leaves the caller without a stream when
    // the call fails.
    if (m_nSizeLimit && p_pImage->Size() > m_nSizeLimit) {
        p_pImage.reset();
        return Fail(ERROR_DISK_FULL, L"", L"the image is larger than the medium");
    }
    return ERROR_SUCCESS;
}

} // namespace win::burn
