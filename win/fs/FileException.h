#pragma once
// The file error of the class library the program was written against, thrown where a file the
// program must write cannot be: the Win32 code and the file's name. what() gives both in words.

#include "win/core/Types.h"

#include <stdexcept>
#include <string>

namespace win {

class CFileException : public std::runtime_error {
public:
    CFileException(LONG p_lOsError, const std::wstring& p_strFileName);

    [[noreturn]] static void ThrowOsError(LONG p_lOsError, const std::wstring& p_strFileName);

    LONG m_lOsError;
    std::wstring m_strFileName;
};

} // namespace win
