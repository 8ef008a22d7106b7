#pragma once
// The "IniSettings" section: items of any name with "Filename" (the ini file, used as it
// stands), "Key" (the section), "Variable" (the key) and "String" (the value), in this order.

#include "machineconfig/security/QVXMLAccess.h"

class QVXMLIniSettings : public QVXMLAccess {
public:
    QVXMLIniSettings() : QVXMLAccess(L"IniSettings") {}

    static const QVXMLFormat& Format();
    std::vector<QVXMLItem> ReadItems() const { return ReadSectionItems(Format()); }
    // Writes every entry (an item without "String" writes nothing). The first item that lacks
    // "Filename", "Key" or "Variable" in their order, or whose write fails, makes the result
    // false, and the items after it are read but not written.
    bool WriteAccessToFileSystem();
};
