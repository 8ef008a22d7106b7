/*
 * Writes registry values in document order through ApplyUntilFailure, so nothing is written after
 * the first failure. An item's "String", or else its "DWORD", is written first, then its
 * "MultiSzString" texts together as one value.
 */
#include "machineconfig/security/QVXMLRegSettings.h"

#include "foundation/log/Log.h"
#include "foundation/registry/RegistryValues.h"

const QVXMLFormat& QVXMLRegSettings::Format() {
    // "String" counts only after "Variable", whereas "DWORD" and "MultiSzString" are found
    // anywhere in the item.
    static const QVXMLFormat s_format = {
        {L"HKEY", QVXMLLookup::kAfter, QVXMLNeed::kRequired},
        {L"Key", QVXMLLookup::kAfter, QVXMLNeed::kRequired},
        {L"Variable", QVXMLLookup::kAfter, QVXMLNeed::kRequired},
        {L"String", QVXMLLookup::kAfter, QVXMLNeed::kOptional},
        {L"DWORD", QVXMLLookup::kAny, QVXMLNeed::kOptional},
        {L"MultiSzString", QVXMLLookup::kEvery, QVXMLNeed::kOptional},
    };
    return s_format;
}

bool QVXMLRegSettings::WriteAccessToFileSystem() {
    QV_LOG_MESSAGE(3, L"Start");
    return ApplyUntilFailure(Format(), [](const QVXMLItem& p_item) {
        const std::wstring l_strRoot = p_item.Get(L"HKEY");
        const std::wstring l_strKey = p_item.Get(L"Key");
        const std::wstring l_strName = p_item.Get(L"Variable");
        // The value's place only: a value may be a password.
        const std::wstring l_strPlace = l_strRoot + L"\\" + l_strKey + L" " + l_strName;
        QV_LOG_MESSAGE(3, l_strPlace);
        bool l_bResult = true;
        // With both present "String" wins and "DWORD" is not even parsed. An item with no value
        // child writes nothing and succeeds.
        if (p_item.Has(L"String")) {
            l_bResult = RegWriteString(l_strRoot, l_strKey, l_strName, p_item.Get(L"String"));
        } else if (p_item.Has(L"DWORD")) {
            const std::optional<win::DWORD> l_dwValue = ReadXmlDword(p_item.Get(L"DWORD"));
            if (!l_dwValue)
                QV_LOG_ERROR(L"DWORD of " + p_item.strName + L" is no 32-bit decimal: " +
                             p_item.Get(L"DWORD"));
            // The left side guards the dereference: a text that is no DWORD writes nothing and
            // fails the item.
            l_bResult = l_dwValue && RegWriteDword(l_strRoot, l_strKey, l_strName, *l_dwValue);
        }
        const std::vector<std::wstring> l_strings = p_item.GetAll(L"MultiSzString");
        // Skipped when the write above failed. It goes to the same key and name, so it replaces a
        // "String" or "DWORD" just written.
        if (l_bResult && !l_strings.empty())
            l_bResult = RegWriteMultiString(l_strRoot, l_strKey, l_strName, l_strings);
        if (!l_bResult) QV_LOG_ERROR(L"Cannot write " + l_strPlace);
        return l_bResult;
    });
}
