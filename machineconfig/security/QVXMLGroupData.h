#pragma once
// The "Groups" section: one item per local group, named by the group, with its "Comment".

#include "machineconfig/security/QVXMLAccess.h"

class QVXMLGroupData : public QVXMLAccess {
public:
    QVXMLGroupData() : QVXMLAccess(L"Groups") {}

    static const QVXMLFormat& Format();
    std::vector<QVXMLItem> ReadItems() const { return ReadSectionItems(Format()); }
    // Makes the missing groups and gives every group its comment (SC::CreateGroup). False
    // when any item lacks its comment or failed; a section without items is true.
    bool WriteAccessToFileSystem();
};
