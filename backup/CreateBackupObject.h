#pragma once
// The backup job that suits a backup: the older layout for backups of build 99 and lower, and
// the logging decorator around it when the application profile's [DEBUG] LogBackupObject is
// not 0.

#include "backup/QVBackup.h"

#include <memory>

namespace qvn {

constexpr int kLastOldLayoutBuild = 99;

std::unique_ptr<QVBackup> CreateBackupObject(int p_nQvnBuild);

} // namespace qvn
