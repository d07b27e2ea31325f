// editor/unsaved.cpp -- the unsaved-changes box and the recovery level.
#include "editor/unsaved.h"

#include <string_view>

#include "editor/messagebox.h"
#include "editor/world.h"
#include "editor/worldfile.h"
#include "platform/pc/machine.h"

namespace {

// The box's buttons from left to right; the blanks centre each label on a button as wide
// as the others.
constexpr std::string_view SaveChoices[] = {"Save   ", "Discard", "Cancel "};
constexpr int ChooseSave = 0, ChooseDiscard = 1;

constexpr size_t BaseChars = 8;   // the base of an 8.3 name

bool AskToSave() {
    const int choice = MessageBoxChoice("Save changes to " + worldFileName + "?", SaveChoices);
    if (choice == ChooseDiscard) return true;
    if (choice != ChooseSave) return false;   // Cancel, or the box was closed
    bool saved = false;
    const std::string problem = SaveWorldTo(worldFileName, &saved);
    if (!problem.empty()) MessageBox(problem);
    return saved;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

}  // namespace

bool ReadyToQuit() {
    switch (CloseRequestReason()) {
    case CloseReason::Host:
    case CloseReason::TickLimit:
        return true;
    case CloseReason::Window:
        if (!worldChanged) return true;
        WithdrawWindowClose();   // asked now; a new close request comes back here
        return AskToSave();
    case CloseReason::None:
        break;
    }
    return !worldChanged || AskToSave();
}

std::string RecoveryNameFor(const std::string& levelName) {
    const size_t dot = levelName.rfind('.');
    const std::string base = levelName.substr(0, dot);
    for (size_t tildes = 1; tildes <= BaseChars; ++tildes) {
        const size_t kept = BaseChars - tildes;
        const std::string tail = base.size() > kept ? base.substr(base.size() - kept) : base;
        const std::string name = std::string(tildes, '~') + tail + ".LEV";
        if (!SameIgnoringCase(name, levelName)) return name;
    }
    return "RECOVERY.LEV";   // the level is itself called "~~~~~~~~.LEV"
}

std::string SaveRecoveryLevel() {
    if (CloseRequestReason() != CloseReason::Host || !worldLoaded || !worldChanged) return "";
    const std::string name = RecoveryNameFor(worldFileName);
    const std::string reason = WriteLevelFile(name);
    if (!reason.empty())
        return "The unsaved changes to " + worldFileName + " could not be written to " + name + " (" + reason + ").";
    return "The unsaved changes to " + worldFileName + " were written to " + name + ".";
}
