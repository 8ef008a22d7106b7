/*
 * Picks the class of the backup job from a build number and a debug setting, and gives the caller
 * ownership of it as a QVBackup.
 */
#include "backup/CreateBackupObject.h"

#include "backup/QVBackupCompatibility.h"
#include "backup/QVBackupLog.h"
#include "foundation/log/Log.h"
#include "win/ini/AppProfile.h"

namespace qvn {

std::unique_ptr<QVBackup> CreateBackupObject(int p_nQvnBuild) {
    QV_LOG_VALUE(3, p_nQvnBuild);
    bool l_bLog = win::AppProfile().GetProfileInt(L"DEBUG", L"LogBackupObject", 0) != 0;
    // A restore reads an older backup where that build wrote it.
    if (p_nQvnBuild <= kLastOldLayoutBuild) {
        // Build 99 still lands here and build 100 does not; logging wraps either class without
        // changing this choice.
        if (l_bLog) return std::make_unique<QVBackupLog<QVBackupCompatibility>>();
        return std::make_unique<QVBackupCompatibility>();
    }
    if (l_bLog) return std::make_unique<QVBackupLog<QVBackup>>();
    return std::make_unique<QVBackup>();
}

} // namespace qvn
