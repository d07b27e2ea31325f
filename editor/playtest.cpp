// editor/playtest.cpp -- the play-test: the scratch directory, the world in it, the game.
#include "editor/playtest.h"

#include <string>

#include "editor/history.h"
#include "editor/keys.h"
#include "editor/messagebox.h"
#include "editor/objects.h"
#include "editor/world.h"
#include "editor/worldfile.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/exec.h"
#include "platform/pc/machine.h"

namespace {
constexpr const char* GameProgram = "VEKTRO";

// Writes the world as the scratch directory's level 0, with its objects as the data file
// PlayTestDataName when it has them (a link of that name is replaced, never its file);
// "" or why not.
std::string WriteWorldInto(const std::string& directory) {
    std::string text;
    if (worldHasData || WorldHasObjects()) {
        const std::string why = WriteWorldObjects(directory + "/" + PlayTestDataName);
        if (!why.empty()) return "its objects cannot be written (" + why + ")";
        const std::string dataName = dataFileName;
        dataFileName = PlayTestDataName;
        text = WorldLevelText();
        dataFileName = dataName;
    } else {
        text = WorldLevelText();
    }
    const std::string name = directory + "/" + PlayTestLevelName;
    DosFile* file = DosCreate(name.c_str());
    if (file == nullptr) return "it cannot be written (DOS error " + std::to_string(DosError()) + ")";
    if (!DosWrite(file, text.data(), uint32_t(text.size()))) {
        const int error = DosError();
        DosAbandon(file);
        return "it cannot be written (DOS error " + std::to_string(error) + ")";
    }
    if (!DosClose(file)) return "it cannot be written (DOS error " + std::to_string(DosError()) + ")";
    return "";
}
}  // namespace

void PlayTest() {
    if (!worldLoaded) return;
    CloseStep();
    const std::string game = SuiteProgramPath(GameProgram);
    if (game.empty()) {
        MessageBox(std::string("The game ") + GameProgram +
                   " is not beside the editor's program, so the world cannot be played.");
        return;
    }
    std::string why;
    const std::string scratch = MakeScratchDirectory(PlayTestLevelName, why);
    if (scratch.empty()) {
        MessageBox("The world cannot be played: " + why + ".");
        return;
    }
    why = WriteWorldInto(scratch);
    if (!why.empty()) {
        RemoveScratchDirectory(scratch);
        MessageBox("The world cannot be played: " + why + ".");
        return;
    }
    const int code = RunChildProgram(game, {}, scratch, why);
    RemoveScratchDirectory(scratch);
    DropKeyPresses();   // what was typed while the game ran was the game's
    if (code < 0) MessageBox(std::string("The game ") + GameProgram + " cannot be started (" + why + ").");
    else if (!why.empty() && !CloseRequested())
        MessageBox(std::string("The game ") + GameProgram + " did not end by itself: " + why + ".");
}
