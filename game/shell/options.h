// game/shell/options.h -- what the command line switched on.
#pragma once

extern bool HelpRequested;     // -H: help pages before play, syntax after the banner
extern bool RapidFireOption;   // -R: short gun reload for everyone
extern bool ZylenBarMode;      // -J: the longer velocity bar
