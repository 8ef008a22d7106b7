#pragma once
// The "RegistrySettings" section: items of any name with "HKEY" (the root key's name), "Key"
// (the subkey path) and "Variable" (the value's name) in this order, then the value: a
// "String" after them (REG_SZ), else a "DWORD" anywhere (REG_DWORD, a 32-bit decimal); and
// every "MultiSzString", anywhere, one string of a REG_MULTI_SZ value written after it.

#include "machineconfig/security/QVXMLAccess.h"

class QVXMLRegSettings : public QVXMLAccess {
public:
    QVXMLRegSettings() : QVXMLAccess(L"RegistrySettings") {}

    static const QVXMLFormat& Format();
    std::vector<QVXMLItem> ReadItems() const { return ReadSectionItems(Format()); }
    // Writes every value. The first item that lacks "HKEY", "Key" or "Variable" in their
    // order, holds a "DWORD" that is no 32-bit decimal, or whose write fails makes the result
    // false, and the items after it are read but not written.
    bool WriteAccessToFileSystem();
};
