/*
 * Carries one progress report to the event sinks behind COM-style getters. DiscFormat2Data::Fire
 * builds one object per report and passes the same one to each sink in turn. The getters are const
 * and read from a private copy, so a sink cannot alter what the next one sees.
 */
#pragma once
// The progress of a write as the data-disc format's Update event hands it to its sinks.

#include "win/burn/DiscWriter.h"
#include "win/burn/imapi/ImapiTypes.h"

namespace win {

class DiscFormat2DataEventArgs {
public:
    explicit DiscFormat2DataEventArgs(const burn::WriteProgress& p_progress)
        : m_progress(p_progress) {}
    HRESULT get_CurrentAction(IMAPI_FORMAT2_DATA_WRITE_ACTION* p_pAction) const;
    HRESULT get_ElapsedTime(LONG* p_pn) const { return Put(p_pn, m_progress.nElapsedSeconds); }
    HRESULT get_RemainingTime(LONG* p_pn) const { return Put(p_pn, m_progress.nRemainingSeconds); }
    HRESULT get_TotalTime(LONG* p_pn) const { return Put(p_pn, m_progress.nTotalSeconds); }
    HRESULT get_StartLba(LONG* p_pn) const { return Put(p_pn, m_progress.nStartLba); }
    HRESULT get_SectorCount(LONG* p_pn) const { return Put(p_pn, m_progress.nSectorCount); }
    HRESULT get_LastReadLba(LONG* p_pn) const { return Put(p_pn, m_progress.nLastReadLba); }
    HRESULT get_LastWrittenLba(LONG* p_pn) const { return Put(p_pn, m_progress.nLastWrittenLba); }
    HRESULT get_TotalSystemBuffer(LONG* p_pn) const {
        return Put(p_pn, m_progress.nTotalSystemBuffer);
    }
    HRESULT get_UsedSystemBuffer(LONG* p_pn) const {
        return Put(p_pn, m_progress.nUsedSystemBuffer);
    }
    HRESULT get_FreeSystemBuffer(LONG* p_pn) const {
        return Put(p_pn, m_progress.nFreeSystemBuffer);
    }

private:
    // Gives the LONG getters one null check: a null pointer yields E_POINTER and nothing is
    // written.
    static HRESULT Put(LONG* p_pn, LONG p_nValue) {
        if (!p_pn) return E_POINTER;
        *p_pn = p_nValue;
        return S_OK;
    }
    // Held by value, so the getters do not depend on how long the writer keeps its report.
    burn::WriteProgress m_progress;
};

} // namespace win
