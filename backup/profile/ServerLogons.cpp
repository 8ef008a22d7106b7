// The server shares a profile section logs on to before its paths are read.

#include "backup/profile/QVMachineDataSection.h"

#include "components/QVComponentBasic.h"
#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "network/shares/QVServerConnection.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

namespace {

// What the sections hold in each of the process-wide connections.
struct Slot {
    // False marks the slot as free for the next logon.
    bool bUsed = false;
    std::wstring strItem;       // the [ServerConnections] item
    std::wstring strServerName; // its Server, without leading backslashes
    std::wstring strTmpAddress; // the address it was reached at instead; empty: its own name
};

// Runs parallel to Wiren::g_ServerConnections: slot i describes connection i. Both outlive a
// single section, which lets a later section reuse a logon.
Slot g_slots[Wiren::kServerConnectionSlots];

// "\\SRV" gives "SRV"; text of backslashes alone gives "".
std::wstring ServerName(const std::wstring& p_strServer) {
    size_t l_nFirst = p_strServer.find_first_not_of(L'\\');
    return l_nFirst == std::wstring::npos ? std::wstring() : p_strServer.substr(l_nFirst);
}

} // namespace

// Handles each item on its own: a connected slot is reused, otherwise the first free one is tried
// with the item's own server and then with its TmpAddress. An item that fails is logged and the
// next one still gets its turn.
void QVMachineDataSection::LogOnToServers(const std::wstring& p_strItems) {
    const std::list<std::wstring> l_items = SplitItems(p_strItems);
    Components::QVComponentBasic l_servers;
    l_servers.SetIniFile(Components::QVComponentBasic::GetDefaultIniPath());
    l_servers.ReadItems(L"ServerConnections");
    const std::wstring l_strComputerIni = GetComputerIniPath();

    for (const std::wstring& l_strItem : l_items) {
        int l_nSlot = -1;
        bool l_bConnected = false;
        for (int l_i = 0; l_i < Wiren::kServerConnectionSlots && !l_bConnected; ++l_i) {
            const Slot& l_slot = g_slots[l_i];
            if (!l_slot.bUsed) {
                // Only remembered here. The search goes on, because a later slot may already hold
                // this item.
                if (l_nSlot < 0) l_nSlot = l_i;
                continue;
            }
            // Logged on already in this run: the slot and its connection serve again.
            if (win::text::EqualNoCase(l_slot.strItem, l_strItem) &&
                Wiren::g_ServerConnections[l_i].IsConnected()) {
                // The redirection is entered again, since the logon may stem from an earlier call.
                if (!l_slot.strTmpAddress.empty())
                    m_ServerMap[l_slot.strServerName] = l_slot.strTmpAddress;
                l_bConnected = true;
            }
        }
        if (l_bConnected) continue;
        if (l_nSlot < 0) {
            QV_LOG_ERROR(L"No server logon left for " + l_strItem + L": " +
                         std::to_wstring(Wiren::kServerConnectionSlots) + L" are in use");
            continue;
        }
        l_servers.SetItemName(l_strItem);
        // Checked before the slot is filled, so an unknown item uses up none.
        if (!l_servers.HasSelection()) {
            QV_LOG_ERROR(L"No item " + l_strItem + L" in [ServerConnections]");
            continue;
        }

        Slot& l_slot = g_slots[l_nSlot];
        Wiren::QVServerConnection& l_connection = Wiren::g_ServerConnections[l_nSlot];
        const std::wstring l_strServer = l_servers.GetValue(L"Server");
        l_connection.SetServer(l_strServer);
        l_connection.SetPath(l_servers.GetValue(L"Directory"));
        l_connection.SetPassword(l_servers.GetValue(L"Password"));
        l_connection.SetUsername(l_servers.GetValue(L"Username"));
        l_slot = Slot{true, l_strItem, ServerName(l_strServer), L""};
        if (l_connection.Connect()) {
            // The server answers under its own name, so the stored substitute is emptied and a
            // later run does not fall back to an outdated one.
            win::WritePrivateProfileString(L"TmpAddress", l_strItem.c_str(), L"",
                                           l_strComputerIni.c_str());
            continue;
        }
        const std::wstring l_strTmp = ReadIniString(L"TmpAddress", l_strItem, l_strComputerIni);
        if (!l_strTmp.empty()) {
            l_connection.SetServer(l_strTmp);
            if (l_connection.Connect()) {
                // The key is the bare name, the value the address as stored: Server "\\OFFICE"
                // with TmpAddress "\\SPARE" maps "OFFICE" to "\\SPARE".
                m_ServerMap[l_slot.strServerName] = l_strTmp;
                l_slot.strTmpAddress = l_strTmp;
                continue;
            }
        }
        QV_LOG_ERROR(L"Unable to connect with server!");
        // No connection is held, so the slot serves the next logon.
        l_slot = Slot{};
    }
}

// Ends the logons of all sections at once, so it belongs after the last section that needs a
// share. Every slot is free afterwards, including those whose connection had already dropped.
void QVMachineDataSection::DisconnectServers() {
    for (int l_i = 0; l_i < Wiren::kServerConnectionSlots; ++l_i) {
        if (g_slots[l_i].bUsed && Wiren::g_ServerConnections[l_i].IsConnected())
            Wiren::g_ServerConnections[l_i].Disconnect();
        g_slots[l_i] = Slot{};
    }
}
