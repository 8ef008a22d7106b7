/*
 * Makes the library's two entry objects, a scan suite and a component of no scan, and owns the one
 * log of the process. TheLog creates that log on first use; SetLoggerStream and SetLogLevel act on
 * the same object the macros of Log.h write to.
 */
#include "network/wirenode/Wirenode.h"

#include "network/wirenode/Component.h"
#include "network/wirenode/Log.h"
#include "network/wirenode/Suite.h"

namespace Wirenode {

namespace detail {

dbg::LibraryLog& TheLog() {
    static auto* s_pLog = new dbg::LibraryLog; // outlives the static destructors that still log
    return *s_pLog;
}

} // namespace detail

void SetLoggerStream(const std::shared_ptr<dbg::LoggerStream>& p_pStream) {
    detail::TheLog().SetStream(p_pStream);
}

void SetLogLevel(unsigned p_nLevel) {
    detail::TheLog().SetLevel(p_nLevel);
}

} // namespace Wirenode

namespace idll {

std::shared_ptr<NetworkComponentSuiteInterface> NetworkComponentSuiteObject() {
    return std::make_shared<Wirenode::detail::Suite>();
}

std::shared_ptr<NetworkComponentInterface> GetNetworkComponentObject() {
    return std::make_shared<Wirenode::detail::Component>();
}

} // namespace idll
