#pragma once
// The burning API's ISO track classes: the program describes what to burn as a tree of
// entries, which the API walks through iterators and reads through handles and data
// callbacks. Names pass as narrow text in the ANSI code page, as the API expects.

#include "win/core/Types.h"

#include <cstdint>
#include <ctime>

namespace win {

class CNeroIsoEntry;
class CNeroIsoHandle;

// Reads one file's data for the API.
class CNeroDataCallback {
public:
    virtual ~CNeroDataCallback() = default;
    // Copies up to p_nSize bytes into p_pBuffer; the number copied, 0 at the end or on error.
    virtual DWORD ReadData(BYTE* p_pBuffer, DWORD p_nSize) = 0;
    // Whether the data have ended.
    virtual BOOL AtEnd() = 0;
    // Whether reading failed; the API's own answer is no.
    virtual BOOL Failed() { return FALSE; }
};

// Walks the entries of one folder. The API deletes it when it is done.
class CNeroIsoIterator {
public:
    virtual ~CNeroIsoIterator() = default;
    // The current entry, null at the end. It stays valid until the next call of Next.
    virtual CNeroIsoEntry* Current() = 0;
    virtual void Next() = 0;
};

// A file that can be opened for reading. The API deletes handles and callbacks it gets.
class CNeroIsoHandle {
public:
    virtual ~CNeroIsoHandle() = default;
    virtual CNeroIsoHandle* Clone() = 0;
    // Copies the name into the buffer (at most p_nSize bytes, terminated); answers its length.
    // With p_nSize 0 only the length is answered.
    virtual int GetFileName(char* p_pszBuffer, int p_nSize) = 0;
    // A reader of the data, null when the file cannot be opened.
    virtual CNeroDataCallback* Open() = 0;
};

// One file or folder of the track.
class CNeroIsoEntry {
public:
    virtual ~CNeroIsoEntry() = default;
    // The folder's contents; null, or an iterator without entries, for a file.
    virtual CNeroIsoIterator* CreateIterator() = 0;
    // The name in the ANSI code page; valid until the next call on this entry.
    virtual const char* GetName() = 0;
    // The name in full, for names the ANSI code page cannot show; null leaves GetName's.
    virtual const wchar_t* WideName() { return nullptr; }
    // The length in bytes; -1 marks a folder.
    virtual std::int64_t GetLength() = 0;
    // A handle on the data, null for a folder.
    virtual CNeroIsoHandle* CreateHandle() = 0;
    // The modification time in local time; FALSE leaves the API's default time.
    virtual BOOL GetTime(std::tm* p_pTime) { return FALSE; }
};

// The track: its name is the volume label, its iterator lists the disc's top level.
class CNeroIsoTrack : public CNeroIsoEntry {
public:
    std::int64_t GetLength() override { return -1; }
    CNeroIsoHandle* CreateHandle() override { return nullptr; }
};

} // namespace win
