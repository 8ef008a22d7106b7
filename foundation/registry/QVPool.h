#pragma once
// A pool of owned objects: the pool deletes what it holds. How an entry is closed before it
// is deleted is the entry type's business (QVPoolTraits). Used for registry keys and FTP
// connections.

#include "foundation/log/Log.h"

#include <list>
#include <mutex>
#include <stdexcept>
#include <string>

// Specialise for an entry that must be closed before it is deleted.
template <typename T> struct QVPoolTraits {
    static void Close(T&) {}
};

template <typename T> class QVPool {
public:
    QVPool() = default;
    QVPool(const QVPool&) = delete;
    QVPool& operator=(const QVPool&) = delete;

    // Clears at exit; an exception must not escape a static destructor (that would end the
    // process through std::terminate), so it is logged and dropped here.
    virtual ~QVPool() {
        try {
            ClearAll();
        } catch (...) {
            QV_LOG_ERROR(L"Pool entries could not all be closed at exit");
        }
    }

    // Closes and deletes every entry and empties the list. Every entry is closed and deleted
    // even when one of them throws; then "Unknown exception!" is logged and thrown on as a
    // std::runtime_error.
    virtual void ClearAll() {
        std::list<T*> l_entries;
        {
            std::lock_guard<std::recursive_mutex> l_lock(m_mutex);
            l_entries.swap(m_list);
        }
        bool l_bFailed = false;
        for (T* l_pEntry : l_entries) {
            try {
                QVPoolTraits<T>::Close(*l_pEntry);
            } catch (...) {
                l_bFailed = true;
            }
            try {
                delete l_pEntry;
            } catch (...) {
                l_bFailed = true;
            }
        }
        if (!l_bFailed) return;
        QV_LOG_ERROR(L"Unknown exception!");
        throw std::runtime_error("Unknown exception!");
    }

protected:
    // Guards m_list; recursive, so an operation of a derived pool can hold it across calls.
    std::recursive_mutex m_mutex;
    std::list<T*> m_list;
};
