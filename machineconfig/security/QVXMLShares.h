#pragma once
// The "Shares" section: one item per share of this PC, named by the share, with "Path" (one
// "%VAR%" token expanded), "Access", "Remark" and "MaxUses" (-1 unlimited), in any order.

#include "machineconfig/security/QVXMLAccess.h"

class QVXMLShares : public QVXMLAccess {
public:
    QVXMLShares() : QVXMLAccess(L"Shares") {}

    static const QVXMLFormat& Format();
    std::vector<QVXMLItem> ReadItems() const { return ReadSectionItems(Format()); }
    // Defines every share anew (SC::SetShare). False when an item lacks a child or a share
    // failed; every item is applied.
    bool WriteAccessToFileSystem();
};
