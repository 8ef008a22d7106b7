#pragma once
// Which live adapter serves which adapter function. The adapters of a replacement PC need not
// come in the old order, and Windows numbers equal adapters ("Intel PRO/1000 #2") in the order
// it found them, so a Computer.ini names each function's adapter by its driver description
// with a placeholder where the number goes:
//
//   [CD1_Setup]  TWinCATAdapter=Intel PRO/1000 {x}     FactoryAdapter=Intel PRO/1000 {x+1}
//
// "{x}" is "{x+0}"; "{x+0}" to "{x+7}" only order the entries of one model, which share one
// running number: the first takes "#1" (written as no number) or the next number present, the
// next goes on from there. A file without functional keys gives entries from its adapter
// records instead (SpiceUp).
//
// Use: SetIniFile, AddLocalAdapter for each live adapter, then GetAdapterForFunction for each
// function; the first query assigns. Adding an adapter afterwards makes the next query assign
// again from the start, so the answer is the one a fresh assignment would give.

#include "network/NetworkPlan.h"

#include <cstdint>
#include <string>
#include <vector>

class QVNetworkAssignment {
public:
    struct AdapterEntry {
        // An ini entry: the key's value (both texts). A local adapter: empty, and its
        // description up to the first " - ", trimmed.
        std::wstring strDescription;
        std::wstring strAdapterName;
        // The network name of the entry's function (a local adapter: once assigned).
        std::wstring strFunctionalName;
        cfg::AdapterFunction nFunction = cfg::kNoAdapterFunction;
        // The adapter's slot in its set (local adapters only).
        std::uint32_t nAdapterIndex = 0;
    };

    static constexpr std::uint32_t kNoAdapter = 9999;

    virtual ~QVNetworkAssignment();

    // Stores the path and reads the ini entries from its functional keys, else SpiceUp.
    void SetIniFile(const std::wstring& p_strIniPath);
    // An empty description is ignored.
    void AddLocalAdapter(const std::wstring& p_strDescription, std::uint32_t p_nAdapterIndex);
    // The name and slot of the first local adapter (in name order) serving the function; empty
    // and kNoAdapter when none does. Assigns first when the local list changed.
    std::wstring GetAdapterForFunction(cfg::AdapterFunction p_nFunction,
                                       std::uint32_t& p_nAdapterIndex);
    // Gives every ini entry's function to the local adapter its texts name; a local adapter
    // that no entry names has none.
    void AssignAdapters();
    // The first local adapter whose name equals the candidate without case, " #1" and
    // " - Packet Scheduler Miniport" dropped from it, takes the function, also from another
    // function that had it (logged).
    bool CompareWithLocalAdapters(const std::wstring& p_strCandidate,
                                  cfg::AdapterFunction p_nFunction);
    // Appends, in record order and unsorted, an entry for each record 1 to 10 of [CD1_Setup]
    // whose function RecogniseSavedFunction tells, its text the record's description.
    void SpiceUp();
    // Logs every ini entry, its functional name and text.
    void WriteSetOfTestData() const;

    const std::vector<AdapterEntry>& GetIniEntries() const { return m_iniEntries; }
    const std::vector<AdapterEntry>& GetLocalAdapters() const { return m_localAdapters; }

private:
    void ReadIniAssignments();

    std::vector<AdapterEntry> m_iniEntries;
    std::vector<AdapterEntry> m_localAdapters; // kept in name order
    std::wstring m_strIniPath;
    bool m_bAssigned = false;
};
