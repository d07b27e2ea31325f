// editor/unsaved.cpp -- the unsaved-changes box and the recovery level.
#include "editor/unsaved.h"

#include <string_view>
#include <vector>

#include "editor/messagebox.h"
#include "editor/objects.h"
#include "editor/world.h"
#include "editor/worldfile.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/machine.h"

namespace {

// The box's buttons from left to right; the blanks centre each label on a button as wide
// as the others.
constexpr std::string_view SaveChoices[] = {"Save   ", "Discard", "Cancel "};
constexpr int ChooseSave = 0, ChooseDiscard = 1;

constexpr size_t BaseChars = 8;   // the base of an 8.3 name
constexpr const char* NewWorldRecoveryBase = "NEW.LEV";   // a new world's recovery level is "~NEW.LEV"

bool AskToSave() {
    const std::string name = worldFileName.empty() ? "the new world" : worldFileName;
    const int choice = MessageBoxChoice("Save changes to " + name + "?", SaveChoices);
    if (choice == ChooseDiscard) return true;
    if (choice != ChooseSave) return false;   // Cancel, or the box was closed
    if (worldFileName.empty()) {   // no name yet: Save's dialog asks for one
        SaveWorld();
        return !worldChanged;
    }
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

bool MayPutWorldAway() {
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

namespace {
// The recovery level `name`; with objects, their data file beside it ("~EKTRO05.DAT" for
// "~EKTRO05.LEV"), which its third line names. "" or the reason it failed; dataName takes
// the data file's name ("" without objects).
std::string WriteRecovery(const std::string& name, std::string& dataName) {
    dataName.clear();
    if (!worldHasData && !WorldHasObjects()) return WriteLevelFile(name, false);
    const size_t slash = name.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string plainData = OwnDataFileName(name);
    const std::string reason = WriteWorldObjects(directory + plainData, false);
    if (!reason.empty()) return reason;
    const std::string kept = dataFileName;
    dataFileName = plainData;
    const std::string levelReason = WriteLevelFile(name, false);
    dataFileName = kept;
    if (levelReason.empty()) dataName = plainData;
    return levelReason;
}
}  // namespace

std::string SaveRecoveryLevel(bool* failed) {
    if (failed != nullptr) *failed = false;
    if (CloseRequestReason() != CloseReason::Host || !worldLoaded || !worldChanged) return "";
    const std::string first = RecoveryNameFor(worldFileName.empty() ? NewWorldRecoveryBase : worldFileName);
    const std::string world = worldFileName.empty() ? "the new world" : worldFileName;
    const std::vector<std::string> names = {first, RecoveryNameFor(first)};
    std::vector<std::string> tried = names;
    const std::string player = PlayerDirectory();
    if (!player.empty() && !DosSameFile(player.c_str(), "."))
        for (const std::string& name : names) tried.push_back(player + "/" + name);
    std::string reasons;
    for (const std::string& name : tried) {
        std::string dataName;
        const std::string reason = WriteRecovery(name, dataName);
        if (reason.empty())
            return "The unsaved changes to " + world + " were written to " + name +
                   (dataName.empty() ? std::string() : " (its objects to " + dataName + ")") + ".";
        if (!reasons.empty()) reasons += ", nor to ";
        reasons += name + " (" + reason + ")";
    }
    if (failed != nullptr) *failed = true;
    return "The unsaved changes to " + world + " could not be written to " + reasons + ".";
}
