#pragma once
// The "Users" section: one item per local account, named by the account, with its password
// (scrambled in "PasswordEncr", or plain in "Password"), "Flags", "Groups", "Comment",
// "PasswordExpired" and "NeverDelete". Passwords never reach the log.

#include "machineconfig/security/QVXMLAccess.h"

#include <map>
#include <optional>
#include <string>

class QVXMLUserData : public QVXMLAccess {
public:
    QVXMLUserData() : QVXMLAccess(L"Users") {}

    static const QVXMLFormat& Format();
    std::vector<QVXMLItem> ReadItems() const { return ReadSectionItems(Format()); }
    // The password an item applies: "PasswordEncr" unscrambled, else "Password"; none when it
    // has neither or its scrambled text is no such text (logged), so an existing account keeps
    // its own.
    static std::optional<std::wstring> PasswordOf(const QVXMLItem& p_item);

    // Makes or updates every account of the section (SC::AddUser). False when an item lacks a
    // child or an account failed; every item is applied. p_pApplied, when given, gets each
    // item's name and whether it (every item of that name) was applied.
    bool WriteAccessToFileSystem(std::map<std::wstring, bool>* p_pApplied = nullptr);

    // In the shared document, every plain "Password" of the section becomes a "PasswordEncr"
    // in its place; an item that has a "PasswordEncr" already keeps it, and loses its plain
    // one, so the password it applies does not change. False when this object is not loaded
    // or the document is checked out.
    bool ConvertPasswords();
    // The password of the last item of that name (compared with case); empty when there is
    // none.
    std::wstring GetPassword(const std::wstring& p_strUser) const;
    // Whether an item of that name (with case) has "NeverDelete" "1"; each such item's text
    // is logged as "NeverDelete" at level 3.
    bool NeverDeleteUser(const std::wstring& p_strUser) const;

    // Whether the section has an item of that account, compared without case as Windows
    // compares account names.
    bool HasItem(const std::wstring& p_strUser) const;
};
