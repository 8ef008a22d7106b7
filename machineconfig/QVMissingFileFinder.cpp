#include "machineconfig/QVMissingFileFinder.h"

#include "foundation/error/IllegalFunctionException.h"
#include "foundation/log/Log.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/Paths.h"
#include "machineconfig/ErrorText.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/Paths.h"
#include "win/text/Encoding.h"

#include <set>
#include <vector>

namespace MachineConfig {

namespace {

// One file to move, and where it waits between the two steps.
struct Move {
    std::wstring strSource;
    std::wstring strTarget;
    std::wstring strParked; // empty until the file waits there
};

// The same text for every way of writing one place (case, "\..\", "/").
std::wstring PlaceKey(const std::wstring& p_strPath) {
    wchar_t l_sz[2 * win::MAX_PATH] = {};
    const win::DWORD l_n =
        win::GetFullPathName(p_strPath.c_str(), 2 * win::MAX_PATH, l_sz, nullptr);
    if (l_n == 0 || l_n >= 2 * win::MAX_PATH) return win::text::ToUpper(p_strPath);
    return win::text::ToUpper(std::wstring(l_sz, l_n));
}

std::wstring FolderOf(const std::wstring& p_strPath) {
    const size_t l_nLast = p_strPath.find_last_of(L'\\');
    return l_nLast == std::wstring::npos ? std::wstring() : p_strPath.substr(0, l_nLast);
}

void LogMoveFailure(const Move& p_move, const std::wstring& p_strWhy) {
    QV_LOG_ERROR(L"Unable to move file! " + p_move.strSource + L" -> " + p_move.strTarget + L": " +
                 p_strWhy);
}

// The file goes to a new temporary name in its own folder (a rename, which cannot half fail).
bool Park(Move& p_move) {
    const std::wstring l_strFolder = FolderOf(p_move.strSource);
    wchar_t l_sz[win::MAX_PATH] = {};
    if (!win::GetTempFileName(l_strFolder.empty() ? L"." : l_strFolder.c_str(), L"QVM", 0, l_sz)) {
        LogMoveFailure(p_move, L"no temporary name: " + cfg::Win32ErrorText(win::GetLastError()));
        return false;
    }
    if (!win::MoveFileEx(p_move.strSource.c_str(), l_sz, win::MOVEFILE_REPLACE_EXISTING)) {
        LogMoveFailure(p_move, cfg::Win32ErrorText(win::GetLastError()));
        win::DeleteFile(l_sz);
        return false;
    }
    p_move.strParked = l_sz;
    // Written always: should the run end here, the log tells where each file waits.
    QV_LOG_MESSAGE(0, p_move.strSource + L" waits as " + p_move.strParked + L" for " +
                          p_move.strTarget);
    return true;
}

// Back to the old name, unless another file took it meanwhile: then the file stays where it
// waits, and the log says where.
bool Unpark(const Move& p_move) {
    if (win::MoveFileEx(p_move.strParked.c_str(), p_move.strSource.c_str(), 0)) return true;
    QV_LOG_ERROR(L"Unable to move file! " + p_move.strSource + L" is kept as " + p_move.strParked +
                 L": " + cfg::Win32ErrorText(win::GetLastError()));
    return false;
}

} // namespace

void QVMissingFileFinder::LoadEntry(std::uint32_t p_nIndex) {
    m_strFiles = ReadEntryKey(L"File", p_nIndex);
    m_alternatives.Split(m_strFiles);
}

std::uint32_t QVMissingFileFinder::Evaluation(std::uint32_t p_nMachine,
                                              std::uint32_t p_nExtension) {
    if (!m_pSourceNumbers) throw err::IllegalFunctionException(QV_LOG_POSITION());
    const std::wstring l_strName =
        CompleteEntry(m_strCurrentVariation, p_nMachine, p_nExtension, *m_pSourceNumbers);
    if (l_strName.empty() || !PathExists(l_strName)) return kNotFound;
    static_assert(kPattern == 0 && kFileName == 1, "texts recorded in index order");
    Record(p_nMachine, p_nExtension, {m_strCurrentVariation, l_strName});
    return kFound;
}

void QVMissingFileFinder::AdaptObjectName(const QVMachineNumbers& p_target,
                                          const TargetVectorType& p_object) {
    MoveObjects(p_target, {p_object});
}

void QVMissingFileFinder::AdaptFoundObjects(const QVMachineNumbers& p_target) {
    MoveObjects(p_target, m_foundObjects);
}

void QVMissingFileFinder::MoveObjects(const QVMachineNumbers& p_target,
                                      const std::list<TargetVectorType>& p_objects) {
    std::vector<Move> l_moves;
    // Names that must not be replaced: every found file that stays where it is (it does not
    // move, or could not), and every new name given.
    std::set<std::wstring> l_kept;
    for (const TargetVectorType& l_object : p_objects) {
        Move l_move;
        l_move.strSource = l_object.GetEntry(kFileName);
        // A name without the machine's placeholders is found once per machine and extension.
        if (!PathExists(l_move.strSource) || !l_kept.insert(PlaceKey(l_move.strSource)).second)
            continue;
        if (!Complete(l_object.GetEntry(kPattern), l_object.GetMachine(), l_object.GetExtension(),
                      p_target, l_move.strTarget) ||
            l_move.strTarget.empty() || l_move.strTarget == l_move.strSource)
            continue;
        l_moves.push_back(l_move);
    }

    for (Move& l_move : l_moves)
        if (Park(l_move)) l_kept.erase(PlaceKey(l_move.strSource));

    for (const Move& l_move : l_moves) {
        if (l_move.strParked.empty()) continue;
        const std::wstring l_strKey = PlaceKey(l_move.strTarget);
        bool l_bMoved = false;
        if (l_kept.count(l_strKey)) {
            LogMoveFailure(l_move, L"the name is another file's, which stays");
        } else {
            const std::wstring l_strFolder = FolderOf(l_move.strTarget);
            if (!l_strFolder.empty()) qvfile::TreeCopier::CreateDirectoryWithPath(l_strFolder);
            l_bMoved = win::MoveFileEx(l_move.strParked.c_str(), l_move.strTarget.c_str(),
                                       win::MOVEFILE_REPLACE_EXISTING | win::MOVEFILE_COPY_ALLOWED);
            if (!l_bMoved) LogMoveFailure(l_move, cfg::Win32ErrorText(win::GetLastError()));
        }
        if (l_bMoved) {
            l_kept.insert(l_strKey);
            QV_LOG_MESSAGE(0, L"Moved " + l_move.strSource + L" to " + l_move.strTarget);
        } else if (Unpark(l_move)) {
            l_kept.insert(PlaceKey(l_move.strSource));
        }
    }
}

} // namespace MachineConfig
