#pragma once
// The base of the exceptions that a few layers throw to report misuse.

#include "win/core/Types.h"

#include <string>

namespace err {

class GException {
public:
    // Stores the text (a description or the thrower's position) as the second text.
    explicit GException(const std::wstring& p_strText);
    GException(const GException& p_other);
    GException& operator=(const GException& p_other) = default;
    virtual ~GException();

    virtual void LogExceptionInfo() const = 0;

    const std::wstring& GetText() const { return m_strText; }
    const std::wstring& GetDescription() const { return m_strDescription; }
    win::DWORD GetNumber() const { return m_dwNumber; }

protected:
    std::wstring m_strText;
    std::wstring m_strDescription;
    win::DWORD m_dwNumber = 0;
};

} // namespace err
