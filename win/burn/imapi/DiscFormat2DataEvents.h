#pragma once
// The event interface of the data-disc format (DDiscFormat2DataEvents): a sink connected with
// DiscFormat2Data::Advise receives Update for each step of a write, on the writing thread.

#include "win/burn/imapi/ImapiTypes.h"

namespace win {

class DiscFormat2Data;
class DiscFormat2DataEventArgs;

class DiscFormat2DataEvents {
public:
    virtual ~DiscFormat2DataEvents() = default;
    // p_pObject: the format that writes; p_pProgress lives for the call only.
    virtual HRESULT Update(DiscFormat2Data* p_pObject, DiscFormat2DataEventArgs* p_pProgress) = 0;
};

} // namespace win
