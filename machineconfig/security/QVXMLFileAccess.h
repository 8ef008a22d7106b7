#pragma once
// The "FileAccess" section: items of any name with "Path" (one "%VAR%" token expanded) and,
// after it, "Access", the entries given to that file tree.

#include "machineconfig/security/QVXMLAccess.h"

class QVXMLFileAccess : public QVXMLAccess {
public:
    QVXMLFileAccess() : QVXMLAccess(L"FileAccess") {}

    static const QVXMLFormat& Format();
    std::vector<QVXMLItem> ReadItems() const { return ReadSectionItems(Format()); }
    // Gives every file tree its access (SC::SetFileAccess). An item without a "Path" and an
    // "Access" after it fails and changes nothing; the others are applied.
    bool WriteAccessToFileSystem();
};
