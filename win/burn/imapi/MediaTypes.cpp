/*
 * Translates between the emulated recorders' disc kinds and the IMAPI media types. One table
 * serves both directions by linear search, and a value without a row comes back as
 * IMAPI_MEDIA_TYPE_UNKNOWN or MediaKind::None.
 */
#include "win/burn/imapi/MediaTypes.h"

namespace win {

namespace {

struct Pair {
    burn::MediaKind kind;
    IMAPI_MEDIA_PHYSICAL_TYPE type;
};

// No kind or type may stand in two rows: the searches stop at the first match, so a duplicate
// would break the round trip, as from BdRe to IMAPI_MEDIA_TYPE_BDRE and back.
const Pair kPairs[] = {
    {burn::MediaKind::CdRom, IMAPI_MEDIA_TYPE_CDROM},
    {burn::MediaKind::CdR, IMAPI_MEDIA_TYPE_CDR},
    {burn::MediaKind::CdRw, IMAPI_MEDIA_TYPE_CDRW},
    {burn::MediaKind::DvdRom, IMAPI_MEDIA_TYPE_DVDROM},
    {burn::MediaKind::DvdRam, IMAPI_MEDIA_TYPE_DVDRAM},
    {burn::MediaKind::DvdPlusR, IMAPI_MEDIA_TYPE_DVDPLUSR},
    {burn::MediaKind::DvdPlusRw, IMAPI_MEDIA_TYPE_DVDPLUSRW},
    {burn::MediaKind::DvdPlusRDualLayer, IMAPI_MEDIA_TYPE_DVDPLUSR_DUALLAYER},
    {burn::MediaKind::DvdDashR, IMAPI_MEDIA_TYPE_DVDDASHR},
    {burn::MediaKind::DvdDashRw, IMAPI_MEDIA_TYPE_DVDDASHRW},
    {burn::MediaKind::DvdDashRDualLayer, IMAPI_MEDIA_TYPE_DVDDASHR_DUALLAYER},
    {burn::MediaKind::BdRom, IMAPI_MEDIA_TYPE_BDROM},
    {burn::MediaKind::BdR, IMAPI_MEDIA_TYPE_BDR},
    {burn::MediaKind::BdRe, IMAPI_MEDIA_TYPE_BDRE},
};

} // namespace

IMAPI_MEDIA_PHYSICAL_TYPE ImapiMediaType(burn::MediaKind p_kind) {
    for (const Pair& l_p : kPairs)
        if (l_p.kind == p_kind) return l_p.type;
    return IMAPI_MEDIA_TYPE_UNKNOWN;
}

burn::MediaKind MediaKindOf(IMAPI_MEDIA_PHYSICAL_TYPE p_type) {
    for (const Pair& l_p : kPairs)
        if (l_p.type == p_type) return l_p.kind;
    return burn::MediaKind::None;
}

} // namespace win
