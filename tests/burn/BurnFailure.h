#pragma once
// What the burn tests ask of a burn: the text it failed with.

#include "burn/BurnerInterface.h"

#include <exception>
#include <string>

namespace qvtest {

// The what() of the exception Burn ended with; empty when the burn succeeded.
inline std::string BurnFailure(burn::BurnerInterface& p_burner) {
    try {
        p_burner.Burn();
    } catch (const std::exception& p_e) {
        return p_e.what();
    }
    return std::string();
}

} // namespace qvtest
