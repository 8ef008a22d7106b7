/*
 * Answers questions about kinds of optical media: their names, nominal capacities and what can be
 * done with them. One table ties each kind to its name and capacity, and both parsing and lookup
 * go through it, so a name written by MediaKindName parses back to the same kind. The rewritable,
 * read-only and CD tests are separate lists, which a new kind must be added to by hand.
 */
#include "win/burn/Media.h"

#include "win/text/Encoding.h"

namespace win::burn {

namespace {

struct KindName {
    MediaKind kind;
    const wchar_t* pszName;
    ULONGLONG nCapacity;
};

// Capacities as the discs' formats define them (sectors of 2048 bytes).
const KindName kKinds[] = {
    {MediaKind::None, L"none", 0},
    {MediaKind::CdRom, L"CD-ROM", 359847ull * kSectorBytes},
    {MediaKind::CdR, L"CD-R", 359847ull * kSectorBytes},
    {MediaKind::CdRw, L"CD-RW", 359847ull * kSectorBytes},
    {MediaKind::DvdRom, L"DVD-ROM", 2295104ull * kSectorBytes},
    {MediaKind::DvdRam, L"DVD-RAM", 2295104ull * kSectorBytes},
    {MediaKind::DvdPlusR, L"DVD+R", 2295104ull * kSectorBytes},
    {MediaKind::DvdPlusRw, L"DVD+RW", 2295104ull * kSectorBytes},
    {MediaKind::DvdPlusRDualLayer, L"DVD+R DL", 4173824ull * kSectorBytes},
    {MediaKind::DvdDashR, L"DVD-R", 2298496ull * kSectorBytes},
    {MediaKind::DvdDashRw, L"DVD-RW", 2298496ull * kSectorBytes},
    {MediaKind::DvdDashRDualLayer, L"DVD-R DL", 4171712ull * kSectorBytes},
    {MediaKind::BdRom, L"BD-ROM", 12219392ull * kSectorBytes},
    {MediaKind::BdR, L"BD-R", 12219392ull * kSectorBytes},
    {MediaKind::BdRe, L"BD-RE", 12219392ull * kSectorBytes},
};

// Returns null for a value that has no row; the callers then fall back to "none" and a capacity of
// 0.
const KindName* Find(MediaKind p_kind) {
    for (const auto& l_k : kKinds)
        if (l_k.kind == p_kind) return &l_k;
    return nullptr;
}

} // namespace

bool ParseMediaKind(const std::wstring& p_strName, MediaKind& p_kind) {
    std::wstring l_str = p_strName;
    // An empty name is a valid "none", so a missing key in an ini file reads as no disc and not as
    // an error.
    if (l_str.empty()) {
        p_kind = MediaKind::None;
        return true;
    }
    for (const auto& l_k : kKinds) {
        if (text::EqualNoCase(l_str, l_k.pszName)) {
            p_kind = l_k.kind;
            return true;
        }
    }
    // An unknown name leaves p_kind untouched, so the caller must test the result before using it.
    return false;
}

std::wstring MediaKindName(MediaKind p_kind) {
    const KindName* l_p = Find(p_kind);
    return l_p ? l_p->pszName : L"none";
}

ULONGLONG DefaultCapacity(MediaKind p_kind) {
    const KindName* l_p = Find(p_kind);
    // A CD-R gives 359847 * 2048 = 736966656 bytes.
    return l_p ? l_p->nCapacity : 0;
}

bool IsRewritable(MediaKind p_kind) {
    return p_kind == MediaKind::CdRw || p_kind == MediaKind::DvdRam ||
           p_kind == MediaKind::DvdPlusRw || p_kind == MediaKind::DvdDashRw ||
           p_kind == MediaKind::BdRe;
}

bool IsReadOnly(MediaKind p_kind) {
    return p_kind == MediaKind::CdRom || p_kind == MediaKind::DvdRom || p_kind == MediaKind::BdRom;
}

bool IsCd(MediaKind p_kind) {
    return p_kind == MediaKind::CdRom || p_kind == MediaKind::CdR || p_kind == MediaKind::CdRw;
}

std::vector<MediaKind> DefaultWritableKinds() {
    // BD-R and BD-RE are left out, so a recorder writes them only when its "Supports" list names
    // them.
    return {MediaKind::CdR,      MediaKind::CdRw,      MediaKind::DvdRam,
            MediaKind::DvdPlusR, MediaKind::DvdPlusRw, MediaKind::DvdPlusRDualLayer,
            MediaKind::DvdDashR, MediaKind::DvdDashRw, MediaKind::DvdDashRDualLayer};
}

} // namespace win::burn
