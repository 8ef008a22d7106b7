#pragma once
// An account list: walked record by record (First, then Next until it answers false), with the
// record of the account the walk stands on.

#include <string>

// One account as the lists hand it out; the password is always empty (Windows gives none).
struct QVUserRecord {
    std::wstring m_strName;
    std::wstring m_strPassword;
    std::wstring m_strFlags;  // SC::FlagsToText
    std::wstring m_strGroups; // local groups joined with ";"
    std::wstring m_strComment;
    std::wstring m_strPasswordExpired; // "1" or "0"; empty when the account could not be read
    std::wstring m_strServer;          // the computer whose accounts are read; empty: this one
};

class QVUserData {
public:
    virtual ~QVUserData() = default;
    // Positions the walk before the first account.
    virtual void First() = 0;
    // Takes the next account as the current record; false when none is left.
    virtual bool Next() = 0;
    virtual bool DeleteUser(const std::wstring& p_strName) = 0;
    virtual void Clear() = 0;

    // The current record's name; empty while there is no current record.
    std::wstring GetUserName() const { return m_bCurrentValid ? m_current.m_strName : L""; }
    const QVUserRecord& Current() const { return m_current; }

protected:
    bool m_bCurrentValid = false;
    QVUserRecord m_current;
};
