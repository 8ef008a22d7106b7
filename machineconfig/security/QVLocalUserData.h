#pragma once
// The local accounts of this PC in a list ordered by name (with case: every name with an upper
// case initial before every one with a lower case initial), and their deletion. The user
// restore walks it to delete the accounts the settings do not keep:
//
//   QVLocalUserData l_users;
//   l_users.ReadLocalUsers();
//   for (l_users.First(); l_users.Next();)
//       if (!Keep(l_users.GetUserName())) l_users.DeleteUser(l_users.GetUserName());
//
// Deleting during the walk, the current account or any other, never upsets it.

#include "machineconfig/security/QVUserData.h"

#include "win/core/Types.h"

#include <map>
#include <optional>
#include <string>

class QVLocalUserData : public QVUserData {
public:
    QVLocalUserData() = default;

    // Adds every local account to the list; false when the enumeration stopped on an error
    // (the accounts read so far stay).
    bool ReadLocalUsers();
    void First() override;
    bool Next() override;
    // Removes the name from the list and the account from Windows; false (logged) when the name
    // was not in the list, or Windows refused (the name is gone from the list all the same).
    bool DeleteUser(const std::wstring& p_strName) override;
    void Clear() override;

    // The account's local groups, joined with ";".
    static std::wstring GetLocalGroups(const std::wstring& p_strName);

private:
    std::map<std::wstring, QVUserRecord> m_accounts;
    // The name the walk goes on from; null before First and after the end.
    std::optional<std::wstring> m_strNext;
    bool m_bWalking = false;
};
