/*
 * Keeps a map of Windows user accounts by name, filled from the network user API, and lets a
 * caller walk it and delete from it. ReadLocalUsers fills the map; First and then repeated Next
 * calls copy one account after another, in name order, into m_current. The server to read from is
 * taken from m_current too. DeleteUser removes an account from the map and from Windows, and Clear
 * empties the map and ends a walk.
 */
#include "machineconfig/security/QVLocalUserData.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "machineconfig/security/SC.h"
#include "win/core/Errors.h"
#include "win/security/NetUser.h"

#include <memory>

namespace {

using NetBuffer = std::unique_ptr<win::BYTE, decltype(&win::NetApiBufferFree)>;

// Ties a buffer the API allocated to a scope, so every way out frees it; unique_ptr skips the call
// for a null pointer.
NetBuffer Hold(win::BYTE* p_p) {
    return NetBuffer(p_p, &win::NetApiBufferFree);
}

// The number itself is handed on beside this text, so a code without a name here is still
// reported.
std::wstring DeleteErrorText(win::NET_API_STATUS p_nCode) {
    switch (p_nCode) {
    case win::NERR_NotPrimary:
        return L"NERR_NotPrimary";
    case win::ERROR_ACCESS_DENIED:
        return L"ERROR_ACCESS_DENIED";
    case win::NERR_UserNotFound:
        return L"NERR_UserNotFound";
    case win::NERR_InvalidComputer:
        return L"NERR_InvalidComputer";
    default:
        return L"Unknown error!";
    }
}

} // namespace

// Adds to the map and overwrites equal names without emptying it first; names from an earlier read
// stay until Clear. A failing batch gives false but leaves the batches before it stored.
bool QVLocalUserData::ReadLocalUsers() {
    const std::wstring l_strServer = m_current.m_strServer;
    // A null server name means the local computer.
    const wchar_t* l_pszServer = l_strServer.empty() ? nullptr : l_strServer.c_str();
    win::DWORD l_dwResume = 0;
    win::NET_API_STATUS l_nStatus = 0;
    // One call may return only part of the accounts. ERROR_MORE_DATA then asks for another round,
    // and l_dwResume, 0 at the start, carries the position from call to call and must not be
    // changed between them.
    do {
        win::BYTE* l_p = nullptr;
        win::DWORD l_nRead = 0, l_nTotal = 0;
        // Level 2 fixes the layout as USER_INFO_2, so it and the cast below must change together.
        // The filter leaves out computer and domain trust accounts.
        l_nStatus = win::NetUserEnum(l_pszServer, 2, win::FILTER_NORMAL_ACCOUNT, &l_p,
                                     win::MAX_PREFERRED_LENGTH, &l_nRead, &l_nTotal, &l_dwResume);
        // Taken over before the status is checked, so the early return frees it as well.
        NetBuffer l_buffer = Hold(l_p);
        if (l_nStatus != win::NERR_Success && l_nStatus != win::ERROR_MORE_DATA) return false;
        const auto* l_pUsers = reinterpret_cast<const win::USER_INFO_2*>(l_p);
        for (win::DWORD l_n = 0; l_n < l_nRead; ++l_n) {
            QVUserRecord l_record;
            l_record.m_strServer = l_strServer;
            l_record.m_strName = l_pUsers[l_n].usri2_name;
            // The comment can be null, and building a wstring from a null pointer is undefined.
            l_record.m_strComment = l_pUsers[l_n].usri2_comment ? l_pUsers[l_n].usri2_comment : L"";
            l_record.m_strGroups = GetLocalGroups(l_record.m_strName);
            // A read that fails leaves these empty, never another account's values.
            win::BYTE* l_pInfo = nullptr;
            if (win::NetUserGetInfo(l_pszServer, l_record.m_strName.c_str(), 4, &l_pInfo) ==
                win::NERR_Success) {
                NetBuffer l_info = Hold(l_pInfo);
                // The expired mark is why level 4 is read for each account: USER_INFO_2 has no
                // such field.
                const auto* l_pFour = reinterpret_cast<const win::USER_INFO_4*>(l_pInfo);
                l_record.m_strFlags = SC::FlagsToText(l_pFour->usri4_flags);
                l_record.m_strPasswordExpired = l_pFour->usri4_password_expired ? L"1" : L"0";
            }
            m_accounts[l_record.m_strName] = l_record;
        }
    } while (l_nStatus == win::ERROR_MORE_DATA);
    return true;
}

// Stands before the first account, so Next must be called once to reach it; an empty m_strNext
// stands for the beginning.
void QVLocalUserData::First() {
    m_bWalking = true;
    m_strNext.reset();
    m_bCurrentValid = false;
}

// With accounts A, B and C, if B was given last and then deleted, upper_bound of "B" still finds
// C.
bool QVLocalUserData::Next() {
    // The walk keeps the name to go on from, not a position in the map, so a deletion of any
    // account meanwhile leaves it sound.
    auto l_it = !m_bWalking ? m_accounts.end()
                : m_strNext ? m_accounts.upper_bound(*m_strNext)
                            : m_accounts.begin();
    m_bCurrentValid = l_it != m_accounts.end();
    // The end also stops the walk, so further calls give false until First; m_current keeps the
    // last account.
    if (!m_bCurrentValid) {
        m_bWalking = false;
        return false;
    }
    m_current = l_it->second;
    m_strNext = l_it->first;
    return true;
}

bool QVLocalUserData::DeleteUser(const std::wstring& p_strName) {
    const std::wstring& p_strUsername = p_strName;
    QV_LOG_VALUE(0, p_strUsername);
    // erase returns the number removed, so this also tests whether the name is known: one that is
    // not in the map never reaches NetUserDel.
    if (!m_accounts.erase(p_strName)) {
        QVErrorInternal(L"Error erasing user!", 0);
        QV_LOG_ERROR(L"Error erasing user!");
        return false;
    }
    const win::NET_API_STATUS l_nCode = win::NetUserDel(nullptr, p_strName.c_str());
    if (l_nCode == win::NERR_Success) return true;
    QVErrorInternal(DeleteErrorText(l_nCode), static_cast<int>(l_nCode));
    QV_LOG_VALUE(1, p_strUsername);
    return false;
}

void QVLocalUserData::Clear() {
    m_accounts.clear();
    m_strNext.reset();
    m_bWalking = false;
    m_bCurrentValid = false;
}

std::wstring QVLocalUserData::GetLocalGroups(const std::wstring& p_strName) {
    win::BYTE* l_p = nullptr;
    win::DWORD l_nRead = 0, l_nTotal = 0;
    // LG_INCLUDE_INDIRECT adds the local groups the user belongs to through a global group.
    const win::NET_API_STATUS l_nStatus =
        win::NetUserGetLocalGroups(nullptr, p_strName.c_str(), 0, win::LG_INCLUDE_INDIRECT, &l_p,
                                   win::MAX_PREFERRED_LENGTH, &l_nRead, &l_nTotal);
    NetBuffer l_buffer = Hold(l_p);
    std::wstring l_strGroups;
    // A failed query gives an empty text, the same as a user in no group.
    if (l_nStatus != win::NERR_Success && l_nStatus != win::ERROR_MORE_DATA) return l_strGroups;
    const auto* l_pGroups = reinterpret_cast<const win::LOCALGROUP_USERS_INFO_0*>(l_p);
    // The separator precedes each name but the first, as in "Administrators;Users".
    for (win::DWORD l_n = 0; l_n < l_nRead; ++l_n)
        l_strGroups += (l_n ? L";" : L"") + std::wstring(l_pGroups[l_n].lgrui0_name);
    return l_strGroups;
}
