#pragma once
// The "RegistryAccess" section: items of any name with "Key" (the root key's name, then the
// subkey path) and "Access", the entries given to that key tree, in any order.

#include "machineconfig/security/QVXMLAccess.h"

class QVXMLRegistryAccess : public QVXMLAccess {
public:
    QVXMLRegistryAccess() : QVXMLAccess(L"RegistryAccess") {}

    static const QVXMLFormat& Format();
    std::vector<QVXMLItem> ReadItems() const { return ReadSectionItems(Format()); }
    // Gives every key tree its access (SC::SetRegistryAccess). False when an item lacks a
    // child or a tree failed; every item is applied.
    bool WriteAccessToFileSystem();
};
