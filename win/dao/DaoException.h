#pragma once
// The error of the recipe-database classes: DAO's error number and its description. Thrown by
// value (catch by reference); every operation of CDaoDatabase and CDaoRecordset that can fail
// throws it.

#include <stdexcept>
#include <string>

namespace win {

// DAO's numbers for the errors the stand-in raises.
constexpr long DAO_RESERVED_ERROR = 3000;      // anything else; the description says what
constexpr long DAO_UPDATE_WITHOUT_EDIT = 3020; // SetFieldValue or Update without Edit
constexpr long DAO_NO_CURRENT_RECORD = 3021;
constexpr long DAO_DUPLICATE_KEY = 3022;
constexpr long DAO_FILE_NOT_FOUND = 3024;
constexpr long DAO_DISK_FULL = 3026;
constexpr long DAO_READ_ONLY = 3027; // a read-only database or medium
constexpr long DAO_DATABASE_DAMAGED = 3049;
constexpr long DAO_ACCESS_DENIED = 3051; // no access, or held without sharing
constexpr long DAO_NO_SUCH_TABLE = 3078;
constexpr long DAO_RECORD_DELETED = 3167;
constexpr long DAO_NO_ISAM = 3170; // a connect string names another engine
constexpr long DAO_NOT_SUPPORTED = 3251;
constexpr long DAO_LOCKED = 3260; // another process holds the file too long
constexpr long DAO_NO_SUCH_FIELD = 3265;
constexpr long DAO_NULL_NOT_ALLOWED = 3314;
constexpr long DAO_VALIDATION_FAILED = 3317;
constexpr long DAO_NOT_A_DATABASE = 3343;
constexpr long DAO_OBJECT_CLOSED = 3420;
constexpr long DAO_CONVERSION_ERROR = 3421;

struct CDaoErrorInfo {
    long m_lErrorCode = 0;
    std::wstring m_strSource = L"DAO.Database";
    std::wstring m_strDescription;
};

class CDaoException : public std::runtime_error {
public:
    CDaoException(long p_lErrorCode, const std::wstring& p_strDescription);

    long GetErrorCode() const { return m_errorInfo.m_lErrorCode; }
    const std::wstring& GetDescription() const { return m_errorInfo.m_strDescription; }
    const CDaoErrorInfo& GetErrorInfo() const { return m_errorInfo; }
    // "DAO error 3078: ..." for the log.
    std::wstring GetText() const;

private:
    CDaoErrorInfo m_errorInfo;
};

} // namespace win
