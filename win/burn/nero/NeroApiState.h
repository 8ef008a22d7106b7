#pragma once
// Inside the burning API: its binding, settings and open devices, shared by its calls.

#include "win/burn/Recorders.h"
#include "win/burn/nero/NeroApi.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

struct win::NeroDevice__ {
    wchar_t cLetter = 0; // 0 for the API's image recorder
    bool bVirtual = false;
};

namespace win::nero {

constexpr const char* kVirtualAdapter = "Virtual";

struct ApiState {
    bool bConnected = false;
    bool bInitialised = false;
    NeroSettings settings;
    std::set<NeroDeviceHandle> openDevices;
    // Failures a recorder's NeroBurnError still has to give, per drive letter.
    std::map<wchar_t, int> failuresLeft;
};

// The state and its lock. The API's calls come from the program's user-interface thread and
// the erase worker; the lock is never held while a callback runs.
ApiState& State();
std::mutex& StateMutex();

bool IsOpen(NeroDeviceHandle p_hDevice);
// The [Recorder X] key of machine.ini.
std::wstring RecorderSetting(wchar_t p_cLetter, const std::wstring& p_strKey,
                             const std::wstring& p_strDefault);
int RecorderInt(wchar_t p_cLetter, const std::wstring& p_strKey, int p_nDefault);
// The drive-list bit of a disc kind; 0 for a kind the API does not write.
DWORD MediaBitOf(burn::MediaKind p_kind);
// Calls the program's user dialog; NeroDialogExit without one.
NeroDialog AskUser(NeroDialog p_type, void* p_pData);
// Blanks the disc in the drive; a Win32 code.
DWORD BlankDisc(wchar_t p_cLetter);

} // namespace win::nero
