#pragma once
// Makes the process's one Nero object on first use, and only where Nero is installed.

#include "burn/nero/QVNero.h"

namespace burn {

class QVNeroCreator {
public:
    // The Nero object, made when there is none yet; null when no CD-ROM drive turns up, Nero
    // is not installed or the object cannot start.
    static QVNero* GetNero();
    static void Create();
    // Drops the object (at process exit, and between the runs of a test).
    static void Destroy();

    // The search for a CD-ROM drive: so many tries, so far apart.
    static void SetDriveSearch(unsigned p_nTries, win::DWORD p_nIntervalMs);
};

} // namespace burn
