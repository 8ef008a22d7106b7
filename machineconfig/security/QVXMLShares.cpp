/*
 * Turns each item of the section into one SC::SetShare call, with the path expanded and the use
 * limit read as a number; the item's own name becomes the share's name.
 */
#include "machineconfig/security/QVXMLShares.h"

#include "machineconfig/security/SC.h"

const QVXMLFormat& QVXMLShares::Format() {
    static const QVXMLFormat s_format = {
        {L"Path", QVXMLLookup::kAny, QVXMLNeed::kRequired},
        {L"Access", QVXMLLookup::kAny, QVXMLNeed::kRequired},
        {L"Remark", QVXMLLookup::kAny, QVXMLNeed::kRequired},
        {L"MaxUses", QVXMLLookup::kAny, QVXMLNeed::kRequired},
    };
    return s_format;
}

bool QVXMLShares::WriteAccessToFileSystem() {
    return ApplyEvery(Format(), [](const QVXMLItem& p_item) {
        // An empty or missing access resolves to no entry, and SetShare then changes nothing.
        const bool l_bApplied =
            SC::SetShare(ExpandXmlPath(p_item.Get(L"Path")), p_item.strName, p_item.Get(L"Remark"),
                         ReadXmlInteger(p_item.Get(L"MaxUses")), p_item.Get(L"Access"));
        // A missing "Remark" or "MaxUses" does not keep SetShare from being called, yet the item
        // still answers false.
        return l_bApplied && p_item.missing.empty();
    });
}
