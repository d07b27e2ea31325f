// tests/platform/pc/console_test.cpp -- code page 437 to UTF-8, the 80-column rule, the
// text screen, line input, write failures and Ctrl+C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/pc/console.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "tests/platform/runner.h"

namespace {
// Standard output goes to /dev/null while a test writes to the console in-process.
struct QuietStdout {
    // Keeps a duplicate of descriptor 1, then points 1 itself at /dev/null. Working on the
    // descriptor rather than on a stream also silences code that calls write() directly.
    QuietStdout() : saved(dup(1)) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        // Descriptor 1 now holds its own reference to /dev/null, so this extra one can go.
        close(null);
    }
    // Restoring comes before closing, since the duplicate is the only way back to the real output.
    ~QuietStdout() {
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

// One full screen row: 80 bytes in code page 437, but 240 in UTF-8, as each becomes a three-byte
// character. Width must therefore be counted in characters, not in output bytes.
const std::string Rule(80, char(0xC4));
std::string Utf8Rule() {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "\xe2\x94\x80";
    return s;
}
}  // namespace

//-----------------------------------------------------------------------------
// Translation
//-----------------------------------------------------------------------------
struct TranslateCase {
    std::string in;
    bool terminal;
    std::string out;
};

TEST(ConsoleTranslate, CodePage437AndLineEnds) {
    // CR is dropped even without a LF after it. Bell, backspace, tab and NUL stay control codes,
    // while 01, 1B and 7F become glyphs. The NUL case passes a length because a plain literal
    // would end at the zero.
    const TranslateCase cases[] = {
        {"abc\r\n", true, "abc\n"},
        {"abc\r\n", false, "abc\n"},
        {"a\rb", false, "ab"},
        {"a\nb", false, "a\nb"},
        {"\xC4\xE1", false, "\xe2\x94\x80\xc3\x9f"},
        {std::string("\x00", 1), false, std::string("\x00", 1)},
        {"\x01\x1B\x7F", false, "\xe2\x98\xba\xe2\x86\x90\xe2\x8c\x82"},
        {"\x07\x08\x09", false, "\a\b\t"},
        {"0.88\xE1", true, "0.88\xc3\x9f"},
    };
    for (const TranslateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.in << "\" terminal " << c.terminal);
        // The function updates the column through this reference, so each case needs its own zero.
        int column = 0;
        EXPECT_EQ(TranslateConsoleText(c.in, c.terminal, column), c.out);
    }
}

// The break comes as soon as column 80 is filled, not when a further character arrives. So a rule
// at the very end of the text still gets its "\n", and 80 characters plus a line end give two,
// where 79 give one.
TEST(ConsoleTranslate, EightyColumnRuleOnATerminalOnly) {
    const std::string x80(80, 'x'), x79(79, 'x');
    const TranslateCase cases[] = {
        {x80 + "y", true, x80 + "\ny"},
        {x80 + "y", false, x80 + "y"},
        {x80 + "\r\n", true, x80 + "\n\n"},   // a full row and a line end leave an empty row
        {x80 + "\r\n", false, x80 + "\n"},
        {x79 + "\r\n", true, x79 + "\n"},
        {Rule + " Vektorwhirl\r\n" + Rule, true, Utf8Rule() + "\n Vektorwhirl\n" + Utf8Rule() + "\n"},
        {Rule + " Vektorwhirl\r\n" + Rule, false, Utf8Rule() + " Vektorwhirl\n" + Utf8Rule()},
    };
    for (const TranslateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.size() << " bytes, terminal " << c.terminal);
        int column = 0;
        EXPECT_EQ(TranslateConsoleText(c.in, c.terminal, column), c.out);
    }
}

TEST(ConsoleTranslate, ColumnCarriesFromCallToCall) {
    int column = 0;
    EXPECT_EQ(TranslateConsoleText(std::string(50, 'a'), true, column), std::string(50, 'a'));
    EXPECT_EQ(column, 50);
    // From column 50, 30 more characters fill the row and force the break; the 31st lands on the
    // new row, leaving column 1.
    EXPECT_EQ(TranslateConsoleText(std::string(31, 'b'), true, column), std::string(30, 'b') + "\nb");
    EXPECT_EQ(column, 1);
    // Two backspaces from column 1 must stop at 0 and not go negative.
    TranslateConsoleText("\b\b", true, column);
    EXPECT_EQ(column, 0);
}

TEST(CodePage437, EveryGlyphGoesToUtf8AndBack) {
    std::string all;
    // Starts at 1, so NUL is not part of the round trip. The way back works only if no two codes
    // share a glyph.
    for (int c = 1; c < 256; ++c) all += char(c);
    const std::string utf8 = Cp437ToUtf8(all);
    EXPECT_EQ(Utf8ToCp437(utf8), all);
    EXPECT_EQ(Cp437ToUnicode(0xC4), U'\u2500');
    EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');
    EXPECT_EQ(Cp437ToUnicode(0xFE), U'\u25A0');
}

TEST(CodePage437, InputWithoutAGlyphOrNotUtf8) {
    EXPECT_EQ(Utf8ToCp437("\xe2\x82\xac"), "?");            // the euro sign has none
    // The literal is split because "b" would otherwise be read as another hex digit of the escape.
    EXPECT_EQ(Utf8ToCp437("a\xff" "b"), "a\xff" "b");       // not UTF-8: kept
    EXPECT_EQ(Utf8ToCp437("\xc3\x9f"), "\xE1");
}

//-----------------------------------------------------------------------------
// Text screen
//-----------------------------------------------------------------------------
TEST(ConsoleScreen, KeepsWhatDosWouldShow) {
    QuietStdout quiet;
    // Screen contents outlive a test, so each one begins from a reset.
    ConsoleResetForTests(false);
    ConsoleWriteDirect("hello\r\n" + Rule + "next\r\n\r\n");
    EXPECT_EQ(ConsoleScreenText(), "hello\n" + Utf8Rule() + "\nnext\n");
    ConsoleWriteDirect("   \r\nlast   ");
    // The rows after "next" are the earlier empty one and the one holding three spaces. Trailing
    // blanks are cut from a row, and empty rows show only when text follows below them.
    EXPECT_EQ(ConsoleScreenText(), "hello\n" + Utf8Rule() + "\nnext\n\n\nlast\n");
    ConsoleClearScreen();
    EXPECT_EQ(ConsoleScreenText(), "");
}

TEST(ConsoleScreen, ScrollsAfter25Rows) {
    QuietStdout quiet;
    ConsoleResetForTests(false);
    for (int i = 1; i <= 30; ++i) ConsoleWriteDirect("line " + std::to_string(i) + "\r\n");
    std::string expected;
    for (int i = 7; i <= 30; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(ConsoleScreenText(), expected);
}

TEST(ConsoleEndToEnd, ColoursAndClearingOnlyOnATerminal) {
    const ProbeResult redirected = RunProbe({{"colours"}, {"VW_MACHINE=headless"}});
    EXPECT_EQ(redirected.exitCode, 0);
    // "title" and 75 spaces make exactly 80 columns, so only the terminal run below gets a line
    // end before "rest".
    EXPECT_EQ(redirected.out, "title" + std::string(75, ' ') + "rest\n");
    ProbeRun run{{"colours"}, {"VW_MACHINE=headless"}};
    run.terminal = true;
    const ProbeResult terminal = RunProbe(run);
    EXPECT_EQ(terminal.exitCode, 0);
    // The terminal turns each "\n" into CR LF; attributes are reset at the end.
    EXPECT_EQ(terminal.out, "\x1b[2J\x1b[H\x1b[0;92;44mtitle" + std::string(75, ' ') + "\r\n\x1b[0;37;40mrest\r\n\x1b[0m");
}

//-----------------------------------------------------------------------------
// End to end: output, input, failures, Ctrl+C
//-----------------------------------------------------------------------------
TEST(ConsoleEndToEnd, RedirectedOutputHasNoInsertedLineEnds) {
    const ProbeResult r = RunProbe({{"write", Rule, " Vektorwhirl Version 0.88\xE1\r\n", Rule, "Loading"},
                                    {"VW_MACHINE=headless"}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Utf8Rule() + " Vektorwhirl Version 0.88\xc3\x9f\n" + Utf8Rule() + "Loading");
}

TEST(ConsoleEndToEnd, WriteFailureIsError101) {
    if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ProbeRun run{{"write", "text"}, {"VW_MACHINE=headless"}};
    // Opening /dev/full succeeds but writing to it fails as if the disk were full.
    run.stdoutPath = "/dev/full";
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.err, "console failed\n");
}

TEST(ConsoleEndToEnd, ReadsLinesWithoutTheirEnds) {
    ProbeRun run{{"read"}, {"VW_MACHINE=headless"}};
    // Covers both kinds of line end, an empty line, a non-ASCII letter and a last line that input
    // ends without a newline.
    run.input = "one\r\ntwo\n\nstra\xc3\x9f" "e\nlast without end";
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "<one>\n<two>\n<>\n<stra\xc3\x9f" "e>\n<last without end>\nend\n");
}

TEST(ConsoleEndToEnd, CtrlCWhileReadingEndsWith255) {
    ProbeRun run{{"read"}, {"VW_MACHINE=headless"}};
    run.input = "one\n";
    // Leaves time for the first line to be echoed and the next read to wait. The expected output
    // has no "end", so the interrupt stops the probe, not the end of input.
    run.interruptAfterMs = 300;
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "<one>\n^C\n");
}

TEST(ConsoleEndToEnd, WithoutBreakCheckingCtrlCIsOnlyACloseRequest) {
    ProbeRun run{{"read-no-break"}, {"VW_MACHINE=headless"}};
    run.interruptAfterMs = 300;
    // Here the interrupt does not stop the probe, so the input has to end for the reading to
    // finish with "end" and exit code 0.
    run.closeInputAfterMs = 200;
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "end close\n");
}
