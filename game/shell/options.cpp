// game/shell/options.cpp -- the command-line switches.
#include "game/shell/options.h"

bool HelpRequested;
bool RapidFireOption;
bool ZylenBarMode;
