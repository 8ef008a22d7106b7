/*
 * Applies the account items through SC::AddUser, looks up single accounts, and rewrites plain
 * passwords as scrambled ones. The lookups work on a copy from CopyDocument, whereas
 * ConvertPasswords edits the shared document between CheckOut and CheckIn. PasswordOf alone
 * chooses between the two password children, so WriteAccessToFileSystem and GetPassword agree on
 * the result.
 */
#include "machineconfig/security/QVXMLUserData.h"

#include "foundation/log/Log.h"
#include "machineconfig/security/SC.h"
#include "machineconfig/security/ScramblePassword.h"
#include "win/text/Encoding.h"

const QVXMLFormat& QVXMLUserData::Format() {
    static const QVXMLFormat s_format = {
        {L"PasswordEncr", QVXMLLookup::kAny, QVXMLNeed::kOptional},
        {L"Password", QVXMLLookup::kAny, QVXMLNeed::kOrPrevious},
        {L"Flags", QVXMLLookup::kAny, QVXMLNeed::kRequired},
        {L"Groups", QVXMLLookup::kAny, QVXMLNeed::kRequired},
        {L"Comment", QVXMLLookup::kAny, QVXMLNeed::kRequired},
        {L"PasswordExpired", QVXMLLookup::kAny, QVXMLNeed::kRequired},
    };
    return s_format;
}

std::optional<std::wstring> QVXMLUserData::PasswordOf(const QVXMLItem& p_item) {
    if (p_item.Has(L"PasswordEncr")) {
        // A "PasswordEncr" that is present decides alone: when it cannot be unscrambled, a plain
        // "Password" beside it is not used in its stead.
        std::optional<std::wstring> l_password = UnscramblePassword(p_item.Get(L"PasswordEncr"));
        if (!l_password)
            QV_LOG_ERROR(L"The PasswordEncr of " + p_item.strName + L" is no scrambled password");
        return l_password;
    }
    if (p_item.Has(L"Password")) return p_item.Get(L"Password");
    return std::nullopt;
}

bool QVXMLUserData::WriteAccessToFileSystem(std::map<std::wstring, bool>* p_pApplied) {
    return ApplyEvery(Format(), [p_pApplied](const QVXMLItem& p_item) {
        QV_LOG_MESSAGE(0, p_item.strName);
        const std::optional<std::wstring> l_password = PasswordOf(p_item);
        const bool l_bAdded =
            SC::AddUser(p_item.strName, l_password, p_item.Get(L"Flags"), p_item.Get(L"Groups"),
                        p_item.Get(L"Comment"), p_item.Get(L"PasswordExpired"));
        // AddUser can succeed without a password, since it leaves an existing one as it is; a
        // "PasswordEncr" that gave none must fail the item all the same.
        const bool l_bApplied =
            l_bAdded && p_item.missing.empty() && (l_password || !p_item.Has(L"PasswordEncr"));
        if (p_pApplied) {
            // emplace keeps an entry that is already there, so the results of one name are joined
            // by AND: true then false gives false, and a later true cannot lift it.
            auto l_it = p_pApplied->emplace(p_item.strName, true).first;
            l_it->second = l_it->second && l_bApplied;
        }
        return l_bApplied;
    });
}

bool QVXMLUserData::ConvertPasswords() {
    if (!IsLoaded()) return false;
    win::CMarkup l_doc;
    if (!CheckOut(l_doc)) return false;
    bool l_bResult = true;
    if (ResetPos(l_doc)) {
        while (l_doc.FindElem()) {
            l_doc.ResetChildPos();
            bool l_bScrambled = l_doc.FindChildElem(L"PasswordEncr");
            // The search for "PasswordEncr" moved the child position, so it starts over: a
            // "Password" may stand before it.
            l_doc.ResetChildPos();
            while (l_doc.FindChildElem(L"Password")) {
                const bool l_bChanged =
                    l_bScrambled ? l_doc.RemoveChildElem()
                                 : l_doc.ReplaceChildElem(L"PasswordEncr",
                                                          ScramblePassword(l_doc.GetChildData()));
                if (!l_bChanged) {
                    QV_LOG_ERROR(L"The password of " + l_doc.GetTagName() + L" is not converted");
                    l_bResult = false;
                }
                // With two plain passwords and none scrambled, the first is replaced and the
                // second removed.
                l_bScrambled = true;
            }
        }
    }
    // CheckIn stands first in the condition, so the document is handed back even after a password
    // failed to convert.
    return CheckIn(l_doc) && l_bResult;
}

std::wstring QVXMLUserData::GetPassword(const std::wstring& p_strUser) const {
    std::wstring l_strPassword;
    win::CMarkup l_doc = CopyDocument();
    if (p_strUser.empty() || !ResetPos(l_doc)) return l_strPassword;
    // Each match overwrites the one before, so a last item without a usable password gives an
    // empty result even if an earlier one had a password.
    while (l_doc.FindElem(p_strUser))
        l_strPassword = PasswordOf(ReadXmlItem(l_doc, Format())).value_or(std::wstring());
    return l_strPassword;
}

bool QVXMLUserData::NeverDeleteUser(const std::wstring& p_strUser) const {
    bool l_bNeverDelete = false;
    win::CMarkup l_doc = CopyDocument();
    if (p_strUser.empty() || !ResetPos(l_doc)) return false;
    while (l_doc.FindElem(p_strUser)) {
        l_doc.ResetChildPos();
        const std::wstring l_strText =
            l_doc.FindChildElem(L"NeverDelete") ? l_doc.GetChildData() : std::wstring();
        QV_LOG_NAMED_VALUE(3, L"NeverDelete", l_strText);
        if (l_strText == L"1") l_bNeverDelete = true;
    }
    return l_bNeverDelete;
}

bool QVXMLUserData::HasItem(const std::wstring& p_strUser) const {
    win::CMarkup l_doc = CopyDocument();
    if (!ResetPos(l_doc)) return false;
    // The names are compared one by one because FindElem with a name matches with case.
    while (l_doc.FindElem())
        if (win::text::EqualNoCase(l_doc.GetTagName(), p_strUser)) return true;
    return false;
}
