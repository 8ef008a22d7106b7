/*
 * Gives the library's sources one shared log and two macros that stamp each line with the calling
 * function and line number.
 */
#pragma once
// Inside the network-component library: its lines in the program's log (Wirenode.h).

#include "foundation/log/LibraryLog.h"

namespace Wirenode::detail {
dbg::LibraryLog& TheLog();
} // namespace Wirenode::detail

// The text expression is evaluated only when the level is enabled; the do-while keeps the macro
// one statement under an unbraced if.
#define WIRENODE_LOG(level, text)                                                                  \
    do {                                                                                           \
        if (::Wirenode::detail::TheLog().Enabled(level))                                           \
            ::Wirenode::detail::TheLog().Message(__PRETTY_FUNCTION__, __LINE__, level, text);      \
    } while (0)
#define WIRENODE_LOG_ERROR(text)                                                                   \
    ::Wirenode::detail::TheLog().Error(__PRETTY_FUNCTION__, __LINE__, text)
