#pragma once
// A copy object that stands for a folder: the backup job tells folders from files by it.

#include "foundation/treecopier/GAbstractFile.h"

namespace qvfile {

class GAbstractDirectory : public GAbstractFile {};

} // namespace qvfile
