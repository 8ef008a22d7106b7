/*
 * Turns a file's raw bytes into wide text, the first two bytes alone deciding between UTF-16 LE
 * and Windows-1252.
 */
#include "win/ini/IniLine.h"

namespace win::ini {

std::wstring DecodeIni(const std::string& p_strBytes, Encoding& p_encoding,
                       std::string* p_pstrOddByte) {
    if (p_pstrOddByte) p_pstrOddByte->clear();
    if (p_strBytes.size() >= 2 && static_cast<unsigned char>(p_strBytes[0]) == 0xFF &&
        static_cast<unsigned char>(p_strBytes[1]) == 0xFE) {
        p_encoding = Encoding::Utf16Le;
        // Nine bytes in all, for example, give three units and one odd byte.
        const size_t l_nUnits = (p_strBytes.size() - 2) / 2;
        if ((p_strBytes.size() - 2) % 2 && p_pstrOddByte)
            *p_pstrOddByte = p_strBytes.substr(p_strBytes.size() - 1);
        return text::Utf16LeToWide(p_strBytes.substr(2, 2 * l_nUnits));
    }
    p_encoding = Encoding::Ansi;
    return text::AnsiToWide(p_strBytes);
}

} // namespace win::ini
