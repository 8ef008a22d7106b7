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
    bool l_bResult = true;
    const bool l_bWalked = ForEachItem(Format(), [&l_bResult](const QVXMLItem& p_item) {
        if (!p_item.missing.empty()) l_bResult = false;
        // An empty or missing access resolves to no entry, and SetShare then changes nothing.
        if (!SC::SetShare(ExpandXmlPath(p_item.Get(L"Path")), p_item.strName, p_item.Get(L"Remark"),
                          ReadXmlInteger(p_item.Get(L"MaxUses")), p_item.Get(L"Access")))
            l_bResult = false;
    });
    return l_bWalked && l_bResult;
}
