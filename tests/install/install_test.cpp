// tests/install/install_test.cpp -- the install as a player gets it: cmake --install into a
// scratch prefix, then the player's commands run on the headless machine with a scratch
// home, and the player's directory they make and keep; the Debian package and its files.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef VW_BUILD_DIR
#error "VW_BUILD_DIR names the build tree to install from"
#endif

namespace fs = std::filesystem;

namespace {

//-----------------------------------------------------------------------------
// What the install holds
//-----------------------------------------------------------------------------
const std::vector<std::string> Commands = {
    "vektorwhirl",
    "vektorwhirl-levelgen",
#ifdef VW_WITH_EDITOR
    "vektorwhirl-editor",
#endif
};

const std::vector<std::string> Programs = {
    "VEKTRO",
    "levelgen",
#ifdef VW_WITH_EDITOR
    "worldedit",
#endif
};

const std::vector<std::string> Icons = {
    "vektorwhirl",
#ifdef VW_WITH_EDITOR
    "vektorwhirl-editor",
#endif
};

constexpr int IconSizes[] = {16, 32, 48, 64, 128, 256};
static_assert(sizeof(IconSizes) / sizeof(IconSizes[0]) == 6, "the hicolor sizes installed");

// The bundled files: what the build puts in its run directory.
std::vector<std::string> BundledNames() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(VW_BUILD_DIR) + "/run")) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every path under the prefix that the install must make, relative to it. commandsDir is
// "bin" for cmake --install and "games" for the Debian package.
std::vector<std::string> ExpectedFiles(const std::string& commandsDir) {
    std::vector<std::string> files;
    for (const std::string& command : Commands) {
        files.push_back(commandsDir + "/" + command);
        files.push_back("share/man/man6/" + command + ".6.gz");
    }
    for (const std::string& program : Programs) files.push_back("libexec/vektorwhirl/" + program);
    for (const std::string& name : BundledNames()) files.push_back("share/vektorwhirl/" + name);
    for (const std::string& icon : Icons) {
        files.push_back("share/applications/" + icon + ".desktop");
        for (int size : IconSizes) {
            const std::string side = std::to_string(size);
            files.push_back("share/icons/hicolor/" + side + "x" + side + "/apps/" + icon + ".png");
        }
    }
    files.push_back("share/doc/vektorwhirl/copyright");
    files.push_back("share/doc/vektorwhirl/changelog.gz");
    files.push_back("share/doc/vektorwhirl/README.md");
    files.push_back("share/doc/vektorwhirl/gamepad.ini");
    if (commandsDir == "games") files.push_back("share/lintian/overrides/vektorwhirl");
    return files;
}

// Width and height of a PNG from its header, or 0, 0.
std::pair<int, int> PngSize(const std::string& path) {
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](size_t at) {
        return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
               int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
    };
    return {word(16), word(20)};
}

// A program on the PATH, or "".
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && fs::exists(dir + "/" + name)) return dir + "/" + name;
    }
    return "";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

//-----------------------------------------------------------------------------
// An install in a scratch prefix, and a player with a scratch home
//-----------------------------------------------------------------------------
const std::string TickLimitLine = "VW_TICK_LIMIT reached (240 ticks): closing\n";

class Install : public testing::Test {
protected:
    void SetUp() override {
        root = MakeTempDir("install");
        ASSERT_FALSE(root.empty());
        prefix = root + "/prefix";
        home = root + "/home";
        elsewhere = root + "/elsewhere";
        fs::create_directories(home);
        fs::create_directories(elsewhere);
        const ProgramRun install = RunProgram(VW_CMAKE, {"--install", VW_BUILD_DIR, "--prefix", prefix}, root);
        ASSERT_EQ(install.exitCode, 0) << install.output << install.errors;
        playerDir = home + "/.local/share/vektorwhirl";
    }
    void TearDown() override { RemoveTree(root); }

    // A command as the player starts it: from some other directory, with the scratch home
    // and no XDG_DATA_HOME (an empty one counts as unset).
    ProgramRun Command(const std::string& command, const std::vector<std::string>& arguments = {},
                       const std::string& input = "", std::map<std::string, std::string> environment = {}) const {
        environment.emplace("HOME", home);
        environment.emplace("XDG_DATA_HOME", "");
        environment.emplace("VW_TICK_LIMIT", "240");
        return RunProgram(prefix + "/bin/" + command, arguments, elsewhere, environment, input);
    }

    std::string Bundled(const std::string& name) const { return prefix + "/share/vektorwhirl/" + name; }
    std::string Players(const std::string& name) const { return playerDir + "/" + name; }

    std::string root, prefix, home, elsewhere, playerDir;
};

const std::string ClosingLine = "Type \"VEKTRO -H\" for player info\n";

std::string MadeLine(const std::string& dir) {
    return "vektorwhirl: made your own directory " + dir + ": your keys (VEKTRO.INI) and levels live there\n";
}

//-----------------------------------------------------------------------------
// The layout
//-----------------------------------------------------------------------------
TEST_F(Install, LaysOutCommandsProgramsDataDesktopEntriesIconsAndManualPages) {
    for (const std::string& file : ExpectedFiles("bin")) {
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    }
    for (const std::string& name : BundledNames()) {
        EXPECT_EQ(ReadFile(Bundled(name)), ReadFile(std::string(VW_BUILD_DIR) + "/run/" + name)) << name;
    }
    for (const std::string& icon : Icons) {
        for (int size : IconSizes) {
            const std::string side = std::to_string(size);
            EXPECT_EQ(PngSize(prefix + "/share/icons/hicolor/" + side + "x" + side + "/apps/" + icon + ".png"),
                      std::make_pair(size, size))
                << icon << " " << size;
        }
        const std::string entry = ReadFile(prefix + "/share/applications/" + icon + ".desktop");
        EXPECT_NE(entry.find("\nExec=" + icon + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nIcon=" + icon + "\n"), std::string::npos) << entry;
    }
    // Nothing of the data beside the commands, and no program on the PATH under its old name.
    std::set<std::string> inBin;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix + "/bin")) {
        inBin.insert(entry.path().filename().string());
    }
    EXPECT_EQ(inBin, std::set<std::string>(Commands.begin(), Commands.end()));
}

//-----------------------------------------------------------------------------
// The player's directory
//-----------------------------------------------------------------------------
TEST_F(Install, FirstUseMakesThePlayersDirectoryWithTheBundledFilesThenPlays) {
    ASSERT_FALSE(fs::exists(playerDir));
    const ProgramRun first = Command("vektorwhirl");
    EXPECT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_EQ(first.errors, MadeLine(playerDir) + TickLimitLine);
    EXPECT_NE(first.output.find("Loading map: Successful!"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find(ClosingLine), std::string::npos) << first.output;
    for (const std::string& name : BundledNames()) {
        EXPECT_EQ(ReadFile(Players(name)), ReadFile(Bundled(name))) << name;
    }
    EXPECT_TRUE(fs::exists(Players(".bundled-files")));
    // Nothing is left of the copying, and the elsewhere directory is untouched.
    for (const fs::directory_entry& entry : fs::directory_iterator(playerDir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == ".bundled-files" || fs::exists(Bundled(name))) << name;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));

    const ProgramRun second = Command("vektorwhirl");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.errors, TickLimitLine);
}

TEST_F(Install, APlayersChangedFileIsKeptAndTheNewerBundledOneGoesBesideIt) {
    ASSERT_EQ(Command("vektorwhirl").exitCode, 0);
    // The player edits the key mapping (Q quits by 16 still) and loses the palette.
    const std::string mine = ReadFile(Players("VEKTRO.INI")) + "; my own notes\r\n";
    WriteFile(Players("VEKTRO.INI"), mine);
    fs::remove(Players("VEKTRO.PAL"));
    // Nothing new is bundled: the edit stays and the lost file comes back, silently.
    ProgramRun run = Command("vektorwhirl");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, TickLimitLine);
    EXPECT_EQ(ReadFile(Players("VEKTRO.INI")), mine);
    EXPECT_EQ(ReadFile(Players("VEKTRO.PAL")), ReadFile(Bundled("VEKTRO.PAL")));
    EXPECT_FALSE(fs::exists(Players("VEKTRO.INI.new")));

    // The player keeps the weapon sprites elsewhere, linked in, unchanged.
    const std::string kept = root + "/my_weapons.til";
    fs::copy_file(Players("VK_WEAP.TIL"), kept);
    fs::remove(Players("VK_WEAP.TIL"));
    fs::create_symlink(kept, Players("VK_WEAP.TIL"));

    // A newer version changes the key mapping (which the player changed), level 1 (which
    // the player did not) and the weapon sprites (which the player linked).
    const std::string newerIni = ReadFile(Bundled("VEKTRO.INI")) + "; a newer version\r\n";
    WriteFile(Bundled("VEKTRO.INI"), newerIni);
    const std::string newerLevel = ReadFile(Bundled("VEKTRO00.LEV"));
    WriteFile(Bundled("VEKTRO01.LEV"), newerLevel);
    const std::string weapons = ReadFile(Bundled("VK_WEAP.TIL"));
    std::string newerWeapons = weapons;
    newerWeapons[300] = char(newerWeapons[300] ^ 1);
    WriteFile(Bundled("VK_WEAP.TIL"), newerWeapons);

    run = Command("vektorwhirl", {"1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors,
              "vektorwhirl: kept your changed VEKTRO.INI; the new version is beside it as VEKTRO.INI.new\n"
              "vektorwhirl: kept your changed VK_WEAP.TIL; the new version is beside it as VK_WEAP.TIL.new\n" +
                  TickLimitLine);
    EXPECT_EQ(ReadFile(Players("VEKTRO.INI")), mine);
    EXPECT_EQ(ReadFile(Players("VEKTRO.INI.new")), newerIni);
    EXPECT_EQ(ReadFile(Players("VEKTRO01.LEV")), newerLevel) << "an unchanged copy follows the version";
    EXPECT_FALSE(fs::exists(Players("VEKTRO01.LEV.new")));
    EXPECT_TRUE(fs::is_symlink(Players("VK_WEAP.TIL"))) << "a link is the player's own";
    EXPECT_EQ(ReadFile(kept), weapons);
    EXPECT_EQ(ReadFile(Players("VK_WEAP.TIL.new")), newerWeapons);
    EXPECT_NE(run.output.find("Loading map: Successful!"), std::string::npos) << run.output;

    // Said once: the next start is quiet and changes nothing.
    run = Command("vektorwhirl");
    EXPECT_EQ(run.errors, TickLimitLine);
    EXPECT_EQ(ReadFile(Players("VEKTRO.INI")), mine);
    EXPECT_EQ(ReadFile(Players("VEKTRO.INI.new")), newerIni);
}

TEST_F(Install, ANewVersionThatCannotBeCopiedIsSaidAndOfferedAgainWhileTheGamePlays) {
    ASSERT_EQ(Command("vektorwhirl").exitCode, 0);
    const std::string mine = ReadFile(Players("VEKTRO.INI")) + "; my own notes\r\n";
    WriteFile(Players("VEKTRO.INI"), mine);
    WriteFile(Bundled("VEKTRO.INI"), ReadFile(Bundled("VEKTRO.INI")) + "; a newer version\r\n");
    // A disk that is full for the new copy: a cp that fails on it comes first on the PATH.
    const std::string tools = root + "/tools";
    fs::create_directories(tools);
    WriteFile(tools + "/cp",
              "#!/bin/sh\ncase \"$*\" in *.new.copying*) echo 'cp: No space left on device' >&2; exit 1 ;; esac\n"
              "exec /bin/cp \"$@\"\n");
    fs::permissions(tools + "/cp", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ProgramRun run = Command("vektorwhirl", {}, "", {{"PATH", tools + ":" + (path ? path : "/usr/bin:/bin")}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "vektorwhirl: cannot copy " + prefix + "/share/vektorwhirl/VEKTRO.INI to " +
                              Players("VEKTRO.INI.new") + "\n" + TickLimitLine);
    EXPECT_NE(run.output.find(ClosingLine), std::string::npos) << "the game still plays";
    EXPECT_EQ(ReadFile(Players("VEKTRO.INI")), mine);
    EXPECT_FALSE(fs::exists(Players("VEKTRO.INI.new")));
    // With room again, the new version is offered as usual.
    run = Command("vektorwhirl");
    EXPECT_EQ(run.errors,
              "vektorwhirl: kept your changed VEKTRO.INI; the new version is beside it as VEKTRO.INI.new\n" +
                  TickLimitLine);
    EXPECT_EQ(ReadFile(Players("VEKTRO.INI.new")), ReadFile(Bundled("VEKTRO.INI")));
}

// A PATH whose cp fails (as on a full disk) for the copies of one bundled file.
std::map<std::string, std::string> FailingCopiesOf(const std::string& root, const std::string& name) {
    const std::string tools = root + "/tools";
    fs::create_directories(tools);
    WriteFile(tools + "/cp", "#!/bin/sh\ncase \"$*\" in *." + name +
                                 ".copying*) echo 'cp: No space left on device' >&2; exit 1 ;; esac\n"
                                 "exec /bin/cp \"$@\"\n");
    fs::permissions(tools + "/cp", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    return {{"PATH", tools + ":" + (path ? path : "/usr/bin:/bin")}};
}

TEST_F(Install, AnUnchangedCopyThatCannotBeUpdatedIsUpdatedNextTime) {
    ASSERT_EQ(Command("vektorwhirl").exitCode, 0);
    const std::string old = ReadFile(Players("VEKTRO01.LEV"));
    const std::string newer = ReadFile(Bundled("VEKTRO00.LEV"));
    WriteFile(Bundled("VEKTRO01.LEV"), newer);
    ProgramRun run = Command("vektorwhirl", {}, "", FailingCopiesOf(root, "VEKTRO01.LEV"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "vektorwhirl: cannot copy " + Bundled("VEKTRO01.LEV") + " to " + Players("VEKTRO01.LEV") +
                              "\n" + TickLimitLine);
    EXPECT_NE(run.output.find(ClosingLine), std::string::npos) << "the old copy still serves";
    EXPECT_EQ(ReadFile(Players("VEKTRO01.LEV")), old);
    // The manifest still holds the old version, so the copy is tried again, and made.
    run = Command("vektorwhirl");
    EXPECT_EQ(run.errors, TickLimitLine);
    EXPECT_EQ(ReadFile(Players("VEKTRO01.LEV")), newer);
    EXPECT_FALSE(fs::exists(Players("VEKTRO01.LEV.new")));
}

TEST_F(Install, AMissingFileThatCannotBeCopiedStopsTheCommand) {
    ASSERT_EQ(Command("vektorwhirl").exitCode, 0);
    fs::remove(Players("VK_SHIP.TIL"));
    const ProgramRun run = Command("vektorwhirl", {}, "", FailingCopiesOf(root, "VK_SHIP.TIL"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "vektorwhirl: cannot copy " + Bundled("VK_SHIP.TIL") + " to " + Players("VK_SHIP.TIL") + "\n");
    EXPECT_EQ(run.output, "") << "the game never started without its file";
    EXPECT_FALSE(fs::exists(Players("VK_SHIP.TIL")));
}

TEST_F(Install, APlayersFileInOtherLetterCaseIsTheirs) {
    ASSERT_EQ(Command("vektorwhirl").exitCode, 0);
    fs::rename(Players("VEKTRO.INI"), Players("vektro.ini"));
    ProgramRun run = Command("vektorwhirl");
    EXPECT_EQ(run.errors, TickLimitLine);
    EXPECT_FALSE(fs::exists(Players("VEKTRO.INI"))) << "no second key mapping beside the player's";
    // A newer version updates the unchanged copy under the player's own spelling.
    const std::string newer = ReadFile(Bundled("VEKTRO.INI")) + "; a newer version\r\n";
    WriteFile(Bundled("VEKTRO.INI"), newer);
    run = Command("vektorwhirl");
    EXPECT_EQ(run.errors, TickLimitLine);
    EXPECT_EQ(ReadFile(Players("vektro.ini")), newer);
    EXPECT_FALSE(fs::exists(Players("VEKTRO.INI")));
    EXPECT_FALSE(fs::exists(Players("vektro.ini.new")));
}

TEST_F(Install, APadMappingNamedRelativelyIsReadFromWhereTheCommandWasTyped) {
    // A pad's A sends Q (scan code 16) by the mapping beside the command, so holding it
    // quits; the player's directory has a mapping of the same name that would not.
    ASSERT_EQ(Command("vektorwhirl").exitCode, 0);
    WriteFile(elsewhere + "/pad.ini", "A=16\n");
    WriteFile(Players("pad.ini"), "A=57\n");
    WriteFile(elsewhere + "/quit.txt", "0 pad 1 plug\n120 pad 1 down A\n");
    const ProgramRun run = Command("vektorwhirl", {}, "",
                                   {{"VW_SCRIPT", "quit.txt"}, {"VW_PAD_MAPPING", "pad.ini"}, {"VW_TICK_LIMIT", "2400"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "") << "quit by the pad, long before the limit";
    EXPECT_NE(run.output.find(ClosingLine), std::string::npos) << run.output;
}

TEST_F(Install, ALevelMadeWithTheGeneratorIsPlayedByItsNumberAndNeverReplaced) {
    // Level 5, 20 x 15 cells, then level 0 over the bundled one.
    ProgramRun made = Command("vektorwhirl-levelgen", {}, "5\n19\n14\n");
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    EXPECT_EQ(made.errors, MadeLine(playerDir).replace(0, 11, "vektorwhirl-levelgen"));
    const std::string level5 = ReadFile(Players("Vektro05.LEV"));
    ASSERT_FALSE(level5.empty());
    EXPECT_TRUE(StartsWith(level5, "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n19 14\r\n")) << level5;
    EXPECT_EQ(Count(level5, " 255"), 20 * 15);

    ProgramRun played = Command("vektorwhirl", {"5"});
    EXPECT_EQ(played.exitCode, 0);
    EXPECT_EQ(played.errors, TickLimitLine);
    EXPECT_NE(played.output.find("Starting on level 5.\nLoading bitmaps: Successful!\nLoading map: Successful!\n"),
              std::string::npos)
        << played.output;

    made = Command("vektorwhirl-levelgen", {}, "0\n3\n2\n");
    EXPECT_EQ(made.exitCode, 0);
    const std::string level0 = ReadFile(Players("VEKTRO00.LEV"));
    EXPECT_TRUE(StartsWith(level0, "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n3 2\r\n")) << level0;
    // Also when a newer version changes the bundled level 0.
    WriteFile(Bundled("VEKTRO00.LEV"), ReadFile(Bundled("VEKTRO01.LEV")));
    played = Command("vektorwhirl", {"0"});
    EXPECT_EQ(played.exitCode, 0);
    EXPECT_EQ(ReadFile(Players("VEKTRO00.LEV")), level0);
    EXPECT_EQ(ReadFile(Players("VEKTRO00.LEV.new")), ReadFile(Bundled("VEKTRO00.LEV")));
}

#ifdef VW_WITH_EDITOR
TEST_F(Install, TheEditorStartsInThePlayersDirectory) {
    const ProgramRun run = Command("vektorwhirl-editor");
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(StartsWith(run.errors, MadeLine(playerDir).replace(0, 11, "vektorwhirl-editor"))) << run.errors;
    for (const std::string& name : BundledNames()) {
        EXPECT_EQ(ReadFile(Players(name)), ReadFile(Bundled(name))) << name;
    }
}
#endif

TEST_F(Install, AScriptNamedRelativelyIsReadFromWhereTheCommandWasTyped) {
    // Q (scan code 16) held from tick 120: the game quits by itself, long before the limit.
    WriteFile(elsewhere + "/quit.txt", "120 down 16\n");
    const ProgramRun run = Command("vektorwhirl", {}, "",
                                   {{"VW_SCRIPT", "quit.txt"}, {"VW_TICK_LIMIT", "0"}, {"VW_AUDIO", "sound.wav"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, MadeLine(playerDir));
    EXPECT_NE(run.output.find(ClosingLine), std::string::npos) << run.output;
    // The sound file too lands where the command was typed.
    EXPECT_EQ(ReadFile(elsewhere + "/sound.wav").substr(0, 4), "RIFF");
}

// Where the directory goes, and what stops the command before the program starts.
struct PlaceCase {
    const char* what;
    std::string xdgDataHome;   // relative to the scratch root when not absolute or empty
    std::string homeValue;     // "-" for the scratch home
    bool blockWithFile;        // a plain file stands where the directory would be
    std::string expectedDir;   // relative to the scratch root; "" when the command fails
    std::string expectedError;
};

TEST_F(Install, ThePlayersDirectoryFollowsTheBaseDirectoryRules) {
    const std::vector<PlaceCase> cases = {
        {"absolute XDG_DATA_HOME", "@/data", "-", false, "data/vektorwhirl", ""},
        {"relative XDG_DATA_HOME is ignored", "data", "-", false, "home/.local/share/vektorwhirl", ""},
        {"no HOME and no XDG_DATA_HOME", "", "", false, "",
         "vektorwhirl: HOME is not set: there is no place for the player's files\n"},
        {"a file in the way", "@/blocked", "-", true, "",
         "vektorwhirl: @/blocked/vektorwhirl is in the way: it is not a directory\n"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(root + "/data");
        RemoveTree(root + "/blocked");
        RemoveTree(home + "/.local");
        std::string xdg = c.xdgDataHome;
        if (xdg.rfind("@", 0) == 0) xdg = root + xdg.substr(1);
        if (c.blockWithFile) {
            fs::create_directories(xdg);
            WriteFile(xdg + "/vektorwhirl", "the player's own file\n");
        }
        std::string expectedError = c.expectedError;
        if (size_t at = expectedError.find('@'); at != std::string::npos) expectedError.replace(at, 1, root);
        const ProgramRun run = RunProgram(prefix + "/bin/vektorwhirl", {}, elsewhere,
                                          {{"HOME", c.homeValue == "-" ? home : c.homeValue},
                                           {"XDG_DATA_HOME", xdg},
                                           {"VW_TICK_LIMIT", "240"}});
        if (c.expectedDir.empty()) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.errors, expectedError);
            EXPECT_EQ(run.output, "") << "the game never started";
            if (c.blockWithFile) {
                EXPECT_EQ(ReadFile(xdg + "/vektorwhirl"), "the player's own file\n");
            }
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_EQ(run.errors, MadeLine(root + "/" + c.expectedDir) + TickLimitLine);
            EXPECT_TRUE(fs::exists(root + "/" + c.expectedDir + "/VEKTRO.INI"));
        }
    }
}

//-----------------------------------------------------------------------------
// The icons: the game's own tiles, enlarged with sharp pixels on a transparent ground
//-----------------------------------------------------------------------------
struct IconCase {
    const char* name;
    std::vector<std::pair<const char*, int>> layers;   // sheet and tile, bottom first
};

TEST(Icons, AreTheTilesOfTheGamesSheetsPixelForPixel) {
    const std::string run = std::string(VW_BUILD_DIR) + "/run/";
    const std::string palette = ReadFile(run + "VEKTRO.PAL");
    ASSERT_EQ(palette.size(), 768u);
    const std::vector<IconCase> cases = {
        {"vektorwhirl", {{"VK_SHIP.TIL", 0}}},
#ifdef VW_WITH_EDITOR
        {"vektorwhirl-editor", {{"VK_BACK.TIL", 29}, {"VK_SHIP.TIL", 0}}},
#endif
    };
    for (const IconCase& c : cases) {
        std::vector<std::pair<std::string, int>> layers;
        for (const auto& [sheet, tile] : c.layers) layers.emplace_back(ReadFile(run + sheet), tile);
        for (int size : IconSizes) {
            SCOPED_TRACE(testing::Message() << c.name << " " << size);
            RgbaImage icon;
            const std::string side = std::to_string(size);
            ASSERT_TRUE(ReadRgbaPng(std::string(VW_BUILD_DIR) + "/packaging/icons/" + side + "x" + side + "/" +
                                        c.name + ".png",
                                    icon));
            ASSERT_EQ(icon.width, size);
            ASSERT_EQ(icon.height, size);
            const int scale = size / 16;
            int wrong = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    unsigned char expected[4] = {0, 0, 0, 0};
                    for (const auto& [sheet, tile] : layers) {
                        const unsigned char index = (unsigned char)sheet[size_t(tile * 256 + (y / scale) * 16 + x / scale)];
                        if (index == 0) continue;
                        for (int k = 0; k < 3; ++k) {
                            expected[k] = (unsigned char)(((unsigned char)palette[index * 3 + k] * 255 + 31) / 63);
                        }
                        expected[3] = 255;
                    }
                    const unsigned char* got = &icon.pixels[size_t(y * size + x) * 4];
                    // Colour means nothing where the icon is transparent.
                    const bool same = got[3] == expected[3] &&
                                      (expected[3] == 0 || std::equal(expected, expected + 3, got));
                    if (!same) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0);
            if (size <= 32) {
                // Not a blank picture: most of the tile is drawn.
                int opaque = 0;
                for (size_t at = 3; at < icon.pixels.size(); at += 4) opaque += icon.pixels[at] == 255;
                EXPECT_GT(opaque, size * size / 4);
            }
        }
    }
}

//-----------------------------------------------------------------------------
// The Debian package
//-----------------------------------------------------------------------------
TEST(Package, IsBuiltWithItsFilesAndTheLibrariesItNeeds) {
    const std::string dpkgDeb = OnPath("dpkg-deb");
    if (dpkgDeb.empty() || OnPath("dpkg-shlibdeps").empty() || OnPath("file").empty()) {
        GTEST_SKIP() << "needs dpkg-deb, dpkg-shlibdeps (dpkg-dev) and file";
    }
    const std::string root = MakeTempDir("package");
    const ProgramRun pack = RunProgram(
        VW_CPACK, {"-G", "DEB", "-B", root, "--config", std::string(VW_BUILD_DIR) + "/CPackConfig.cmake"}, root);
    ASSERT_EQ(pack.exitCode, 0) << pack.output << pack.errors;
    std::string deb;
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (entry.path().extension() == ".deb") deb = entry.path().string();
    }
    ASSERT_FALSE(deb.empty()) << pack.output;

    const ProgramRun contents = RunProgram(dpkgDeb, {"--contents", deb}, root);
    ASSERT_EQ(contents.exitCode, 0);
    std::set<std::string> files;
    for (const std::string& line : Lines(contents.output)) {
        const size_t at = line.find("./usr/");
        if (line[0] == '-' && at != std::string::npos) files.insert(line.substr(at + 6));
    }
    std::vector<std::string> expected = ExpectedFiles("games");
    EXPECT_EQ(files, std::set<std::string>(expected.begin(), expected.end())) << contents.output;

    const ProgramRun depends = RunProgram(dpkgDeb, {"--field", deb, "Depends"}, root);
    EXPECT_NE(depends.output.find("libsdl2-2.0-0"), std::string::npos) << depends.output;
    EXPECT_NE(depends.output.find("libpng16-16"), std::string::npos) << depends.output;
    const ProgramRun section = RunProgram(dpkgDeb, {"--field", deb, "Section"}, root);
    EXPECT_EQ(section.output, "games\n");

    // The programs as the package has them: hardened as Debian builds its programs (but in
    // the sanitizer build), and stripped of everything nothing reads at run time.
    const std::string readelf = OnPath("readelf");
    if (!readelf.empty()) {
        ASSERT_EQ(RunProgram(dpkgDeb, {"-x", deb, root + "/unpacked"}, root).exitCode, 0);
        for (const std::string& program : Programs) {
            SCOPED_TRACE(program);
            const std::string file = root + "/unpacked/usr/libexec/vektorwhirl/" + program;
            auto read = [&](const char* what) { return RunProgram(readelf, {"-W", what, file}, root).output; };
#ifdef VW_HARDENED
            EXPECT_NE(read("--file-header").find("DYN (Position-Independent Executable file)"), std::string::npos);
            EXPECT_NE(read("--program-headers").find("GNU_RELRO"), std::string::npos) << "RELRO";
            EXPECT_NE(read("--dynamic").find("BIND_NOW"), std::string::npos) << "bind-now: full RELRO";
            const std::string symbols = read("--dyn-syms");
            EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos) << "the stack protector";
            EXPECT_NE(symbols.find("_chk@"), std::string::npos) << "checked string and memory functions";
#endif
            const std::string sections = read("--section-headers");
            for (const char* part : {" .symtab ", " .debug_info ", " .comment "})
                EXPECT_EQ(sections.find(part), std::string::npos) << part;
        }
    }

    // Debian's own checks, where they are installed: nothing to say, not even a note (the
    // package's overrides name what is the programs' own); the sanitizer build's programs
    // are not hardened, and only errors and warnings count there.
    const std::string lintian = OnPath("lintian");
    if (!lintian.empty()) {
        const ProgramRun check = RunProgram(lintian, {"--display-info", "--pedantic", deb}, root, {}, "", 120);
#ifdef VW_HARDENED
        const std::vector<const char*> levels = {"E: ", "W: ", "I: ", "P: "};
#else
        const std::vector<const char*> levels = {"E: ", "W: "};
#endif
        for (const std::string& line : Lines(check.output)) {
            for (const char* level : levels) EXPECT_NE(line.rfind(level, 0), 0u) << line;
        }
        EXPECT_NE(check.exitCode, -1) << "lintian did not finish";
    }
    RemoveTree(root);
}

}  // namespace
