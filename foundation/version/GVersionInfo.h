#pragma once
// A four-part version number (1.2.3.4), with whether it was read from a valid text.

#include <string>

class GVersionInfo {
public:
    GVersionInfo() = default; // 0.0.0.0, not valid
    explicit GVersionInfo(const std::wstring& p_strText) { Parse(p_strText); }
    // Formatted with six decimals, trailing zeros dropped, then parsed: 1.5 is 1.5.0.0.
    explicit GVersionInfo(double p_dValue);
    GVersionInfo(const GVersionInfo& p_other) = default;
    virtual ~GVersionInfo() = default;

    GVersionInfo& operator=(const GVersionInfo& p_other) = default;
    GVersionInfo& operator=(const std::wstring& p_strText) {
        Parse(p_strText);
        return *this;
    }

    // Up to four "."-separated decimal numbers; empty items are skipped, missing parts are 0.
    // More than four items or a character other than a digit: 0.0.0.0, not valid.
    void Parse(const std::wstring& p_strText);

    // The flag is not compared.
    bool operator==(const GVersionInfo& p_other) const;
    bool operator!=(const GVersionInfo& p_other) const { return !(*this == p_other); }
    bool operator<(const GVersionInfo& p_other) const;
    bool operator>(const GVersionInfo& p_other) const { return p_other < *this; }

    // 0 for an index of 4 or more.
    unsigned GetPart(unsigned p_nIndex) const { return p_nIndex < 4 ? m_nParts[p_nIndex] : 0; }
    std::wstring ToString() const; // always four parts
    bool IsValid() const { return m_bValid; }

private:
    unsigned m_nParts[4] = {0, 0, 0, 0};
    bool m_bValid = false;
};
