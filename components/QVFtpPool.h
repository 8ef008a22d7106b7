#pragma once
// The process's open FTP connections, one per item of the components file's "FTP" section, so
// that the firmware check and upload reuse one logon:
//
//   Components::QVComponentFTP* l_pFtp = g_FtpPool.GetConnection(L"ELAU_FTP");
//   if (l_pFtp) l_pFtp->FileDownload(L"Firmware.ini", l_strLocal);
//
// The pool owns its connections; they live until ClearAll (the firmware upgrader clears the
// pool when it ends, and the process at exit, where a failure is logged and swallowed).

#include "components/QVComponentFTP.h"
#include "foundation/registry/QVPool.h"

#include <string>

template <> struct QVPoolTraits<Components::QVComponentFTP> {
    static void Close(Components::QVComponentFTP& p_ftp) { p_ftp.Disconnect(); }
};

class QVFtpPool : public QVPool<Components::QVComponentFTP> {
public:
    QVFtpPool() = default;

    // The pooled connection of the item (its name without regard to case) when the device
    // still answers on it (NOOP); on a connection the device dropped the same object connects
    // again, so a pointer once handed out stays valid until ClearAll. A new one is connected
    // (QVComponentFTP::Connect) and kept. Null, logged, when the item cannot be connected.
    Components::QVComponentFTP* GetConnection(const std::wstring& p_strFtp);
    // How many connections the pool holds.
    size_t GetCount();
};

extern QVFtpPool g_FtpPool;
