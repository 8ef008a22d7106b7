/*
 * Declares a reader that owns one file handle and feeds the API through ReadData, with two flags
 * that stay set to answer AtEnd and Failed.
 */
#pragma once
// Reads one file of the track for the API.

#include "win/burn/nero/NeroIso.h"
#include "win/core/Types.h"

#include <string>

class CDemoReadCallback : public win::CNeroDataCallback {
public:
    explicit CDemoReadCallback(const std::wstring& p_strPath);
    ~CDemoReadCallback() override;
    // Not copyable, since two copies would close the same handle.
    CDemoReadCallback(const CDemoReadCallback&) = delete;
    CDemoReadCallback& operator=(const CDemoReadCallback&) = delete;

    // False when the constructor could not open the file.
    bool IsOpen() const { return m_hFile != win::INVALID_HANDLE_VALUE; }
    win::DWORD ReadData(win::BYTE* p_pBuffer, win::DWORD p_nSize) override;
    win::BOOL AtEnd() override;
    win::BOOL Failed() override { return m_bError ? win::TRUE : win::FALSE; }

private:
    win::HANDLE m_hFile = win::INVALID_HANDLE_VALUE;
    bool m_bEof = false;
    bool m_bError = false;
};
