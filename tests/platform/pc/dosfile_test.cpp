// tests/platform/pc/dosfile_test.cpp -- names without regard to case, errors as DOS
// numbers, created files replaced only when whole, directory search with patterns.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/pc/dosfile.h"
#include "platform/pc/inside.h"
#include "platform/pc/settings.h"
#include "tests/platform/runner.h"

namespace {
// Each test runs in a fresh directory of its own.
class DosFiles : public testing::Test {
protected:
    void SetUp() override {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previous = buffer;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        SetFailWritesAfter(-1);
        SetUnnamedFilesAllowed(true);
        DosClearError();
    }
    void TearDown() override {
        SetFailWritesAfter(-1);
        SetFailClose(CloseFault::None, 0);
        ASSERT_EQ(chdir(previous.c_str()), 0);
    }
    static bool WriteAll(const char* name, const std::string& content) {
        DosFile* f = DosCreate(name);
        if (f == nullptr) return false;
        if (!DosWrite(f, content.data(), uint32_t(content.size()))) {
            DosAbandon(f);
            return false;
        }
        return DosClose(f);
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    ScratchDir dir;
    std::string previous;
};
}  // namespace

//-----------------------------------------------------------------------------
// Names
//-----------------------------------------------------------------------------
TEST_F(DosFiles, NamesResolveWithoutRegardToCase) {
    mkdir("Levels", 0755);
    WriteFile("Vektro07.LEV", "x");
    WriteFile("Levels/Sub.Dat", "x");
    WriteFile("a.txt", "x");
    WriteFile("A.TXT", "x");
    struct Case {
        const char* dos;
        const char* host;
    };
    const Case cases[] = {
        {"VEKTRO07.LEV", "Vektro07.LEV"},
        {"vektro07.lev", "Vektro07.LEV"},
        {"levels\\sub.dat", "Levels/Sub.Dat"},
        {"LEVELS/SUB.DAT", "Levels/Sub.Dat"},
        {"LEVELS\\new.lev", "Levels/new.lev"},
        {"missing.txt", "missing.txt"},
        {"nodir\\FILE.TXT", "nodir/FILE.TXT"},
        {"a.txt", "a.txt"},      // exact matches win
        {"A.TXT", "A.TXT"},
        {"a.TXT", "A.TXT"},      // otherwise the first in byte order
        {"C:VEKTRO07.LEV", "Vektro07.LEV"},
        {".\\Levels\\SUB.DAT", "./Levels/Sub.Dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        EXPECT_EQ(DosHostPath(c.dos), c.host);
    }
}

TEST_F(DosFiles, SameFileByNameWithoutCaseByPathOrByLink) {
    mkdir("Levels", 0755);
    WriteFile("Vektro07.LEV", "x");
    WriteFile("other.lev", "x");
    ASSERT_EQ(symlink("Vektro07.LEV", "link.lev"), 0);
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"new.pal", "NEW.PAL", true},             // one name to DOS, though neither exists yet
        {"vektro07.lev", "VEKTRO07.LEV", true},   // the same existing file
        {"link.lev", "Vektro07.LEV", true},       // a link and its target
        {".\\vektro07.lev", "VEKTRO07.LEV", true},   // another way to the same file
        {"new.pal", "new.til", false},
        {"other.lev", "Vektro07.LEV", false},
        // A file not yet created: the same name, in any case and with either separator,
        // in a directory found without regard to case.
        {"new.pal", "new.pal", true},
        {"New.Pal", "nEW.pAL", true},
        {"LEVELS\\new.pal", "levels/NEW.PAL", true},
        {"levels\\x.pal", "Levels/x.pal", true},
        {"levels\\x.pal", "levels\\y.pal", false},
        {"nosuch\\new.pal", "new.pal", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(DosSameFile(c.a, c.b), c.same);
    }
}

TEST_F(DosFiles, OpenErrorsAreDosNumbers) {
    mkdir("Sub", 0755);
    ASSERT_EQ(mkfifo("pipe.lev", 0644), 0);   // no writer: a blocking open would wait for ever
    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {
        {"NOFILE.TXT", 2},
        {"NODIR\\FILE.TXT", 3},
        {"SUB", 5},           // a directory is not a file
        {"", 2},
        {"/dev/zero", 2},     // devices and FIFOs are not data files: not found, at once
        {"/dev/null", 2},
        {"Pipe.Lev", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DosOpen(c.name), nullptr);
        EXPECT_EQ(DosError(), c.error);
    }
    EXPECT_FALSE(DosClose(nullptr));
    EXPECT_EQ(DosError(), 103);
    EXPECT_EQ(DosRead(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(DosReadByte(nullptr), -1);
}

TEST_F(DosFiles, ReadsBytesAndBlocks) {
    std::string content;
    for (int i = 0; i < 200000; ++i) content += char(i * 7);
    WriteFile("Data.Bin", content);
    DosFile* f = DosOpen("DATA.BIN");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(DosError(), 0);
    EXPECT_EQ(DosFileSize(f), 200000);
    EXPECT_EQ(DosReadByte(f), uint8_t(content[0]));
    std::string rest(199999, '\0');
    EXPECT_EQ(DosRead(f, rest.data(), 300000), 199999u);
    EXPECT_EQ(rest, content.substr(1));
    EXPECT_EQ(DosReadByte(f), -1);
    EXPECT_EQ(DosRead(f, rest.data(), 10), 0u);
    EXPECT_FALSE(DosWrite(f, "x", 1));
    EXPECT_EQ(DosError(), 5);
    EXPECT_TRUE(DosClose(f));
}

//-----------------------------------------------------------------------------
// Created files
//-----------------------------------------------------------------------------
TEST_F(DosFiles, CreateReplacesTheFileFoundUnderOtherCase) {
    WriteFile("Vektro07.LEV", "old");
    chmod("Vektro07.LEV", 0640);
    ASSERT_TRUE(WriteAll("VEKTRO07.LEV", "new content"));
    EXPECT_EQ(ListDir("."), std::vector<std::string>{"Vektro07.LEV"});
    EXPECT_EQ(ReadFile("Vektro07.LEV"), "new content");
    struct stat st {};
    stat("Vektro07.LEV", &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);   // the replaced file's permissions are kept
}

TEST_F(DosFiles, CreateMakesANewFileWithOrdinaryPermissions) {
    const mode_t mask = umask(022);
    ASSERT_TRUE(WriteAll("Vektro09.LEV", std::string(100000, 'x')));
    umask(mask);
    EXPECT_EQ(ListDir("."), std::vector<std::string>{"Vektro09.LEV"});
    EXPECT_EQ(ReadFile("Vektro09.LEV"), std::string(100000, 'x'));
    struct stat st {};
    stat("Vektro09.LEV", &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// While it is written a created file has no name at all; where the file system cannot
// do that, it has a hidden one beside its target. Either way the old file stays until close.
TEST_F(DosFiles, NothingIsReplacedUntilClose) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named temporary");
        SetUnnamedFilesAllowed(unnamed);
        WriteFile("KEEP.TXT", "old");
        DosFile* f = DosCreate("keep.txt");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(DosWrite(f, "new", 3));
        EXPECT_EQ(DosFileSize(f), 3);
        EXPECT_EQ(ReadFile("KEEP.TXT"), "old");
        if (unnamed) {
            EXPECT_EQ(ListDir("."), std::vector<std::string>{"KEEP.TXT"});
        } else {
            ASSERT_EQ(ListDir(".").size(), 2u);   // the file and the temporary beside it
            EXPECT_EQ(ListDir(".")[0].rfind(".vwtmp-", 0), 0u);
        }
        DosAbandon(f);
        EXPECT_EQ(ListDir("."), std::vector<std::string>{"KEEP.TXT"});
        EXPECT_EQ(ReadFile("KEEP.TXT"), "old");

        f = DosCreate("keep.txt");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(DosWrite(f, "newer", 5));
        EXPECT_TRUE(DosClose(f));
        EXPECT_EQ(ListDir("."), std::vector<std::string>{"KEEP.TXT"});
        EXPECT_EQ(ReadFile("KEEP.TXT"), "newer");
    }
    SetUnnamedFilesAllowed(true);
}

TEST_F(DosFiles, AFailedWriteLeavesTheOldFileIntact) {
    WriteFile("KEEP.TXT", "old");
    SetFailWritesAfter(5);   // the disk fills up after five more bytes
    DosFile* f = DosCreate("KEEP.TXT");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(DosWrite(f, "abc", 3));
    EXPECT_FALSE(DosWrite(f, "defg", 4));
    EXPECT_EQ(DosError(), 101);
    EXPECT_FALSE(DosWrite(f, "h", 1));
    EXPECT_FALSE(DosClose(f));
    EXPECT_EQ(DosError(), 101);
    EXPECT_EQ(ListDir("."), std::vector<std::string>{"KEEP.TXT"});
    EXPECT_EQ(ReadFile("KEEP.TXT"), "old");
}

TEST_F(DosFiles, AFailedRenameRemovesTheTemporary) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named temporary");
        SetUnnamedFilesAllowed(unnamed);
        DosFile* f = DosCreate("target.txt");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(DosWrite(f, "data", 4));
        mkdir("target.txt", 0755);   // something else took the name meanwhile
        WriteFile("target.txt/inside", "x");
        EXPECT_FALSE(DosClose(f));
        EXPECT_NE(DosError(), 0);
        EXPECT_EQ(ListDir("."), std::vector<std::string>{"target.txt"});
        std::remove("target.txt/inside");
        rmdir("target.txt");
    }
    SetUnnamedFilesAllowed(true);
}

// A file without write permission is read-only, as DOS has it: creating over it is
// refused with "access denied", even for root (who could write it anyway); nothing is
// written and no temporary is left. A writable file beside it is replaced as ever.
TEST_F(DosFiles, AReadOnlyFileIsNotReplaced) {
    struct Case {
        const char* what;
        mode_t mode;
        bool refused;
    };
    const Case cases[] = {
        {"0444", 0444, true}, {"0400", 0400, true}, {"0000", 0000, true},
        {"0644", 0644, false}, {"0200", 0200, false},
    };
    for (const bool unnamed : {true, false}) {
        SetUnnamedFilesAllowed(unnamed);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (unnamed ? " unnamed" : " named temporary"));
            WriteFile("Keep.Lev", "old");
            ASSERT_EQ(chmod("Keep.Lev", c.mode), 0);
            DosClearError();
            DosFile* f = DosCreate("KEEP.LEV");
            if (c.refused) {
                EXPECT_EQ(f, nullptr);
                EXPECT_EQ(DosError(), 5);
            } else {
                ASSERT_NE(f, nullptr);
                ASSERT_TRUE(DosWrite(f, "new", 3));
                EXPECT_TRUE(DosClose(f));
            }
            EXPECT_EQ(ListDir("."), std::vector<std::string>{"Keep.Lev"}) << "no temporary";
            chmod("Keep.Lev", 0644);
            EXPECT_EQ(ReadFile("Keep.Lev"), c.refused ? "old" : "new");
            struct stat st {};
            ASSERT_EQ(stat("Keep.Lev", &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            std::remove("Keep.Lev");
        }
    }
    SetUnnamedFilesAllowed(true);
}

// A file the user cannot write is read-only though it has write permission for others:
// a user who is not its owner's class (here: its owner without the write bit, or another
// user where the file is not writable for others) finds creating over it refused, even
// in a directory where renaming over it would succeed. Run as a user other than root
// (the tests drop to "nobody" when they run as root), since root may write any file.
TEST_F(DosFiles, AFileTheUserCannotWriteIsReadOnly) {
    struct Case {
        const char* what;
        mode_t mode;
        bool othersOwn;   // the file belongs to another user than the one creating
        bool refused;
    };
    const Case cases[] = {
        {"own, writable only for group and others", 0022, false, true},
        {"own, writable only for others", 0606 & ~0200, false, true},
        {"another user's, writable for its owner only", 0644, true, true},
        {"another user's, writable for everyone", 0666, true, false},
        {"own, writable", 0644, false, false},
    };
    ASSERT_EQ(chmod(".", 0777), 0);   // renaming over any file here would succeed
    const bool root = geteuid() == 0;
    constexpr uid_t Nobody = 65534;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("Keep.Lev", "old");
        if (root) {
            // Owned by root for "another user's", by the user who creates otherwise.
            ASSERT_EQ(chown("Keep.Lev", c.othersOwn ? 0 : Nobody, c.othersOwn ? 0 : Nobody), 0);
        } else if (c.othersOwn) {
            continue;   // no file of another user can be made here
        }
        ASSERT_EQ(chmod("Keep.Lev", c.mode), 0);
        // In a child that is not root: what DosCreate said, as its exit code.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (root && (setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(9);
            DosClearError();
            DosFile* f = DosCreate("KEEP.LEV");
            if (f == nullptr) _exit(DosError() == 5 ? 5 : 8);
            const bool written = DosWrite(f, "new", 3) && DosClose(f);
            _exit(written ? 0 : 7);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.refused ? 5 : 0) << "5: access denied; 0: replaced";
        chmod("Keep.Lev", 0644);
        EXPECT_EQ(ReadFile("Keep.Lev"), c.refused ? "old" : "new");
        EXPECT_EQ(ListDir("."), std::vector<std::string>{"Keep.Lev"}) << "no temporary";
        std::remove("Keep.Lev");
    }
}

// Each step of closing a created file that can fail is reported: the last flush (disk
// full), the sync (write fault) and the rename into place (access denied). The old file
// stays and no temporary is left; with :N only the Nth close fails.
TEST_F(DosFiles, EveryFailingStepOfACloseIsReported) {
    struct Case {
        CloseFault step;
        int error;
    };
    const Case cases[] = {{CloseFault::Flush, 101}, {CloseFault::Sync, 29}, {CloseFault::Rename, 5}};
    for (const bool unnamed : {true, false}) {
        SetUnnamedFilesAllowed(unnamed);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << int(c.step) << (unnamed ? " unnamed" : " named temporary"));
            WriteFile("KEEP.TXT", "old");
            SetFailClose(c.step, 0);
            DosFile* f = DosCreate("KEEP.TXT");
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(DosWrite(f, "new", 3));
            EXPECT_FALSE(DosClose(f));
            EXPECT_EQ(DosError(), c.error);
            EXPECT_EQ(ListDir("."), std::vector<std::string>{"KEEP.TXT"});
            EXPECT_EQ(ReadFile("KEEP.TXT"), "old");

            SetFailClose(c.step, 2);   // the second close only
            EXPECT_TRUE(WriteAll("ONE.TXT", "1"));
            EXPECT_FALSE(WriteAll("KEEP.TXT", "2"));
            EXPECT_EQ(DosError(), c.error);
            EXPECT_TRUE(WriteAll("THREE.TXT", "3"));
            EXPECT_EQ(ListDir("."), (std::vector<std::string>{"KEEP.TXT", "ONE.TXT", "THREE.TXT"}));
            EXPECT_EQ(ReadFile("KEEP.TXT"), "old");
            SetFailClose(CloseFault::None, 0);
            for (const char* name : {"KEEP.TXT", "ONE.TXT", "THREE.TXT"}) std::remove(name);
        }
    }
    SetUnnamedFilesAllowed(true);
}

TEST_F(DosFiles, CreateErrors) {
    mkdir("Sub", 0755);
    EXPECT_EQ(DosCreate("NODIR\\NEW.TXT"), nullptr);
    EXPECT_EQ(DosError(), 3);
    EXPECT_EQ(DosCreate("SUB"), nullptr);
    EXPECT_EQ(DosError(), 5);
    EXPECT_EQ(ListDir("Sub"), std::vector<std::string>{});
}

TEST_F(DosFiles, CreateInASubdirectoryFoundWithoutCase) {
    mkdir("Levels", 0755);
    ASSERT_TRUE(WriteAll("LEVELS\\NEW.LEV", "x"));
    EXPECT_EQ(ListDir("Levels"), std::vector<std::string>{"NEW.LEV"});
}

//-----------------------------------------------------------------------------
// Directory search
//-----------------------------------------------------------------------------
TEST(DosNames, EightDotThree) {
    struct Case {
        const char* name;
        bool fits;
    };
    const Case cases[] = {
        {"VEKTRO07.LEV", true}, {"A", true},          {"A.B", true},           {"ABCDEFGH.IJK", true},
        {"ABCDEFGHI.LEV", false}, {"A.LEVX", false},  {".LEV", false},         {"A.", false},
        {"TWO.DOTS.LEV", false}, {"SP ACE.LEV", false}, {"A*B.LEV", false},    {"stra\xc3\x9f" "e", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitsEightDotThree(c.name), c.fits);
    }
}

TEST(DosNames, WildcardsAsDosHasThem) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.LEV", "Vektro07.LEV", true},  {"*.LEV", "vektro07.lev", true}, {"*.LEV", "NOTES.TXT", false},
        {"*.LEV", "LEV", false},          {"*", "NOEXT", true},            {"*", "NOTES.TXT", false},
        {"*.*", "NOTES.TXT", true},       {"*.*", "NOEXT", true},          {"V?KTRO0?.LEV", "VEKTRO07.LEV", true},
        {"V?KTRO0?.LEV", "VAKTRO1.LEV", false}, {"A?.LEV", "A.LEV", true}, {"VEK*07.LEV", "VEKTRO99.LEV", true},
        {"*.L*", "X.LEV", true},          {"*.L", "X.LEV", false},         {"NOTES.TXT", "notes.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " " << c.name);
        EXPECT_EQ(DosPatternMatches(c.pattern, c.name), c.matches);
    }
}

TEST_F(DosFiles, FindFilesGivesRegularEightDotThreeFilesThatMatch) {
    for (const char* name : {"Vektro07.LEV", "VEKTRO08.lev", "notes.txt", "LONGNAME12.LEV", "two.dots.lev",
                             "NOEXT", ".hidden"})
        WriteFile(name, "x");
    mkdir("DIR.LEV", 0755);
    ASSERT_EQ(symlink("Vektro07.LEV", "LINK.LEV"), 0);
    ASSERT_EQ(symlink("nowhere", "DANGLE.LEV"), 0);
    EXPECT_EQ(Sorted(DosFindFiles("*.LEV")),
              (std::vector<std::string>{"LINK.LEV", "VEKTRO08.lev", "Vektro07.LEV"}));
    EXPECT_EQ(DosError(), 0);
    EXPECT_EQ(Sorted(DosFindFiles("*")), std::vector<std::string>{"NOEXT"});
    EXPECT_EQ(Sorted(DosFindFiles("*.*")),
              (std::vector<std::string>{"LINK.LEV", "NOEXT", "VEKTRO08.lev", "Vektro07.LEV", "notes.txt"}));
    EXPECT_EQ(DosFindFiles("*.PAL"), std::vector<std::string>{});
    mkdir("Sub", 0755);
    WriteFile("Sub/In.Lev", "x");
    EXPECT_EQ(DosFindFiles("SUB\\*.LEV"), std::vector<std::string>{"In.Lev"});
    EXPECT_EQ(DosFindFiles("NODIR\\*.LEV"), std::vector<std::string>{});
    EXPECT_EQ(DosError(), 3);
}

// The search gives its names sorted by character codes, whatever order the directory
// keeps them in, so the first names of a long list are always the same ones.
TEST_F(DosFiles, FindFilesGivesNamesInNameOrder) {
    std::vector<std::string> names;
    for (int i = 299; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%03d.LEV", i);
        names.push_back(name);
        WriteFile(name, "x");
    }
    for (const char* name : {"a.lev", "Z.LEV", "L.LEV"}) {
        names.push_back(name);
        WriteFile(name, "x");
    }
    EXPECT_EQ(DosFindFiles("*.LEV"), Sorted(names));
}
