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
    bool l_bResult = true;
    const bool l_bWalked = ForEachItem(Format(), [&l_bResult](const QVXMLItem& p_item) {
        if (!l_bResult) {
            QV_LOG_MESSAGE(3, L"Skipped after a failed item: " + p_item.strName);
            return;
        }
        if (!p_item.missing.empty()) {
            l_bResult = false;
            return;
        }
        if (!p_item.Has(L"String")) return;
        const std::wstring l_strFile = p_item.Get(L"Filename");
        const std::wstring l_strSection = p_item.Get(L"Key");
        const std::wstring l_strKey = p_item.Get(L"Variable");
        QV_LOG_MESSAGE(3, l_strFile + L" [" + l_strSection + L"] " + l_strKey);
        l_bResult = win::WritePrivateProfileString(l_strSection.c_str(), l_strKey.c_str(),
                                                   p_item.Get(L"String").c_str(),
                                                   l_strFile.c_str()) != win::FALSE;
        if (!l_bResult)
            QV_LOG_ERROR(L"Cannot write [" + l_strSection + L"] " + l_strKey + L" of " + l_strFile);
    });
    return l_bWalked && l_bResult;
}
