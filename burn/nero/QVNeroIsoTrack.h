#pragma once
// The ISO track the API burns: the volume name and the top-level files and folders of the
// staging folder. The API asks folders for their contents when it needs them.

#include "burn/nero/QVNeroIsoEntry.h"
#include "win/burn/nero/NeroIso.h"

#include <list>
#include <string>

class QVNeroIsoTrack : public win::CNeroIsoTrack {
public:
    QVNeroIsoTrack() = default;
    ~QVNeroIsoTrack() override = default;
    QVNeroIsoTrack(const QVNeroIsoTrack&) = delete;
    QVNeroIsoTrack& operator=(const QVNeroIsoTrack&) = delete;

    // Loads an entry from the path and appends it; false (nothing appended) when the path
    // cannot be examined, so that the track never holds an entry without facts.
    bool AddEntry(const std::wstring& p_strPath);
    void RemoveAll() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }
    const std::list<QVNeroIsoEntry>& GetEntries() const { return m_entries; }

    void SetName(const std::wstring& p_strName) { m_strName = p_strName; }
    const std::wstring& GetTrackName() const { return m_strName; }

    win::CNeroIsoIterator* CreateIterator() override;
    const char* GetName() override;
    const wchar_t* WideName() override { return m_strName.c_str(); }

    // Walks the track's entries, one copy at a time.
    class QVNeroRootIterator : public win::CNeroIsoIterator {
    public:
        explicit QVNeroRootIterator(QVNeroIsoTrack& p_track);
        win::CNeroIsoEntry* Current() override { return m_pCurrent; }
        void Next() override;

    private:
        QVNeroIsoEntry m_current;
        QVNeroIsoEntry* m_pCurrent = nullptr;
        std::list<QVNeroIsoEntry>::const_iterator m_next;
        QVNeroIsoTrack& m_track;
    };

private:
    std::wstring m_strName;
    std::list<QVNeroIsoEntry> m_entries;
    std::string m_strNarrowName;
};
