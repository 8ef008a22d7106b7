/*
 * Grants each right to the accounts in its item's "Allow" list, then revokes it from those in
 * "Deny", both through SC::AddPrivelege. The two steps are independent: a failed grant does not
 * keep the revoke from running.
 */
#include "machineconfig/security/QVXMLSystemPriveleges.h"

#include "foundation/log/Log.h"
#include "foundation/util/QVStringlist.h"
#include "machineconfig/security/SC.h"

namespace {

// SC::AddPrivelege answers false for an empty list, so the list is tested here first and an empty
// one counts as success.
bool NamesAccounts(const std::wstring& p_strList) {
    QVStringlist l_accounts;
    l_accounts.Split(p_strList);
    return !l_accounts.empty();
}

} // namespace

const QVXMLFormat& QVXMLSystemPriveleges::Format() {
    static const QVXMLFormat s_format = {
        {L"Allow", QVXMLLookup::kAny, QVXMLNeed::kRequired},
        {L"Deny", QVXMLLookup::kAny, QVXMLNeed::kRequired},
    };
    return s_format;
}

bool QVXMLSystemPriveleges::WriteAccessToFileSystem() {
    return ApplyEvery(Format(), [](const QVXMLItem& p_item) {
        const std::wstring l_strAllow = p_item.Get(L"Allow");
        const std::wstring l_strDeny = p_item.Get(L"Deny");
        QV_LOG_MESSAGE(3, p_item.strName);
        QV_LOG_MESSAGE(3, l_strAllow);
        QV_LOG_MESSAGE(3, l_strDeny);
        // Grants and revokes count alike; a list without accounts has nothing to do.
        const bool l_bGranted =
            !NamesAccounts(l_strAllow) || SC::AddPrivelege(p_item.strName, l_strAllow, true);
        // Revoked second, so an account in both lists ends up without the right when both calls
        // succeed.
        const bool l_bRevoked =
            !NamesAccounts(l_strDeny) || SC::AddPrivelege(p_item.strName, l_strDeny, false);
        return l_bGranted && l_bRevoked && p_item.missing.empty();
    });
}
