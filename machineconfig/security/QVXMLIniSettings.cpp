/*
 * Writes the ini entries in document order through WritePrivateProfileString; ApplyUntilFailure
 * around it hands the lambda only complete items that precede the first failure.
 */
#include "machineconfig/security/QVXMLIniSettings.h"

#include "foundation/log/Log.h"
#include "win/ini/PrivateProfile.h"

const QVXMLFormat& QVXMLIniSettings::Format() {
    static const QVXMLFormat s_format = {
        {L"Filename", QVXMLLookup::kAfter, QVXMLNeed::kRequired},
        {L"Key", QVXMLLookup::kAfter, QVXMLNeed::kRequired},
        {L"Variable", QVXMLLookup::kAfter, QVXMLNeed::kRequired},
        {L"String", QVXMLLookup::kAfter, QVXMLNeed::kOptional},
    };
    return s_format;
}

bool QVXMLIniSettings::WriteAccessToFileSystem() {
    QV_LOG_MESSAGE(3, L"Start");
    return ApplyUntilFailure(Format(), [](const QVXMLItem& p_item) {
        // Get gives an empty text for an absent child, so without this test a missing "String"
        // would overwrite the existing value with nothing. An empty "String" element does count as
        // present and writes an empty value.
        if (!p_item.Has(L"String")) return true;
        const std::wstring l_strFile = p_item.Get(L"Filename");
        const std::wstring l_strSection = p_item.Get(L"Key");
        const std::wstring l_strKey = p_item.Get(L"Variable");
        const std::wstring l_strPlace = l_strFile + L" [" + l_strSection + L"] " + l_strKey;
        QV_LOG_MESSAGE(3, l_strPlace);
        if (win::WritePrivateProfileString(l_strSection.c_str(), l_strKey.c_str(),
                                           p_item.Get(L"String").c_str(), l_strFile.c_str()))
            return true;
        QV_LOG_ERROR(L"Cannot write " + l_strPlace);
        return false;
    });
}
