#pragma once
// The display-settings record of the PC's primary display, as the configuration reads and sets
// its mode.

#include "win/ui/Display.h"

class QVDisplayMode : public win::DEVMODEW {
public:
    // An empty record of the right size.
    QVDisplayMode();

    // The current settings of the primary display. Read only on the NT platform (the record
    // of another stays empty, every field 0); what the panel's description could not give is
    // logged.
    static QVDisplayMode GetCurrent();
};
