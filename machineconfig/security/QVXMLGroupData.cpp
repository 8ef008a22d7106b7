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
    bool l_bResult = true;
    const bool l_bWalked = ForEachItem(Format(), [&l_bResult](const QVXMLItem& p_item) {
        QV_LOG_MESSAGE(3, p_item.strName);
        QV_LOG_MESSAGE(3, L"CreateGroup " + p_item.strName);
        bool l_bItem = p_item.missing.empty();
        if (!SC::CreateGroup(p_item.strName, L"", p_item.Get(L"Comment"))) l_bItem = false;
        QV_LOG_NAMED_VALUE(3, L"Result", l_bItem);
        // Every group counts, not only the last one.
        if (!l_bItem) l_bResult = false;
    });
    return l_bWalked && l_bResult;
}
