// game/shell/vektro_main.cpp -- the VEKTRO program.
#include "game/shell/game.h"

void ProgramMain() {
    RunGame();
}
