// editor/playtest.h -- F5: the world as it is now, unsaved changes included, played in
// the game, and back to the editor as it was when the game ends.
//
// The game VEKTRO is taken from beside the editor's own program. It runs in a scratch
// directory that shows every file of the editor's directory (symbolic links), except
// that its level 0, "VEKTRO00.LEV", is the world as the editor holds it (with its objects
// as "VEKTRO00.DAT"); the game starts
// without a level number, so it plays level 0. The palette, the tiles, the sprites and
// VEKTRO.INI are the player's own; none of the player's files is written. The scratch
// directory goes when the game ends.
#pragma once

// The name the world has in the game's directory.
constexpr const char* PlayTestLevelName = "VEKTRO00.LEV";
// The world's objects in the game's directory, when it has them: level 0's line 3 names it.
constexpr const char* PlayTestDataName = "VEKTRO00.DAT";

// F5's action. Nothing before a load; a message box when the game cannot be started.
void PlayTest();
