#pragma once
// An error with a message and a code, caught by the sequences and turned into their error
// state. Written to the log when it is destroyed: one made and dropped at once is how a layer
// logs an internal error without stopping.

#include <string>

class QVErrorInternal {
public:
    QVErrorInternal(const std::wstring& p_strMessage, int p_nCode);
    QVErrorInternal(const QVErrorInternal& p_other);
    QVErrorInternal& operator=(const QVErrorInternal& p_other) = default;
    virtual ~QVErrorInternal();

    void Log() const;
    const std::wstring& GetMessage() const { return m_strMessage; }
    int GetCode() const { return m_nCode; }

private:
    std::wstring m_strMessage;
    int m_nCode;
};
