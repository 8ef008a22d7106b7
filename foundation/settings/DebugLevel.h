#pragma once
// The configured log level: [Quovane] DebugLevel of Computer.ini (by its environment route),
// 0 when missing.

unsigned ReadDebugLevel();
