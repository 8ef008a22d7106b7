#include "foundation/error/Unattended.h"

bool g_bUnattended = false;
int g_nUnattendedAnswer = 1;
