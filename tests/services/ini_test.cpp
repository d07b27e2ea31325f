// tests/services/ini_test.cpp -- the INI reader: line normalising and section reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/ini.h"
#include "scratch_dir.h"

namespace {

// Checks how INI text becomes key and value pairs, from one line up to a whole file. The line
// cases go straight to StripIniLine, which edits its argument and returns the separator's index.
// The section cases go through Read, which writes the text to TEST.INI in the current directory,
// asks for section S with the keys in Names preset to Old, and returns the values by position. A
// ScratchDir must be alive before such a write. The remaining tests build their own pairs where
// the keys or the file need a special shape.
struct StripCase {
    std::string line;
    std::string normalised;
    // Zero-based index of the last = outside quotes, counted in the normalised text rather than in
    // the original line, or -1 if there is none. "KeyQuit = 1 ; quit key" gives 7: with the blank
    // gone, the seven letters of KeyQuit stand directly before the =.
    int separator;
};
const StripCase StripCases[] = {
    {"", "", -1},
    {"a = b", "a=b", 1},
    {"KeyQuit = 1 ; quit key", "KeyQuit=1", 7},
    {"a=b=c", "a=b=c", 3},
    {" ; only a comment", "", -1},
    {"     ", "", -1},
    {"k = \"x = y ; z\"", "k=\"x = y ; z\"", 1},
    {"\"a=b\"", "\"a=b\"", -1},
    {"x = \"a\" = b c", "x=\"a\"=bc", 5},
    {"k=1;c=2", "k=1", 1},
    {"a \"b c = d", "a\"b c = d", -1},        // an unclosed quote runs to the end
    {"a\t=\tb", "a\t=\tb", 2},                // tabs are not blanks
    {"[ Keyboard Mapping ]", "[KeyboardMapping]", -1},
    {"==", "==", 1},
};

TEST(StripIniLine, RemovesBlanksAndCommentsOutsideQuotesAndFindsTheLastSeparator) {
    for (const StripCase& c : StripCases) {
        SCOPED_TRACE("line: " + c.line);
        // StripIniLine rewrites the string it is given, so it gets a copy. The call in the next
        // check must run before the comparison of the text.
        std::string line = c.line;
        EXPECT_EQ(StripIniLine(line), c.separator);
        EXPECT_EQ(line, c.normalised);
    }
}

TEST(UpperCaseCopy, ChangesOnlyAToZ) {
    EXPECT_EQ(UpperCaseCopy("KeyQuit"), "KEYQUIT");
    // The characters next to the letter ranges are here to catch a range that is one too wide: `
    // and { around a to z, @ and [ around A to Z. The two bytes above 127 must also come back
    // unchanged.
    EXPECT_EQ(UpperCaseCopy("az AZ 09 `{@[\x84\x94"), "AZ AZ 09 `{@[\x84\x94");
    EXPECT_EQ(UpperCaseCopy(""), "");
}

// Every case asks for these keys, each starting out as "old" so an untouched value shows.
const std::vector<std::string> Names = {"KeyQuit", "Alpha", "a=b", "k", "K"};

struct SectionCase {
    const char* what;
    std::string file;
    std::vector<std::string> values;   // expected, in the order of Names
};
// Differs from every value assigned in the table below, so finding it proves that nothing was
// assigned. It has to be defined before SectionCases, which copies it during initialisation.
const std::string Old = "old";
// k and K are separate entries of Names but match the same key, so one line k=7 fills both of the
// last two positions. Where S is read again after T, k keeps 1 from the first part, k=2 under T is
// skipped, and Alpha goes from 1 to 3. The literal "\x1a" "Alpha" is split because the A would
// otherwise be read as another hex digit.
const SectionCase SectionCases[] = {
    {"empty file", "", {Old, Old, Old, Old, Old}},
    {"blanks and a comment around the value",
     "[S]\r\nKeyQuit = 1 ; quit\r\n", {"1", Old, Old, Old, Old}},
    {"quoted value keeps blanks and quotes",
     "[S]\r\nalpha = \"two words ; = x\"\r\n", {Old, "\"two words ; = x\"", Old, Old, Old}},
    {"last separator counts", "[S]\r\na=b=c\r\n", {Old, Old, "c", Old, Old}},
    {"= inside quotes is no separator", "[S]\r\nk\"=\"x\r\n", {Old, Old, Old, Old, Old}},
    {"every matching pair gets the value", "[S]\r\nk=7\r\n", {Old, Old, Old, "7", "7"}},
    {"key names in any case, value case kept", "[S]\r\nkEyQuIt=AbC\r\n", {"AbC", Old, Old, Old, Old}},
    {"empty value is assigned", "[S]\r\nAlpha=\r\n", {Old, "", Old, Old, Old}},
    {"later assignment wins", "[S]\r\nk=1\r\nK=2\r\n", {Old, Old, Old, "2", "2"}},
    {"comment and blank lines do not end the section",
     "[S]\r\n; note\r\n   \r\n\r\nk=1\r\n", {Old, Old, Old, "1", "1"}},
    {"header with blanks inside matches", "[ S ]\r\nk=1\r\n", {Old, Old, Old, "1", "1"}},
    {"header in other letter case does not", "[s]\r\nk=1\r\n", {Old, Old, Old, Old, Old}},
    {"lines before any header are ignored", "k=1\r\n[S]\r\n", {Old, Old, Old, Old, Old}},
    {"another section ends it", "[S]\r\n[T]\r\nk=1\r\n", {Old, Old, Old, Old, Old}},
    {"section read again after another",
     "[S]\r\nk=1\r\nAlpha=1\r\n[T]\r\nk=2\r\n[S]\r\nAlpha=3\r\n", {Old, "3", Old, "1", "1"}},
    {"no separator: ignored", "[S]\r\nk\r\n", {Old, Old, Old, Old, Old}},
    {"lines end with CR alone", "[S]\rk=1\rAlpha=2", {Old, "2", Old, "1", "1"}},
    {"last line without line end", "[S]\r\nk=9", {Old, Old, Old, "9", "9"}},
    {"Ctrl-Z ends the file", "[S]\r\nk=1\x1a\r\nAlpha=2\r\n", {Old, Old, Old, "1", "1"}},
    {"Ctrl-Z at a line start", "[S]\r\nk=1\r\n\x1a" "Alpha=2\r\n", {Old, Old, Old, "1", "1"}},
    {"LF alone ends a line", "[S]\nk=1\nAlpha=2\n", {Old, "2", Old, "1", "1"}},
    {"LF-only lines after a CR LF header", "[S]\r\nk=1\nAlpha=2\n", {Old, "2", Old, "1", "1"}},
    {"LF after CR is one line end, not two", "[S]\r\n\r\nk=1\r\n", {Old, Old, Old, "1", "1"}},
    {"LF then CR: an empty line between", "[S]\n\rk=1\n\rAlpha=2", {Old, "2", Old, "1", "1"}},
    {"LF-only file ends its section", "[S]\nk=1\n[T]\nAlpha=2\n", {Old, Old, Old, "1", "1"}},
    {"tab before = is part of the key", "[S]\r\nk\t=1\r\n", {Old, Old, Old, Old, Old}},
    {"unclosed quote keeps the rest", "[S]\r\nk=\"a ; b = c\r\n", {Old, Old, Old, "\"a ; b = c", "\"a ; b = c"}},
};

std::vector<std::string> Read(const std::string& file, uint8_t& result) {
    ScratchDir::Write("TEST.INI", file);
    std::vector<IniPair> pairs;
    // The vector is filled completely before data() is taken below, since a later push_back could
    // move the pairs.
    for (const std::string& name : Names) pairs.push_back({name, Old});
    result = ReadIniSection("TEST.INI", "S", int16_t(pairs.size()), pairs.data());
    std::vector<std::string> values;
    for (const IniPair& pair : pairs) values.push_back(pair.value);
    return values;
}

TEST(ReadIniSection, AssignsTheKeysOfTheWantedSection) {
    ScratchDir dir;
    for (const SectionCase& c : SectionCases) {
        SCOPED_TRACE(c.what);
        // Neither 0 nor 1, the two results these tests expect, so a result that was never stored
        // shows up. The first check calls Read, which fills it for the second.
        uint8_t result = 99;
        EXPECT_EQ(Read(c.file, result), c.values);
        EXPECT_EQ(result, 0);
    }
}

// A line feed ends a line: no key or value ever holds one.
TEST(ReadIniSection, LfOnlyFileIsReadLineByLine) {
    ScratchDir dir;
    ScratchDir::Write("TEST.INI", "[S]\r\nk=1\nAlpha=2\n");
    // The first key is what a reader splitting only at CR would find: it would see k=1, LF,
    // Alpha=2 as one line and split at the last =. That pair must stay untouched while Alpha is
    // found on its own line.
    IniPair pairs[] = {{"k=1\nAlpha", Old}, {"Alpha", Old}};
    EXPECT_EQ(ReadIniSection("TEST.INI", "S", 2, pairs), 0);
    EXPECT_EQ(pairs[0].value, Old);
    EXPECT_EQ(pairs[1].value, "2");
}

TEST(ReadIniSection, LongLineIsCutAt255AndTheRestSkipped) {
    ScratchDir dir;
    const std::string longValue(300, 'x');
    // The second = stands at index 302 of its line, past the cut. If it were seen, it would be the
    // last separator, the key would no longer be k, and k would stay Old.
    ScratchDir::Write("TEST.INI", "[S]\r\nk=" + longValue + "=tail\r\nAlpha=2\r\n");
    IniPair pairs[] = {{"k", Old}, {"Alpha", Old}};
    EXPECT_EQ(ReadIniSection("TEST.INI", "S", 2, pairs), 0);
    // Of the 255 characters kept, k= takes two, which leaves 253 for the value.
    EXPECT_EQ(pairs[0].value, std::string(253, 'x'));
    EXPECT_EQ(pairs[1].value, "2");
}

TEST(ReadIniSection, CutComesBeforeBlanksAreRemoved) {
    ScratchDir dir;
    // The = stands at index 261, so the cut leaves only k and blanks, with no separator to assign
    // from. Removing blanks first would have given k=1.
    ScratchDir::Write("TEST.INI", "[S]\r\nk" + std::string(260, ' ') + "=1\r\n");
    IniPair pairs[] = {{"k", Old}};
    EXPECT_EQ(ReadIniSection("TEST.INI", "S", 1, pairs), 0);
    EXPECT_EQ(pairs[0].value, Old);
}

// Each line of an LF-only file is a line of its own, however long the file: the 255
// characters are a line's limit, not the file's.
TEST(ReadIniSection, LfOnlyFileLongerThan255ReadsEveryLine) {
    ScratchDir dir;
    std::string file = "[S]\r\n";
    // These 40 lines come to 350 bytes (10 of 8 and 30 of 9), already past 255 with no CR among
    // them. The last assignment, 39, is the one that must remain.
    for (int i = 0; i < 40; ++i) file += "Alpha=" + std::to_string(i) + "\n";
    file += "k=" + std::string(300, 'x') + "\nKeyQuit=16\n";
    IniPair pairs[] = {{"Alpha", Old}, {"k", Old}, {"KeyQuit", Old}};
    ScratchDir::Write("TEST.INI", file);
    EXPECT_EQ(ReadIniSection("TEST.INI", "S", 3, pairs), 0);
    EXPECT_EQ(pairs[0].value, "39");
    EXPECT_EQ(pairs[1].value, std::string(253, 'x')) << "a long line is cut at 255 as with CR LF";
    EXPECT_EQ(pairs[2].value, "16");
}

TEST(ReadIniSection, FileThatCannotBeOpenedGivesOneAndTouchesNothing) {
    ScratchDir dir;
    IniPair pairs[] = {{"k", Old}};
    EXPECT_EQ(ReadIniSection("MISSING.INI", "S", 1, pairs), 1);
    EXPECT_EQ(pairs[0].value, Old);
}

TEST(ReadIniSection, FileNameMatchesWithoutRegardToCase) {
    ScratchDir dir;
    ScratchDir::Write("Test.Ini", "[S]\r\nk=5\r\n");
    IniPair pairs[] = {{"k", Old}};
    EXPECT_EQ(ReadIniSection("TEST.INI", "S", 1, pairs), 0);
    EXPECT_EQ(pairs[0].value, "5");
}

TEST(ReadIniSection, NoPairsAsked) {
    ScratchDir dir;
    ScratchDir::Write("TEST.INI", "[S]\r\nk=5\r\n");
    // A count of 0 allows a null pair pointer, even though the file has the wanted section with a
    // key line in it.
    EXPECT_EQ(ReadIniSection("TEST.INI", "S", 0, nullptr), 0);
}

}  // namespace
