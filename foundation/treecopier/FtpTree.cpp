/*
 * Lists, removes and creates folder trees on an FTP server through the one session the caller
 * passes in. A listing starts with a check that the root is a folder, then walks down level by
 * level and appends to one flat vector, in which a folder's entry comes before its contents.
 * Removal goes the other way, contents first. Names come from the server, so both walks test them
 * with IsPlainName before they build a child address. The first code other than ERROR_SUCCESS ends
 * a walk and is returned, with the entries or deletions made so far left in place.
 */
#include "foundation/treecopier/FtpTree.h"

#include "foundation/treecopier/Log.h"
#include "foundation/treecopier/TempNames.h"
#include "win/core/Errors.h"
#include "win/text/Encoding.h"

#include <algorithm>

namespace qvfile {

namespace {

// The two relative paths grow side by side: below "a", an item "b" becomes "a\b" for the filter
// and "a/b" for the host.
unsigned long ListFolder(FtpSession& p_session, const FtpAddress& p_folder,
                         const std::wstring& p_strRel, const std::string& p_strHostRel,
                         const NameFilter& p_filter, bool p_bRecurse,
                         std::vector<CopyEntry>& p_out) {
    std::vector<FtpSession::Item> l_items;
    unsigned long l_dw = p_session.List(p_folder, l_items);
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    std::sort(l_items.begin(), l_items.end(),
              [](const FtpSession::Item& p_a, const FtpSession::Item& p_b) {
                  return win::text::CompareNoCase(p_a.strName, p_b.strName) < 0;
              });
    // Subfolders wait here until the loop has appended the files of this level.
    std::vector<CopyEntry> l_subs;
    for (const auto& l_item : l_items) {
        if (IsTemporaryName(l_item.strName)) continue; // still being written, or left by a crash
        CopyEntry l_e;
        l_e.strRelative = p_strRel.empty() ? l_item.strName : p_strRel + L"\\" + l_item.strName;
        std::string l_strName = win::text::WideToUtf8(l_item.strName);
        l_e.strHostRelative = p_strHostRel.empty() ? l_strName : p_strHostRel + "/" + l_strName;
        l_e.bDirectory = l_item.bDirectory;
        l_e.nSize = l_item.nSize;
        l_e.mtime = l_e.atime = l_item.mtime;
        // Tested before the filters, so a refused name is reported even where a filter would have
        // dropped it. Clearing bDirectory goes with never descending into it.
        if (!FtpTree::IsPlainName(l_item.strName)) {
            QVFILE_LOG_ERROR(L"Refused name in the listing of " + p_folder.Display() + L": " +
                             l_item.strName);
            l_e.bDirectory = false;
            l_e.bRefused = true;
            p_out.push_back(l_e);
            continue;
        }
        // An excluded folder is dropped here with everything below it, while Includes is asked
        // about files alone.
        if (p_filter.Excludes(l_item.strName, l_e.strRelative)) continue;
        if (l_e.bDirectory) {
            if (p_bRecurse) l_subs.push_back(l_e);
            continue;
        }
        if (p_filter.Includes(l_item.strName)) p_out.push_back(l_e);
    }
    for (const auto& l_sub : l_subs) {
        size_t l_nAt = p_out.size();
        p_out.push_back(l_sub);
        // For "a\b" this takes "b"; at the top level rfind gives npos, and npos + 1 wraps to 0,
        // which takes the whole name.
        FtpAddress l_child =
            p_folder.Child(l_sub.strRelative.substr(l_sub.strRelative.rfind(L'\\') + 1));
        l_dw = ListFolder(p_session, l_child, l_sub.strRelative, l_sub.strHostRelative, p_filter,
                          p_bRecurse, p_out);
        if (l_dw != win::ERROR_SUCCESS) return l_dw;
        // Under a narrowing filter a folder that added nothing is taken out again: with 5 entries
        // before it, a size still at 6 means only the folder itself. Inner folders go first, so a
        // chain of empty ones disappears entirely.
        if (!p_filter.IncludesAll() && p_out.size() == l_nAt + 1) p_out.pop_back();
    }
    return win::ERROR_SUCCESS;
}

} // namespace

bool FtpTree::IsPlainName(const std::wstring& p_strName) {
    if (p_strName.empty() || p_strName == L"." || p_strName == L"..") return false;
    if (p_strName.find_first_of(L"/\\:") != std::wstring::npos) return false; // paths, drives
    for (wchar_t l_ch : p_strName)
        if (l_ch < 0x20) return false; // a line break would end a server command
    return true;
}

unsigned long FtpTree::List(FtpSession& p_session, const FtpAddress& p_root,
                            const NameFilter& p_filter, bool p_bRecurse,
                            std::vector<CopyEntry>& p_out) {
    FtpSession::Item l_item;
    unsigned long l_dw = p_session.Stat(p_root, l_item);
    if (l_dw == win::ERROR_SUCCESS && !l_item.bDirectory) l_dw = win::ERROR_DIRECTORY;
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    return ListFolder(p_session, p_root, L"", "", p_filter, p_bRecurse, p_out);
}

// Unlike the listing, this applies no filter and deletes temporary names too.
unsigned long FtpTree::Remove(FtpSession& p_session, const FtpAddress& p_folder,
                              bool p_bRemoveRoot) {
    std::vector<FtpSession::Item> l_items;
    unsigned long l_dw = p_session.List(p_folder, l_items);
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    for (const auto& l_item : l_items) {
        if (!IsPlainName(l_item.strName)) continue; // never a path the server made up
        FtpAddress l_child = p_folder.Child(l_item.strName);
        l_dw = l_item.bDirectory ? Remove(p_session, l_child, true) : p_session.DeleteFile(l_child);
        if (l_dw != win::ERROR_SUCCESS) return l_dw;
    }
    return p_bRemoveRoot ? p_session.RemoveFolder(p_folder) : win::ERROR_SUCCESS;
}

unsigned long FtpTree::MakeWithParents(FtpSession& p_session, const FtpAddress& p_folder) {
    std::vector<FtpAddress> l_chain;
    // Collected from the deepest folder up and created in reverse: "/a/b/c" gives c, b, a and is
    // made as a, b, c, since a folder needs its parent first. A root gives an empty chain and
    // success without a command.
    for (FtpAddress l_a = p_folder; !l_a.IsRoot(); l_a = l_a.Parent()) l_chain.push_back(l_a);
    for (auto l_it = l_chain.rbegin(); l_it != l_chain.rend(); ++l_it) {
        unsigned long l_dw = p_session.MakeFolder(*l_it);
        if (l_dw != win::ERROR_SUCCESS) return l_dw;
    }
    return win::ERROR_SUCCESS;
}

} // namespace qvfile
