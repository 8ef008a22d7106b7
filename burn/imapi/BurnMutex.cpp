/*
 * Holds the single definition of the mutex that the header declares.
 */
#include "burn/imapi/BurnMutex.h"

namespace burn {
std::mutex g_BurnMutex;
}
