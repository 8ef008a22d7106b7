#pragma once
// Computer.txt, the older plain-text settings file: the station number (the host part of the
// PC's PLC address), up to four machines with their types and numbers, and the number of
// networks. Lines of Windows-1252 text, written with CR LF:
//
//   station number
//   machine count
//   type of machine 1, number of machine 1, ... up to the count
//   "NetworkCount " and the count
//
// Machine places are addressed 1 to the count. A file written elsewhere may hold anything:
// Read takes what makes sense (counts outside 0 to 4 are held there, a line is at most 259
// characters, a missing line reads as empty) and never fails on the contents.

#include "win/core/Types.h"

#include <string>

class QVComputerTxt {
public:
    static constexpr int kMaxMachines = 4;
    static constexpr size_t kMaxLineChars = 259;

    virtual ~QVComputerTxt();

    // The Computer.txt that goes with a settings file: the file named Computer.txt beside a
    // Computer.ini, the path itself when it names a Computer.txt, and empty for any other file
    // name, which has none (its lines must never land in another file).
    static std::wstring PathFor(const std::wstring& p_strIniPath);

    // False when the file does not exist or cannot be opened; true otherwise, with every member
    // taken from the file.
    bool Read(const std::wstring& p_strPath);
    // Creates or replaces the file in one step (the old file stays whole when it fails).
    // Returns 0 or the Win32 code.
    win::DWORD Write(const std::wstring& p_strPath) const;

    int GetStationNumber() const { return m_nStationNumber; }
    int GetNetworkCount() const { return m_nNetworkCount; }
    int GetCount() const { return m_nMachineCount; }
    // "" for place 0 and places above the count.
    std::wstring GetMachineType(int p_nPlace) const;
    std::wstring GetMachineNumber(int p_nPlace) const;

    void SetStationNumber(int p_n) { m_nStationNumber = p_n; }
    void SetNetworkCount(int p_n) { m_nNetworkCount = p_n; }
    // A count outside 0 to 4 stores 0.
    void SetMachineCount(int p_nCount);
    // Stored only for places 1 to the count.
    void SetMachineType(int p_nPlace, const std::wstring& p_strText);
    void SetMachineNumber(int p_nPlace, const std::wstring& p_strText);

private:
    bool IsPlace(int p_nPlace) const { return p_nPlace >= 1 && p_nPlace <= m_nMachineCount; }

    int m_nMachineCount = 0;
    int m_nStationNumber = 0;
    std::wstring m_strMachineTypes[kMaxMachines];
    std::wstring m_strMachineNumbers[kMaxMachines];
    int m_nNetworkCount = 0;
};
