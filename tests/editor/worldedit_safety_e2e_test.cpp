// tests/editor/worldedit_safety_e2e_test.cpp -- the real worldedit on the headless machine,
// where work could be lost: read-only files, a save whose close fails, unsaved changes at
// Quit, at the window's close, at a load and at a signal, palette and tile sheet names
// that must not be written over, files that are not levels or are too long, the view coordinates and the
// tick limit. Every file is compared byte for byte, every message box with the box drawn
// here from the editor's own layout, and every exit code is checked.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buttons.h"
#include "editor/messagebox.h"
#include "editor/unsaved.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "tests/editor/editor_files.h"
#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"

namespace {

//-----------------------------------------------------------------------------
// Message boxes as the editor draws them
//-----------------------------------------------------------------------------
constexpr Point Parked = {300, 195};   // the pointer out of every box's way
constexpr Point AskSave = {90, 135}, AskDiscard = {160, 135}, AskCancel = {230, 135};
const std::vector<std::string_view> OkOnly = {"  OK  "};
const std::vector<std::string_view> SaveChoices = {"Save   ", "Discard", "Cancel "};

// The top edge of a box of n lines (the box grows upwards from y 149).
int BoxTop(size_t lines) {
    return MessageOkY - 8 - (10 * int(lines) - 2) - 8;
}

// Pixels of the box's rectangle in the capture that differ from the box drawn here with
// this text and these buttons; the first few are reported.
int BoxDiffers(const IndexedImage& shot, std::string_view text, const std::vector<std::string_view>& labels) {
    std::vector<uint8_t> frame(64000, 0);
    uint8_t* const target = drawTarget;
    drawTarget = frame.data();
    rowWidth = 320;
    const std::vector<std::string> lines = MessageBoxLines(text);
    const int16_t top = int16_t(BoxTop(lines.size()));
    FillBox(MessageBoxX1, top, MessageBoxX2, MessageBoxY2, 7);
    DrawBevel(MessageBoxX1, top, MessageBoxX2, MessageBoxY2, true);
    DrawBevel(int16_t(MessageBoxX1 + 1), int16_t(top + 1), int16_t(MessageBoxX2 - 1), int16_t(MessageBoxY2 - 1), true);
    SetTextBackground(0);
    SelectFont(8);
    for (size_t k = 0; k < lines.size(); ++k) DrawText(32, int16_t(top + 8 + 10 * int(k)), lines[k], 0);
    std::array<Button, 4> pool{};
    InitButtons(int16_t(pool.size()), pool.data());
    int width = 8 * (int(labels.size()) - 1);
    for (std::string_view label : labels) width += 8 * int(label.size()) + 6;
    int x = 160 - width / 2;
    for (std::string_view label : labels) {
        AddTextButton(label, 8, 0, int16_t(x), MessageOkY, nullptr);
        x += 8 * int(label.size()) + 6 + 8;
    }
    buttonsReady = false;
    drawTarget = target;
    int count = 0;
    for (int y = top; y <= MessageBoxY2; ++y)
        for (int xx = MessageBoxX1; xx <= MessageBoxX2; ++xx) {
            const uint8_t want = frame[size_t(y * 320 + xx)], got = PixelOf(shot, xx, y);
            if (want != got && count++ < 5)
                ADD_FAILURE() << "box differs at " << xx << "," << y << ": " << int(got) << " not " << int(want);
        }
    return count;
}

//-----------------------------------------------------------------------------
// Sessions
//-----------------------------------------------------------------------------
// A 20 x 15 world T.LEV (T.PAL, T.TIL of 30 tiles), or with other name lines.
void BlankWorld(const EditorDir& dir, const std::string& names = TNames, const std::string& level = "T.LEV") {
    dir.Write(level, LevelText(names, Blank(20, 15)));
    dir.Write("T.PAL", PaletteBytes(768));
    dir.Write("T.TIL", Tiles(30));
}

// The blank world with cell (0, 0) holding tile 0, as EditCellZero leaves it.
std::string EditedLevel(const std::string& names = TNames) {
    auto rows = Blank(20, 15);
    rows[0][0] = 0;
    return LevelText(names, rows);
}

// Loads the file on the dialog's first row, takes tile 0 from the picker into the brush
// and stamps it at cell (0, 0).
void LoadAndEditCellZero(Script& s, int row = 0) {
    s.ThroughDialog(LoadButton, row);
    s.Click(TilesButton);
    s.Click({8, 8}, 2);
    s.Click(TilesButton);
    s.Click({8, 8}, 1);
}

void Park(Script& s) {
    s.Mouse(Parked.x, Parked.y, 0);
    s.Wait(5);
}

// What the directory holds besides the script and the captures, with the named file's
// bytes replaced.
std::vector<std::pair<std::string, std::string>> With(std::vector<std::pair<std::string, std::string>> files,
                                                      const std::string& name, const std::string& bytes) {
    for (auto& [n, b] : files)
        if (n == name) b = bytes;
    return files;
}

}  // namespace

//-----------------------------------------------------------------------------
// Read-only files and saves that cannot close
//-----------------------------------------------------------------------------

// A read-only level, palette or tile sheet is not replaced, even by root: the box names it,
// nothing of it is written and no temporary is left.
TEST(WorldeditSafety, ReadOnlyFilesAreNotReplaced) {
    struct Case {
        const char* file;
        bool levelSaved;
        const char* message;
    };
    const Case cases[] = {
        {"T.LEV", false, "The world \"T.LEV\" could not be saved (access denied). No file was changed."},
        {"T.PAL", true, "The palette \"T.PAL\" could not be written (access denied); its old file is unchanged.\n"
                        "The world itself was saved."},
        {"T.TIL", true, "The tile sheet \"T.TIL\" could not be written (access denied); its old file is "
                        "unchanged.\nThe world itself was saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EditorDir dir;
        BlankWorld(dir);
        ASSERT_EQ(chmod((dir.path + "/" + c.file).c_str(), 0444), 0);
        const auto before = dir.Files();
        Script s;
        LoadAndEditCellZero(s);
        s.ThroughDialog(SaveButton);
        Park(s);
        s.Capture("box.png");
        s.Click(MessageOk);
        s.Click(QuitButton);
        s.Click(AskDiscard);
        const ProgramRun run = RunEditor(dir, s);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(dir.Files(), c.levelSaved ? With(before, "T.LEV", EditedLevel()) : before);
        EXPECT_EQ(BoxDiffers(Captured(dir, "box.png"), c.message, OkOnly), 0);
        chmod((dir.path + "/" + c.file).c_str(), 0644);
    }
}

// The last flush, the sync or the rename of a save failing (VW_FAIL_CLOSE) is reported
// like a failed write; the old files stay byte for byte.
TEST(WorldeditSafety, ASaveWhoseCloseFailsIsReported) {
    struct Case {
        const char* setting;
        bool levelSaved;
        const char* message;
    };
    const Case cases[] = {
        {"flush", false, "The world \"T.LEV\" could not be saved (disk full). No file was changed."},
        {"sync", false, "The world \"T.LEV\" could not be saved (write fault). No file was changed."},
        {"rename", false, "The world \"T.LEV\" could not be saved (access denied). No file was changed."},
        {"sync:2", true, "The palette \"T.PAL\" could not be written (write fault); its old file is unchanged.\n"
                         "The world itself was saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EditorDir dir;
        BlankWorld(dir);
        const auto before = dir.Files();
        Script s;
        LoadAndEditCellZero(s);
        s.ThroughDialog(SaveButton);
        Park(s);
        s.Capture("box.png");
        s.Click(MessageOk);
        s.Click(QuitButton);
        s.Click(AskDiscard);
        const ProgramRun run = RunEditor(dir, s, {{"VW_FAIL_CLOSE", c.setting}});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(dir.Files(), c.levelSaved ? With(before, "T.LEV", EditedLevel()) : before);
        EXPECT_EQ(BoxDiffers(Captured(dir, "box.png"), c.message, OkOnly), 0);
    }
}

//-----------------------------------------------------------------------------
// Unsaved changes
//-----------------------------------------------------------------------------

// With unsaved changes Quit, and the window's close button, ask "Save changes to T.LEV?"
// with Save, Discard and Cancel from left to right, each doing what it says.
TEST(WorldeditSafety, UnsavedChangesAreAskedAboutOnQuitAndClose) {
    struct Case {
        const char* what;
        bool byClose;         // the window's close button, else Quit
        Point choice;
        bool levelSaved;
        bool staysOpen;       // Cancel: back in the editor (then Quit, Discard)
    };
    const Case cases[] = {
        {"Quit, Save", false, AskSave, true, false},     {"Quit, Discard", false, AskDiscard, false, false},
        {"Quit, Cancel", false, AskCancel, false, true}, {"close, Save", true, AskSave, true, false},
        {"close, Discard", true, AskDiscard, false, false}, {"close, Cancel", true, AskCancel, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDir dir;
        BlankWorld(dir);
        const auto before = dir.Files();
        Script s;
        LoadAndEditCellZero(s);
        Park(s);
        s.Capture("edited.png");
        if (c.byClose) {
            s.Event("close");
            s.Wait(20);
        } else {
            s.Click(QuitButton);
        }
        Park(s);
        s.Capture("ask.png");
        s.Click(c.choice);
        Park(s);
        s.Capture("after.png");   // only taken while the editor still runs
        if (c.staysOpen) {
            s.Click(QuitButton);
            s.Click(AskDiscard);
        }
        const ProgramRun run = RunEditor(dir, s);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(dir.Files(), c.levelSaved ? With(before, "T.LEV", EditedLevel()) : before);
        EXPECT_EQ(BoxDiffers(Captured(dir, "ask.png"), "Save changes to T.LEV?", SaveChoices), 0);
        EXPECT_EQ(FileExists(dir.path + "/after.png"), c.staysOpen);
        if (c.staysOpen) {
            EXPECT_EQ(PixelsDiffering(Captured(dir, "edited.png"), Captured(dir, "after.png")), 0)
                << "Cancel gives the editor back as it was";
        }
    }
}

// With unsaved changes, loading another level asks "Save changes to T.LEV?" first: Save
// saves T.LEV and loads the other, Discard loads it without writing, Cancel keeps the
// edited world in the editor and loads nothing.
TEST(WorldeditSafety, UnsavedChangesAreAskedAboutOnLoad) {
    struct Case {
        const char* what;
        Point choice;
        bool levelSaved;
        bool loaded;          // the other level is in the editor afterwards
    };
    const Case cases[] = {
        {"Save", AskSave, true, true},
        {"Discard", AskDiscard, false, true},
        {"Cancel", AskCancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDir dir;
        BlankWorld(dir);
        dir.Write("U.LEV", LevelText(TNames, Blank(20, 15)));
        const auto before = dir.Files();
        Script s;
        s.ThroughDialog(LoadButton, 0);
        Park(s);
        s.Capture("blank.png");
        s.Click(TilesButton);
        s.Click({8, 8}, 2);
        s.Click(TilesButton);
        s.Click({8, 8}, 1);
        Park(s);
        s.Capture("edited.png");
        s.ThroughDialog(LoadButton, 1);   // U.LEV
        Park(s);
        s.Capture("ask.png");
        s.Click(c.choice);
        Park(s);
        s.Capture("after.png");
        s.Click(QuitButton);
        if (!c.loaded) s.Click(AskDiscard);
        const ProgramRun run = RunEditor(dir, s);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(dir.Files(), c.levelSaved ? With(before, "T.LEV", EditedLevel()) : before);
        EXPECT_EQ(BoxDiffers(Captured(dir, "ask.png"), "Save changes to T.LEV?", SaveChoices), 0);
        EXPECT_EQ(PixelsDiffering(Captured(dir, c.loaded ? "blank.png" : "edited.png"), Captured(dir, "after.png")), 0)
            << (c.loaded ? "the other level is shown" : "Cancel gives the edited world back as it was");
    }
}

// Without changes Quit and close end at once; a stamp that writes the values already there
// is no change; a save clears the mark.
TEST(WorldeditSafety, WithoutUnsavedChangesQuitEndsAtOnce) {
    struct Case {
        const char* what;
        void (*build)(Script&);
    };
    const Case cases[] = {
        {"nothing loaded", [](Script&) {}},
        {"loaded only", [](Script& s) { s.ThroughDialog(LoadButton); }},
        {"an empty brush stamped on empty cells", [](Script& s) {
             s.ThroughDialog(LoadButton);
             s.Click({8, 8}, 2);
             s.Click({40, 40}, 1);
         }},
        {"edited and saved", [](Script& s) {
             LoadAndEditCellZero(s);
             s.ThroughDialog(SaveButton);
         }},
    };
    for (const bool byClose : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (byClose ? ", close" : ", Quit"));
            EditorDir dir;
            BlankWorld(dir);
            Script s;
            c.build(s);
            const auto files = dir.Files();
            if (byClose) {
                s.Event("close");
                s.Wait(20);
            } else {
                s.Click(QuitButton);
            }
            s.Capture("after.png");
            const ProgramRun run = RunEditor(dir, s);
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_FALSE(FileExists(dir.path + "/after.png")) << "the editor ended at once";
            if (std::string(c.what) == "edited and saved") {
                EXPECT_EQ(dir.Read("T.LEV"), EditedLevel());
            } else {
                EXPECT_EQ(dir.Files(), files);
            }
        }
    }
}

// A Save in the box that cannot write the level shows why and stays in the editor.
TEST(WorldeditSafety, AFailedSaveFromTheBoxStaysInTheEditor) {
    EditorDir dir;
    BlankWorld(dir);
    ASSERT_EQ(chmod((dir.path + "/T.LEV").c_str(), 0444), 0);
    const auto before = dir.Files();
    Script s;
    LoadAndEditCellZero(s);
    Park(s);
    s.Capture("edited.png");
    s.Click(QuitButton);
    s.Click(AskSave);
    Park(s);
    s.Capture("why.png");
    s.Click(MessageOk);
    Park(s);
    s.Capture("still.png");
    s.Click(QuitButton);
    s.Click(AskDiscard);
    const ProgramRun run = RunEditor(dir, s);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(dir.Files(), before);
    EXPECT_EQ(BoxDiffers(Captured(dir, "why.png"),
                         "The world \"T.LEV\" could not be saved (access denied). No file was changed.", OkOnly),
              0);
    EXPECT_EQ(PixelsDiffering(Captured(dir, "edited.png"), Captured(dir, "still.png")), 0);
    chmod((dir.path + "/T.LEV").c_str(), 0644);
}

// A signal that ends the editor (SIGTERM, SIGHUP, Ctrl+C) with unsaved changes writes the
// world beside the loaded level under a name the Load dialog lists and says so on the
// console; the loaded files stay as they were. Loaded again, the recovery level holds the
// change.
TEST(WorldeditSafety, ASignalWritesARecoveryLevel) {
    const std::string names = "T.PAL\r\nT.TIL\r\nT.DAT\r\n";
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        EditorDir dir;
        BlankWorld(dir, names, "VEKTRO01.LEV");
        const auto before = dir.Files();
        Script s;
        LoadAndEditCellZero(s);
        s.Capture("ready.png");
        dir.Write("script.txt", s.text);
        const ProgramRun run =
            RunProgramSignalled(WORLDEDIT_PATH, {}, dir.path,
                                {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "0"}},
                                dir.path + "/ready.png", signalNumber);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, "The unsaved changes to VEKTRO01.LEV were written to ~EKTRO01.LEV.\n");
        auto expected = before;
        expected.emplace_back("~EKTRO01.LEV", EditedLevel(names));
        EXPECT_EQ(dir.Files(), expected);

        Script again;
        again.ThroughDialog(LoadButton, 1);   // VEKTRO01.LEV, then ~EKTRO01.LEV
        Park(again);
        again.Capture("recovered.png");
        again.Quit();
        EXPECT_EQ(RunEditor(dir, again).exitCode, 0);
        EXPECT_EQ(PixelOf(Captured(dir, "recovered.png"), 8, 8), 32) << "cell (0, 0) holds tile 0";
    }

    // Without changes a signal writes nothing and says nothing.
    EditorDir dir;
    BlankWorld(dir);
    const auto before = dir.Files();
    Script s;
    s.ThroughDialog(LoadButton);
    s.Capture("ready.png");
    dir.Write("script.txt", s.text);
    const ProgramRun run = RunProgramSignalled(WORLDEDIT_PATH, {}, dir.path,
                                               {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "0"}},
                                               dir.path + "/ready.png", SIGTERM);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(dir.Files(), before);
}

// Two terminating signals close together (a closed terminal sends SIGHUP twice, the
// shell's and the kernel's): the second never ends the editor before the recovery level is
// written, whichever the pair and however close.
TEST(WorldeditSafety, ASecondSignalWaitsForTheRecoveryLevel) {
    const std::string names = "T.PAL\r\nT.TIL\r\nT.DAT\r\n";
    struct Pair {
        int first, second;
    };
    const Pair pairs[] = {{SIGHUP, SIGHUP}, {SIGHUP, SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGINT}};
    for (const Pair& p : pairs)
        for (const int gapUs : {0, 300, 3000}) {
            SCOPED_TRACE(testing::Message() << p.first << " then " << p.second << " after " << gapUs << " us");
            EditorDir dir;
            BlankWorld(dir, names, "VEKTRO01.LEV");
            Script s;
            LoadAndEditCellZero(s);
            s.Capture("ready.png");
            dir.Write("script.txt", s.text);
            const ProgramRun run = RunProgramSignalledTwice(
                WORLDEDIT_PATH, dir.path, {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "0"}},
                dir.path + "/ready.png", p.first, p.second, gapUs);
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_EQ(run.output, "The unsaved changes to VEKTRO01.LEV were written to ~EKTRO01.LEV.\n");
            EXPECT_EQ(dir.Read("~EKTRO01.LEV"), EditedLevel(names));
        }
}

// A recovery name that cannot take the level (a link, which is never followed; a
// directory; a read-only file; a FIFO) is left as it is and the next name beside it
// takes the level; with both names taken, the player's own directory; with none, the
// console says so and the exit code is 1.
TEST(WorldeditSafety, ARecoveryNameThatCannotBeWrittenGivesWayToAnother) {
    const std::string names = "T.PAL\r\nT.TIL\r\nT.DAT\r\n";
    const std::string outside = MakeTempDir("outside");
    WriteFile(outside + "/precious.txt", "not a level\n");
    struct Case {
        const char* what;
        std::vector<std::string> blocked;   // recovery names made unwritable, in this order
        const char* how;                    // "link", "dir", "readonly", "fifo"
        int player;                         // 0 a player's directory that works, 1 none possible
        const char* writtenTo;              // "" none
    };
    const Case cases[] = {
        {"a link", {"~EKTRO01.LEV"}, "link", 0, "~~KTRO01.LEV"},
        {"a dangling link", {"~EKTRO01.LEV"}, "dangling", 0, "~~KTRO01.LEV"},
        {"a directory", {"~EKTRO01.LEV"}, "dir", 0, "~~KTRO01.LEV"},
        {"a read-only file", {"~EKTRO01.LEV"}, "readonly", 0, "~~KTRO01.LEV"},
        {"a FIFO", {"~EKTRO01.LEV"}, "fifo", 0, "~~KTRO01.LEV"},
        {"both names", {"~EKTRO01.LEV", "~~KTRO01.LEV"}, "dir", 0, "player"},
        {"both names and no player's directory", {"~EKTRO01.LEV", "~~KTRO01.LEV"}, "dir", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDir dir;
        BlankWorld(dir, names, "VEKTRO01.LEV");
        const std::string data = MakeTempDir("data");
        for (const std::string& name : c.blocked) {
            const std::string path = dir.path + "/" + name;
            const std::string how = c.how;
            if (how == "link") {
                ASSERT_EQ(symlink((outside + "/precious.txt").c_str(), path.c_str()), 0);
            } else if (how == "dangling") {
                ASSERT_EQ(symlink((outside + "/gone.txt").c_str(), path.c_str()), 0);
            } else if (how == "dir") {
                ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            } else if (how == "readonly") {
                WriteFile(path, "old recovery\n");
                ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            } else {
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            }
        }
        // XDG_DATA_HOME a regular file: no player's directory can be made under it.
        if (c.player == 1) WriteFile(data + "/file", "");
        const std::string dataHome = c.player == 1 ? data + "/file" : data;
        Script s;
        LoadAndEditCellZero(s);
        s.Capture("ready.png");
        dir.Write("script.txt", s.text);
        const ProgramRun run = RunProgramSignalled(
            WORLDEDIT_PATH, {}, dir.path,
            {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "0"}, {"XDG_DATA_HOME", dataHome}},
            dir.path + "/ready.png", SIGTERM);
        const std::string playerLevel = data + "/vektorwhirl/~EKTRO01.LEV";
        if (std::string(c.writtenTo) == "player") {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_EQ(run.output, "The unsaved changes to VEKTRO01.LEV were written to " + playerLevel + ".\n");
            EXPECT_EQ(ReadFile(playerLevel), EditedLevel(names));
        } else if (*c.writtenTo != 0) {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_EQ(run.output,
                      std::string("The unsaved changes to VEKTRO01.LEV were written to ") + c.writtenTo + ".\n");
            EXPECT_EQ(dir.Read(c.writtenTo), EditedLevel(names));
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.errors;
            EXPECT_EQ(run.output, "The unsaved changes to VEKTRO01.LEV could not be written to ~EKTRO01.LEV "
                                  "(access denied), nor to ~~KTRO01.LEV (access denied).\n");
        }
        EXPECT_EQ(ReadFile(outside + "/precious.txt"), "not a level\n") << "the link's target as it was";
        EXPECT_FALSE(std::filesystem::exists(outside + "/gone.txt")) << "nothing made through a dangling link";
        struct stat st {};
        for (const std::string& name : c.blocked) {
            ASSERT_EQ(lstat((dir.path + "/" + name).c_str(), &st), 0) << name;
            const std::string how = c.how;
            if (how == "link" || how == "dangling") {
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
            }
            if (how == "readonly") {
                EXPECT_EQ(dir.Read(name), "old recovery\n");
                chmod((dir.path + "/" + name).c_str(), 0644);
            }
        }
        RemoveTree(data);
    }
    RemoveTree(outside);
}

// A record of a run a signal ended holds the close's cause, and its replay ends as the run
// did: the recovery level written, no box asked. The window's close in a record still
// asks.
TEST(WorldeditSafety, ARecordKeepsTheCauseOfItsClose) {
    const std::string names = "T.PAL\r\nT.TIL\r\nT.DAT\r\n";
    EditorDir dir;
    BlankWorld(dir, names, "VEKTRO01.LEV");
    Script s;
    LoadAndEditCellZero(s);
    s.Capture("ready.png");
    dir.Write("script.txt", s.text);
    const ProgramRun run = RunProgramSignalled(
        WORLDEDIT_PATH, {}, dir.path,
        {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "0"}, {"VW_RECORD", dir.path + "/run.rec"}},
        dir.path + "/ready.png", SIGHUP);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string line = "The unsaved changes to VEKTRO01.LEV were written to ~EKTRO01.LEV.\n";
    ASSERT_EQ(run.output, line);
    const std::string record = dir.Read("run.rec");
    EXPECT_NE(record.find(" close host\n"), std::string::npos) << record;
    ASSERT_EQ(std::remove((dir.path + "/~EKTRO01.LEV").c_str()), 0);

    // The close came at whatever tick the signal found: no tick limit before it.
    const ProgramRun replay =
        RunProgram(WORLDEDIT_PATH, {}, dir.path, {{"VW_SCRIPT", dir.path + "/run.rec"}, {"VW_TICK_LIMIT", "0"}});
    EXPECT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(replay.output, line) << "the replay ends as the run did";
    EXPECT_EQ(dir.Read("~EKTRO01.LEV"), EditedLevel(names));

    // The window's close: recorded as "close", and replayed it asks (Discard answers).
    EditorDir asked;
    BlankWorld(asked, names, "VEKTRO01.LEV");
    Script w;
    LoadAndEditCellZero(w);
    w.Event("close");
    w.Wait(30);
    w.Click(AskDiscard);
    const ProgramRun closed = RunEditor(asked, w, {{"VW_RECORD", asked.path + "/run.rec"}});
    ASSERT_EQ(closed.exitCode, 0) << closed.errors;
    const std::string windowRecord = asked.Read("run.rec");
    EXPECT_EQ(windowRecord.find("close host"), std::string::npos);
    EXPECT_NE(windowRecord.find(" close\n"), std::string::npos) << windowRecord;
    const ProgramRun again = RunProgram(WORLDEDIT_PATH, {}, asked.path, {{"VW_SCRIPT", asked.path + "/run.rec"}});
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(again.output, "");
    EXPECT_FALSE(std::filesystem::exists(asked.path + "/~EKTRO01.LEV"));
}

// A script's or a record's captures go only where the program's own files go: names of
// the current directory, or below it through real directories; never an absolute path,
// never "..", never through a link, never over anything but a regular file. Each refused
// one gets a line naming it, and what it named stays as it was.
TEST(WorldeditSafety, CapturesWriteOnlyTheProgramsOwnFiles) {
    const std::string outside = MakeTempDir("outside");
    WriteFile(outside + "/precious.txt", "keep me\n");
    EditorDir dir;
    BlankWorld(dir);
    ASSERT_EQ(symlink((outside + "/precious.txt").c_str(), (dir.path + "/link.png").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (dir.path + "/linkdir").c_str()), 0);
    ASSERT_EQ(mkfifo((dir.path + "/fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir.path + "/sub").c_str(), 0755), 0);
    dir.Write("old.png", "old");
    const std::string up = std::filesystem::path(dir.path).filename().string() + "-up.png";   // beside dir
    struct Case {
        std::string name;
        const char* refusal;   // nullptr: written
    };
    const Case cases[] = {
        {outside + "/abs.png", "is not a name in the current directory"},
        {"../" + up, "leads out of the current directory with \"..\""},
        {"sub/../x.png", "leads out of the current directory with \"..\""},
        {"link.png", "is a symbolic link, not a regular file: a capture goes to a new name or over a regular file"},
        {"fifo.png", "is a pipe, not a regular file: a capture goes to a new name or over a regular file"},
        {"linkdir/x.png", "goes through a symbolic link, linkdir"},
        {"sub/ok.png", nullptr},
        {"old.png", nullptr},
        {"new.png", nullptr},
    };
    Script s;
    for (const Case& c : cases) s.Capture(c.name);
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = "capture " + c.name + ": " + (c.refusal ? c.refusal : "");
        if (c.refusal != nullptr) {
            EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
        } else {
            EXPECT_EQ(run.errors.find("capture " + c.name + ":"), std::string::npos) << run.errors;
            EXPECT_EQ(ReadFile(dir.path + "/" + c.name).substr(1, 3), "PNG");
        }
    }
    EXPECT_EQ(ReadFile(outside + "/precious.txt"), "keep me\n");
    for (const char* name : {"abs.png", "x.png"})
        EXPECT_FALSE(std::filesystem::exists(outside + "/" + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/../" + up));
    struct stat st {};
    ASSERT_EQ(lstat((dir.path + "/link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat((dir.path + "/fifo.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        if (e.path().filename().string().find(".capture") != std::string::npos) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << "a temporary left behind";
    RemoveTree(outside);
}

// The recovery level's name: a "~" in front of the base's last seven characters, more of
// them while that would be the level's own name; always a name the Load dialog lists.
TEST(RecoveryName, TildeInFrontOfTheLastSevenCharacters) {
    struct Case {
        const char* level;
        const char* recovery;
    };
    const Case cases[] = {
        {"VEKTRO01.LEV", "~EKTRO01.LEV"}, {"Vektro05.LEV", "~ektro05.LEV"}, {"T.LEV", "~T.LEV"},
        {"ABCDEFG.LEV", "~ABCDEFG.LEV"},  {"~EKTRO01.LEV", "~~KTRO01.LEV"}, {"~~~~~~~.lev", "~~~~~~~~.LEV"},
        {"~~~~~~~~.LEV", "RECOVERY.LEV"}, {"NOEXT", "~NOEXT.LEV"},
        // The level's own name in other letters is the same file: never the recovery name.
        {"~ektro01.lev", "~~ktro01.LEV"}, {"~t.Lev", "~~t.LEV"}, {"~Abc.LEV", "~~Abc.LEV"},
        {"~~~~~~~.LEV", "~~~~~~~~.LEV"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecoveryNameFor(c.level), c.recovery) << c.level;
}

// The headless machine's tick limit ends the editor at once, changes or not: no box, no
// recovery level, exit code 0.
TEST(WorldeditSafety, TheTickLimitEndsTheEditorAtOnce) {
    EditorDir dir;
    BlankWorld(dir);
    const auto before = dir.Files();
    Script s;
    LoadAndEditCellZero(s);
    const ProgramRun run = RunEditor(dir, s, {{"VW_TICK_LIMIT", std::to_string(s.tick + 50)}});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(dir.Files(), before);
}

//-----------------------------------------------------------------------------
// Names that must not be written over
//-----------------------------------------------------------------------------

// A palette or tile sheet name that is the level being saved, another level, the key
// mapping or the other companion is not written; the level is saved and the box says so.
TEST(WorldeditSafety, CompanionNamesThatAreOtherFilesAreNotWrittenOver) {
    struct Case {
        const char* what;
        std::string names;
        std::vector<std::pair<std::string, std::string>> files;
        const char* message;
    };
    const std::string other = LevelText(TNames, Blank(3, 3));
    const Case cases[] = {
        {"the level itself", "t.lev\r\nT.TIL\r\nT.DAT\r\n", {},
         "The palette \"t.lev\" is the world being saved, so it was not written.\nThe world itself was saved."},
        {"another level", "T.PAL\r\nX.LEV\r\nT.DAT\r\n", {{"X.LEV", other + Tiles(2)}},
         "The tile sheet \"X.LEV\" is a level file, so it was not written.\nThe world itself was saved."},
        {"the key mapping", "VEKTRO.INI\r\nT.TIL\r\nT.DAT\r\n", {{"VEKTRO.INI", PaletteBytes(768)}},
         "The palette \"VEKTRO.INI\" is the game's key mapping file, so it was not written.\n"
         "The world itself was saved."},
        {"the level itself in other letters", "T.TIL\r\nt.Lev\r\nT.DAT\r\n", {{"T.TIL", PaletteBytes(768)}},
         "The tile sheet \"t.Lev\" is the world being saved, so it was not written.\nThe world itself was saved."},
        {"another level in small letters", "x.lev\r\nT.TIL\r\nT.DAT\r\n", {{"X.LEV", other + Tiles(2)}},
         "The palette \"x.lev\" is a level file, so it was not written.\nThe world itself was saved."},
        {"a level in mixed letters, stored in small ones", "T.PAL\r\nZed.Lev\r\nT.DAT\r\n", {{"zed.lev", Tiles(2)}},
         "The tile sheet \"Zed.Lev\" is a level file, so it was not written.\nThe world itself was saved."},
        {"the key mapping in small letters", "vektro.ini\r\nT.TIL\r\nT.DAT\r\n", {{"VEKTRO.INI", PaletteBytes(768)}},
         "The palette \"vektro.ini\" is the game's key mapping file, so it was not written.\n"
         "The world itself was saved."},
        {"the key mapping in mixed letters", "T.PAL\r\nVektro.Ini\r\nT.DAT\r\n", {{"vektro.ini", Tiles(2)}},
         "The tile sheet \"Vektro.Ini\" is the game's key mapping file, so it was not written.\n"
         "The world itself was saved."},
        {"each other", "ART.DAT\r\nart.dat\r\nT.DAT\r\n", {{"ART.DAT", PaletteBytes(768) + Tiles(2)}},
         "The palette \"ART.DAT\" is also the world's tile sheet, so it was not written.\n"
         "The tile sheet \"art.dat\" is also the world's palette, so it was not written.\n"
         "The world itself was saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDir dir;
        BlankWorld(dir, c.names);
        for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
        const auto before = dir.Files();
        Script s;
        LoadAndEditCellZero(s);
        s.ThroughDialog(SaveButton);
        Park(s);
        s.Capture("box.png");
        s.Click(MessageOk);
        s.Quit();
        const ProgramRun run = RunEditor(dir, s);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(dir.Files(), With(before, "T.LEV", EditedLevel(c.names))) << "only the level is written";
        EXPECT_EQ(BoxDiffers(Captured(dir, "box.png"), c.message, OkOnly), 0);
    }
}

// Save writes only a level: a name with another extension, or one the world uses for its
// palette, tile sheet or data file (in any letter case), typed or picked from the list, is
// refused with a box that says why, before any question of replacing, and nothing is
// written. The world stays loaded and unsaved as it was.
TEST(WorldeditSafety, SaveNamesThatAreNotLevelsAreRefused) {
    struct Case {
        const char* typed;   // nullptr: the list's second row, X.LEV
        std::string names;
        const char* message;
    };
    const std::string sheetLevel = "T.PAL\r\nx.lev\r\nT.DAT\r\n";
    const Case cases[] = {
        {"VEKTRO.INI", TNames, "The name \"VEKTRO.INI\" is the game's key mapping file, so the world was not saved."},
        {"T.PAL", TNames, "The name \"T.PAL\" is the world's palette, so the world was not saved."},
        {"T.TIL", TNames, "The name \"T.TIL\" is the world's tile sheet, so the world was not saved."},
        {"T.DAT", TNames, "The name \"T.DAT\" is the world's data file, so the world was not saved."},
        {"SHOT.WAV", TNames,
         "The name \"SHOT.WAV\" does not end in \".LEV\" as a level's name does, so the world was not saved."},
        {"NEW.TXT", TNames,
         "The name \"NEW.TXT\" does not end in \".LEV\" as a level's name does, so the world was not saved."},
        {"X.LEV", sheetLevel, "The name \"X.LEV\" is the world's tile sheet, so the world was not saved."},
        {nullptr, sheetLevel, "The name \"X.LEV\" is the world's tile sheet, so the world was not saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed == nullptr ? "X.LEV from the list" : c.typed);
        EditorDir dir;
        BlankWorld(dir, c.names);
        dir.Write("VEKTRO.INI", "[Keys]\r\nKeyMute=50\r\n");
        dir.Write("SHOT.WAV", "RIFF");
        dir.Write("X.LEV", Tiles(30));
        dir.Write("T.DAT", "# data\r\n");   // a data file the load reads without a word to say
        const auto before = dir.Files();
        Script s;
        LoadAndEditCellZero(s);
        s.Click(SaveButton);
        if (c.typed != nullptr) {
            s.Type(c.typed);
            s.Key(KeyEnterCode, false, false, 60);
        } else {
            s.Click({100, DialogRowY0 + 8});
            s.Click(DialogOk, 1, 60);
        }
        Park(s);
        s.Capture("box.png");
        s.Click(MessageOk);
        Park(s);
        s.Capture("after.png");
        s.Click(QuitButton);
        s.Click(AskDiscard);
        const ProgramRun run = RunEditor(dir, s);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(dir.Files(), before) << "nothing written";
        EXPECT_EQ(BoxDiffers(Captured(dir, "box.png"), c.message, OkOnly), 0);
        EXPECT_EQ(Captured(dir, "after.png").title.ends_with(" *"), true) << "still unsaved";
    }
}

//-----------------------------------------------------------------------------
// Files that are not levels, and levels too long to read whole
//-----------------------------------------------------------------------------

// A world A is loaded, then B is refused with a box that names it; OK gives back A's
// screen exactly, and no file changes.
TEST(WorldeditSafety, FilesThatAreNotLevelsAreNamedAsSuch) {
    std::string noise;
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += char(seed >> 24);
    }
    noise[0] = '\x01';
    const std::string bNames = "B.PAL\r\nB.TIL\r\nB.DAT\r\n";
    const std::string notNames = "The file \"B.LEV\" is not a level: its first three lines are not file names.";
    const std::string noSize = "The file \"B.LEV\" is not a level: its size is not given as two whole numbers after "
                               "the three file names.";
    struct Case {
        const char* what;
        std::string level;
        std::string message;
    };
    const Case cases[] = {
        {"random bytes", noise, notNames},
        {"empty", "", notNames},
        {"no size", bNames, noSize},
        {"size in words", bNames + "W H\r\n 255\r\n", noSize},
        {"one number", bNames + "7\r\n", noSize},
        {"longer than 16 MiB", bNames + "0 0\r\n" + std::string((16u << 20) + 1, ' ') + "5\r\n",
         "The world \"B.LEV\" is longer than 16 MiB; the editor reads level files up to that size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDir dir;
        dir.World(LevelText(TNames, Blank(20, 15)));   // T.LEV, after B.LEV in the list
        dir.Write("B.LEV", c.level);
        dir.Write("B.PAL", PaletteBytes(768));
        dir.Write("B.TIL", Tiles(3));
        const auto before = dir.Files();
        Script s;
        s.ThroughDialog(LoadButton, 1);
        Park(s);
        s.Capture("before.png");
        s.ThroughDialog(LoadButton, 0);
        Park(s);
        s.Capture("box.png");
        s.Click(MessageOk);
        Park(s);
        s.Capture("after.png");
        s.Quit();
        const ProgramRun run = RunEditor(dir, s);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(dir.Files(), before);
        EXPECT_EQ(BoxDiffers(Captured(dir, "box.png"), c.message + "\nNothing was changed.", OkOnly), 0);
        EXPECT_EQ(PixelsDiffering(Captured(dir, "before.png"), Captured(dir, "after.png")), 0);
    }
}

// A long level that the format allows, 241 x 241 cells with wide gaps (under the size the
// editor reads), is read whole: its last cell is loaded and saved as it was.
TEST(WorldeditSafety, ALongLevelIsReadWhole) {
    EditorDir dir;
    std::string level = TNames + "240 240\r\n";
    const std::string gap(200, ' ');
    for (int i = 0; i < 241 * 241; ++i) level += (i == 241 * 241 - 1 ? std::string("7") : std::string("255")) + gap;
    ASSERT_GT(level.size(), size_t(8) << 20);
    dir.World(level);
    Script s;
    s.ThroughDialog(LoadButton);
    s.ThroughDialog(SaveButton);
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    auto rows = Blank(241, 241);
    rows[240][240] = 7;
    EXPECT_EQ(dir.Read("T.LEV"), LevelText(TNames, rows));
}

//-----------------------------------------------------------------------------
// The view coordinates
//-----------------------------------------------------------------------------

// Scrolled to (225, 229) on a 241 x 241 level and loaded again, the coordinates read
// exactly "0, 0": the box is cleared before they are drawn.
TEST(WorldeditSafety, TheViewCoordinatesKeepNoStaleDigits) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(241, 241)));
    constexpr Point RightOne = {297, 152}, DownOne = {287, 167}, DownTen = {287, 180};
    Script s;
    s.ThroughDialog(LoadButton);
    for (int i = 0; i < 22; ++i) s.Click(RightTenButton, 1, 60);
    for (int i = 0; i < 5; ++i) s.Click(RightOne, 1, 20);
    for (int i = 0; i < 22; ++i) s.Click(DownTen, 1, 60);
    for (int i = 0; i < 9; ++i) s.Click(DownOne, 1, 20);
    Park(s);
    s.Capture("far.png");
    s.ThroughDialog(LoadButton);
    Park(s);
    s.Capture("reloaded.png");
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);

    // The right-hand panel between the Tiles button and the arrows, as it should be.
    auto panel = [](const std::string& text) {
        std::vector<uint8_t> frame(64000, 1);
        uint8_t* const target = drawTarget;
        drawTarget = frame.data();
        rowWidth = 320;
        SelectFont(8);
        SetTextBackground(1);
        DrawText(260, 82, text, 1);
        DrawText(261, 83, text, 7);
        SetTextBackground(0);
        DrawText(260, 82, text, 15);
        drawTarget = target;
        return frame;
    };
    for (const auto& [capture, text] : {std::pair{"far.png", "225, 229 "}, std::pair{"reloaded.png", "0, 0 "}}) {
        SCOPED_TRACE(capture);
        const IndexedImage shot = Captured(dir, capture);
        const std::vector<uint8_t> want = panel(text);
        int differing = 0;
        for (int y = 60; y <= 112; ++y)
            for (int x = 256; x <= 319; ++x) differing += PixelOf(shot, x, y) != want[size_t(y * 320 + x)];
        EXPECT_EQ(differing, 0);
    }
}
