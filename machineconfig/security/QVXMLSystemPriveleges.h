#pragma once
// The "SystemPriveleges" section: one item per account right or privilege, named as the
// account-rights interface knows it, with the accounts to grant it to ("Allow") and to revoke
// it from ("Deny"), in any order.

#include "machineconfig/security/QVXMLAccess.h"

class QVXMLSystemPriveleges : public QVXMLAccess {
public:
    QVXMLSystemPriveleges() : QVXMLAccess(L"SystemPriveleges") {}

    static const QVXMLFormat& Format();
    std::vector<QVXMLItem> ReadItems() const { return ReadSectionItems(Format()); }
    // Grants and revokes every right (SC::AddPrivelege); an empty list is nothing to do. False
    // when an item lacks a child or any grant or revoke failed.
    bool WriteAccessToFileSystem();
};
