/*
 * Applies pairs of path and access through SC::SetFileAccess, one item at a time.
 */
#include "machineconfig/security/QVXMLFileAccess.h"

#include "foundation/log/Log.h"
#include "machineconfig/security/SC.h"

const QVXMLFormat& QVXMLFileAccess::Format() {
    static const QVXMLFormat s_format = {
        {L"Path", QVXMLLookup::kAfter, QVXMLNeed::kRequired},
        {L"Access", QVXMLLookup::kAfter, QVXMLNeed::kRequired},
    };
    return s_format;
}

bool QVXMLFileAccess::WriteAccessToFileSystem() {
    return ApplyEvery(Format(), [](const QVXMLItem& p_item) {
        QV_LOG_MESSAGE(3, p_item.Get(L"Access"));
        // Missing children are tested first, so SetFileAccess is never called with the empty text
        // Get gives for an absent child.
        return p_item.missing.empty() &&
               SC::SetFileAccess(ExpandXmlPath(p_item.Get(L"Path")), p_item.Get(L"Access"));
    });
}
