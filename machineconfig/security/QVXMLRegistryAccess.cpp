/*
 * Takes the key path and access text of each item and hands both to SC::SetRegistryAccess, which
 * walks the key tree; ApplyEvery supplies the items and joins their results.
 */
#include "machineconfig/security/QVXMLRegistryAccess.h"

#include "foundation/log/Log.h"
#include "machineconfig/security/SC.h"

const QVXMLFormat& QVXMLRegistryAccess::Format() {
    static const QVXMLFormat s_format = {
        {L"Key", QVXMLLookup::kAny, QVXMLNeed::kRequired},
        {L"Access", QVXMLLookup::kAny, QVXMLNeed::kRequired},
    };
    return s_format;
}

bool QVXMLRegistryAccess::WriteAccessToFileSystem() {
    return ApplyEvery(Format(), [](const QVXMLItem& p_item) {
        QV_LOG_MESSAGE(0, p_item.Get(L"Key"));
        QV_LOG_MESSAGE(3, p_item.Get(L"Access"));
        const bool l_bApplied = SC::SetRegistryAccess(p_item.Get(L"Key"), p_item.Get(L"Access"));
        // An incomplete item is still tried, and then counts as failed.
        return l_bApplied && p_item.missing.empty();
    });
}
