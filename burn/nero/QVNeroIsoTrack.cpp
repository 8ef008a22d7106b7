#include "burn/nero/QVNeroIsoTrack.h"

#include "win/text/Encoding.h"

bool QVNeroIsoTrack::AddEntry(const std::wstring& p_strPath) {
    QVNeroIsoEntry l_entry;
    if (!l_entry.Load(p_strPath)) return false;
    m_entries.push_back(l_entry);
    return true;
}

win::CNeroIsoIterator* QVNeroIsoTrack::CreateIterator() {
    return new QVNeroRootIterator(*this);
}

const char* QVNeroIsoTrack::GetName() {
    // Each track keeps its own narrow name: a shared buffer would change under another track.
    m_strNarrowName = win::text::WideToAnsi(m_strName);
    return m_strNarrowName.c_str();
}

QVNeroIsoTrack::QVNeroRootIterator::QVNeroRootIterator(QVNeroIsoTrack& p_track)
    : m_next(p_track.m_entries.begin()), m_track(p_track) {
    // An empty track is at its end from the start.
    Next();
}

void QVNeroIsoTrack::QVNeroRootIterator::Next() {
    if (m_next == m_track.m_entries.end()) {
        m_pCurrent = nullptr;
        return;
    }
    m_current = *m_next++;
    m_pCurrent = &m_current;
}
