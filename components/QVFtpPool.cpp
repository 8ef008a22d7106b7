#include "components/QVFtpPool.h"

#include "foundation/log/Log.h"
#include "win/text/Encoding.h"

#include <exception>
#include <memory>

QVFtpPool g_FtpPool;

Components::QVComponentFTP* QVFtpPool::GetConnection(const std::wstring& p_strFtp) {
    QV_LOG_VALUE(0, p_strFtp);
    try {
        std::lock_guard<std::recursive_mutex> l_lock(m_mutex);
        const std::wstring l_strTemp1 = win::text::ToUpper(p_strFtp);
        for (auto l_it = m_list.begin(); l_it != m_list.end(); ++l_it) {
            const std::wstring l_strTemp2 = win::text::ToUpper((*l_it)->GetItemName());
            QV_LOG_VALUE(0, l_strTemp1);
            QV_LOG_VALUE(0, l_strTemp2);
            if (l_strTemp1 != l_strTemp2) continue;
            if ((*l_it)->IsAlive()) return *l_it;
            // A device that restarted dropped the connection: every transfer on it would fail.
            // The same object logs on again (Connect closes the old connection first), so a
            // pointer handed out before stays valid until ClearAll.
            QV_LOG_MESSAGE(3,
                           L"The connection to " + l_strTemp1 + L" was dropped; connecting again");
            return (*l_it)->Connect() ? *l_it : nullptr;
        }
        auto l_pNew = std::make_unique<Components::QVComponentFTP>();
        l_pNew->SetItemName(p_strFtp);
        if (!l_pNew->Connect()) return nullptr;
        m_list.push_back(l_pNew.get());
        return l_pNew.release();
    } catch (const std::exception& l_e) {
        QV_LOG_ERROR(L"No FTP connection to " + p_strFtp + L": " +
                     win::text::Utf8ToWide(l_e.what()));
    } catch (...) {
        QV_LOG_ERROR(L"No FTP connection to " + p_strFtp);
    }
    return nullptr;
}

size_t QVFtpPool::GetCount() {
    std::lock_guard<std::recursive_mutex> l_lock(m_mutex);
    return m_list.size();
}
