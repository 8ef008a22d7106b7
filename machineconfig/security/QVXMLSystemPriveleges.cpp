#include "machineconfig/security/QVXMLSystemPriveleges.h"

#include "foundation/log/Log.h"
#include "foundation/util/QVStringlist.h"
#include "machineconfig/security/SC.h"

namespace {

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
    bool l_bResult = true;
    const bool l_bWalked = ForEachItem(Format(), [&l_bResult](const QVXMLItem& p_item) {
        const std::wstring l_strAllow = p_item.Get(L"Allow");
        const std::wstring l_strDeny = p_item.Get(L"Deny");
        QV_LOG_MESSAGE(3, p_item.strName);
        QV_LOG_MESSAGE(3, l_strAllow);
        QV_LOG_MESSAGE(3, l_strDeny);
        if (!p_item.missing.empty()) l_bResult = false;
        // Grants and revokes count alike; a list without accounts has nothing to do.
        if (NamesAccounts(l_strAllow) && !SC::AddPrivelege(p_item.strName, l_strAllow, true))
            l_bResult = false;
        if (NamesAccounts(l_strDeny) && !SC::AddPrivelege(p_item.strName, l_strDeny, false))
            l_bResult = false;
    });
    return l_bWalked && l_bResult;
}
