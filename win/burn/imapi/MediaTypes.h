#pragma once
// The disc-burning interfaces' media types for the emulated recorders' kinds of disc.

#include "win/burn/Media.h"
#include "win/burn/imapi/ImapiTypes.h"

namespace win {

IMAPI_MEDIA_PHYSICAL_TYPE ImapiMediaType(burn::MediaKind p_kind);
// None for a type without an emulated kind.
burn::MediaKind MediaKindOf(IMAPI_MEDIA_PHYSICAL_TYPE p_type);

} // namespace win
