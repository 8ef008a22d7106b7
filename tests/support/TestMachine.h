#pragma once
// A machine root of a test's own, in a fresh temporary folder, attached for the test's life.
// The default PC: C: and D: fixed, E: removable, F: a CD-ROM drive without a disc, the program
// at C:\Quovane\Quovane.exe, TEMP at C:\Temp, the Windows folder at C:\Windows.

#include "win/ui/MessageBox.h"

#include <memory>
#include <string>

namespace qvtest {

class TestMachine {
public:
    // p_strExtraIni is appended to the default machine.ini (later keys win).
    explicit TestMachine(const std::string& p_strExtraIni = "");
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    const std::string& Root() const { return m_strRoot; }
    // Replaces machine.ini with the default plus p_strExtraIni and attaches again.
    void Reconfigure(const std::string& p_strExtraIni);

    // Host-side helpers that bypass the emulation, to set up and inspect a test's files.
    // Paths are "C:\dir\file" or "\\server\share\file"; missing folders are made.
    std::string HostPath(const std::wstring& p_strWinPath) const;
    void WriteFile(const std::wstring& p_strWinPath, const std::string& p_strBytes) const;
    std::string ReadFile(const std::wstring& p_strWinPath) const;
    bool Exists(const std::wstring& p_strWinPath) const;
    void MakeDir(const std::wstring& p_strWinPath) const;

    static std::string DefaultIni();

private:
    void Attach();
    std::string m_strRoot;
};

// Answers message boxes from a script; an unexpected box, or an expected one never shown,
// fails the test.
class ScriptedBoxes {
public:
    ScriptedBoxes();
    ~ScriptedBoxes();
    ScriptedBoxes& Expect(const std::wstring& p_strTextPart, int p_nAnswer);
    std::shared_ptr<win::ScriptedMessageBoxHandler> Handler() const { return m_pHandler; }

private:
    std::shared_ptr<win::ScriptedMessageBoxHandler> m_pHandler;
    std::shared_ptr<win::MessageBoxHandler> m_pPrevious;
};

// A fresh temporary host folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

} // namespace qvtest
