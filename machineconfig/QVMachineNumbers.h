#pragma once
// The machines a packaging-machine PC controls: up to four, each with a type (a text that
// begins with three digits) and a number (a commission number of 4 or 5 digits, or a text with
// '_' where there is none), and up to four type extensions. Kept in Computer.ini:
//
//   [CD1_Setup]              RtsCount, MachineNumber<i>, MachineType<i>   (i = 1 to the count)
//   [MachineTypeExtensions]  AdministratedMachines, Extension<i>
//
// with the Computer.txt beside it (QVComputerTxt::PathFor) as the older file Read falls back
// to and Write keeps up to date. Types and numbers read from files are taken as they stand:
// stored files may hold what the setters refuse, and their users check them.
//
// Use: SetIniFile, then Read or Write; the getters and setters work on the object alone.

#include "win/core/Types.h"

#include <cstdint>
#include <string>

namespace MachineConfig {

class QVMachineNumbers {
public:
    static constexpr std::uint32_t kMaxMachines = 4;
    static constexpr std::uint32_t kMaxExtensions = 4;

    // The outcome of the last ReadIniFile.
    static constexpr std::uint32_t kStatusRead = 0;
    static constexpr std::uint32_t kStatusNoIniPath = 1;
    static constexpr std::uint32_t kStatusNoMachine = 2;

    // The results of Compare.
    static constexpr std::uint32_t kEqual = 0;
    static constexpr std::uint32_t kNumberDiffers = 1;
    static constexpr std::uint32_t kTypeDiffers = 2;
    static constexpr std::uint32_t kCountDiffers = 3;

    // Sets the path; no file is touched.
    void SetIniFile(const std::wstring& p_strPath) { m_strIniPath = p_strPath; }
    const std::wstring& GetIniFile() const { return m_strIniPath; }

    // Reset and ReadIniFile; when the ini names no machine (or there is no path), the
    // Computer.txt that goes with it.
    void Read();
    // The keys of the ini; the status tells what was found. Counts outside 0 to 4 are held
    // there ("-1" is 0); with no machine the extensions are not read.
    void ReadIniFile();
    // Machines from the Computer.txt that goes with the ini path, when there is one; the status
    // stays. Never throws: any exception is logged.
    void ReadComputerTxt();
    // The keys into the ini, then the machines into the Computer.txt beside it when that file
    // exists (never made here; places beyond the file's own count are left alone). False, each
    // failure logged with its Win32 code, when a key or the Computer.txt was not written.
    bool Write() const;

    // kEqual; kCountDiffers when the counts differ; otherwise the first machine whose type
    // (kTypeDiffers) or number (kNumberDiffers) differs decides. Texts are compared with case.
    std::uint32_t Compare(const QVMachineNumbers& p_other) const;

    std::uint32_t GetStatus() const { return m_nStatus; }
    std::uint32_t GetCount() const { return m_nMachineCount; }
    std::uint32_t GetExtensionCount() const { return m_nExtensionCount; }
    // An index above 3 reads index 3.
    std::wstring GetMachineNumber(std::uint32_t p_nIndex) const;
    std::wstring GetMachineType(std::uint32_t p_nIndex) const;
    std::wstring GetExtension(std::uint32_t p_nIndex) const;

    // The setters store only what the rules accept and say whether they did: an index below 4,
    // a type of three or more characters beginning with three digits, a number that reads as
    // non-zero (_wtol) with 4 or 5 characters or one that reads as zero and contains '_', a
    // count up to 4.
    bool SetMachineType(std::uint32_t p_nIndex, const std::wstring& p_strText);
    bool SetMachineNumber(std::uint32_t p_nIndex, const std::wstring& p_strText);
    bool SetCount(std::uint32_t p_nCount);
    static bool IsValidMachineType(const std::wstring& p_strText);
    static bool IsValidMachineNumber(const std::wstring& p_strText);

    // Texts emptied, counts and status 0; the path stays.
    void Reset();

private:
    std::wstring m_strIniPath;
    std::uint32_t m_nStatus = kStatusRead;
    std::uint32_t m_nMachineCount = 0;
    std::wstring m_strMachineNumbers[kMaxMachines];
    std::wstring m_strMachineTypes[kMaxMachines];
    std::uint32_t m_nExtensionCount = 0;
    std::wstring m_strExtensions[kMaxExtensions];
};

} // namespace MachineConfig
