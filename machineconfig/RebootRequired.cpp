/*
 * Defines the one process-wide flag that the header declares extern.
 */
#include "machineconfig/RebootRequired.h"

// Constant-initialised, so it is already false when other static initialisers run.
std::atomic<bool> g_bRebootRequired{false};
