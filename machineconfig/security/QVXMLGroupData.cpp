/*
 * Hands the listed groups to SC::CreateGroup by way of ApplyEvery, so a failing group does not
 * stop those after it.
 */
#include "machineconfig/security/QVXMLGroupData.h"

#include "foundation/log/Log.h"
#include "machineconfig/security/SC.h"

const QVXMLFormat& QVXMLGroupData::Format() {
    static const QVXMLFormat s_format = {
        {L"Comment", QVXMLLookup::kAny, QVXMLNeed::kRequired},
    };
    return s_format;
}

bool QVXMLGroupData::WriteAccessToFileSystem() {
    QV_LOG_MESSAGE(3, L"Start");
    // Every group counts, not only the last one; no group is no failure.
    return ApplyEvery(Format(), [](const QVXMLItem& p_item) {
        QV_LOG_MESSAGE(3, p_item.strName);
        QV_LOG_MESSAGE(3, L"CreateGroup " + p_item.strName);
        // CreateGroup runs before the missing test: a group without a comment is still passed on,
        // with an empty one, and then counts as failed.
        const bool l_bResult =
            SC::CreateGroup(p_item.strName, L"", p_item.Get(L"Comment")) && p_item.missing.empty();
        QV_LOG_NAMED_VALUE(3, L"Result", l_bResult);
        return l_bResult;
    });
}
