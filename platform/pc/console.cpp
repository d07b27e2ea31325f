// platform/pc/console.cpp -- the DOS text console on a host terminal or pipe.
//
// Text from the programs is code page 437 with CR LF line ends. It goes out as UTF-8 with
// "\n" line ends: CR LF becomes one "\n", a lone CR is dropped. On a terminal the console
// also keeps the column and ends a row that a printable character filled to 80 columns,
// as the 80-column DOS console does; a CR LF right after such a row still gives its own
// line end, so a full row followed by CR LF leaves an empty row, as on DOS. Redirected
// output gets the bytes as written. Colours and clearing are ANSI sequences, written only
// to a terminal.
//
// Beside the host output the console keeps an 80 x 25 text screen as DOS would show it
// (the headless machine captures it in text mode).
//
// Sections: [Code page 437] [Translation] [Text screen] [Output] [Input]
#include "platform/pc/console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pc/cp437.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"

//-----------------------------------------------------------------------------
// [Code page 437]
//-----------------------------------------------------------------------------
namespace {


constexpr int ConsoleColumns = 80;
constexpr int ConsoleRows = 25;
}  // namespace

char32_t Cp437ToUnicode(uint8_t c) {
    return Cp437Table[c];
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char ch : cp437) AppendUtf8(out, Cp437ToUnicode(uint8_t(ch)));
    return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const uint8_t b = uint8_t(utf8[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        int length = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        char32_t c = length == 4 ? (b & 0x07) : length == 3 ? (b & 0x0F) : (b & 0x1F);
        bool valid = length != 0 && i + size_t(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const uint8_t next = uint8_t(utf8[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {   // not UTF-8: the byte is taken as it is
            out += char(b);
            ++i;
            continue;
        }
        char found = '?';
        for (int k = 0x80; k < 256; ++k)
            if (Cp437Table[k] == c) found = char(k);
        for (int k = 1; k < 0x20 && found == '?'; ++k)
            if (Cp437Table[k] == c) found = char(k);
        if (c == 0x2302) found = char(0x7F);
        out += found;
        i += size_t(length);
    }
    return out;
}

//-----------------------------------------------------------------------------
// [Translation]
//-----------------------------------------------------------------------------
std::string TranslateConsoleText(std::string_view cp437, bool terminal, int& column) {
    std::string out;
    out.reserve(cp437.size() + 8);
    for (char ch : cp437) {
        const uint8_t c = uint8_t(ch);
        switch (c) {
        case 0x0D:   // the host's line end is LF alone
            break;
        case 0x0A:
            out += '\n';
            column = 0;
            break;
        case 0x00:
            out += '\0';
            break;
        case 0x07:
            out += '\a';
            break;
        case 0x08:
            out += '\b';
            if (column > 0) --column;
            break;
        case 0x09:   // a tab stops at the last column at the latest
            out += '\t';
            column = (column / 8 + 1) * 8;
            if (column > ConsoleColumns - 1) column = ConsoleColumns - 1;
            break;
        default:
            AppendUtf8(out, Cp437ToUnicode(c));
            if (++column >= ConsoleColumns) {
                if (terminal) out += '\n';
                column = 0;
            }
            break;
        }
    }
    return out;
}

//-----------------------------------------------------------------------------
// [Text screen]
//-----------------------------------------------------------------------------
namespace {
uint8_t screenCells[ConsoleRows][ConsoleColumns];   // the text screen, code page 437
int cursorRow;        // the text screen's cursor row 0..24
int cursorColumn;     // and column 0..79
bool screenCleared;   // screenCells has been filled with blanks once

void ScreenPrepare() {
    if (screenCleared) return;
    screenCleared = true;
    memset(screenCells, ' ', sizeof screenCells);
}

void ScreenNewLine() {
    if (++cursorRow < ConsoleRows) return;
    memmove(screenCells[0], screenCells[1], sizeof screenCells - sizeof screenCells[0]);
    memset(screenCells[ConsoleRows - 1], ' ', ConsoleColumns);
    cursorRow = ConsoleRows - 1;
}

void ScreenWrite(std::string_view cp437) {
    ScreenPrepare();
    for (char ch : cp437) {
        const uint8_t c = uint8_t(ch);
        switch (c) {
        case 0x0D: cursorColumn = 0; break;
        case 0x0A: ScreenNewLine(); break;
        case 0x07: case 0x00: break;
        case 0x08:
            if (cursorColumn > 0) --cursorColumn;
            break;
        case 0x09:
            do {
                screenCells[cursorRow][cursorColumn++] = ' ';
            } while (cursorColumn % 8 != 0 && cursorColumn < ConsoleColumns);
            break;
        default:
            screenCells[cursorRow][cursorColumn++] = c;
            break;
        }
        if (cursorColumn >= ConsoleColumns) {
            cursorColumn = 0;
            ScreenNewLine();
        }
    }
}
}  // namespace

void ConsoleScreenClear() {
    screenCleared = false;
    ScreenPrepare();
    cursorRow = 0;
    cursorColumn = 0;
}

std::string ConsoleScreenText() {
    ScreenPrepare();
    std::string text;
    std::string pendingLines;   // empty lines kept back until something follows them
    for (int row = 0; row < ConsoleRows; ++row) {
        int end = ConsoleColumns;
        while (end > 0 && screenCells[row][end - 1] == ' ') --end;
        if (end == 0) {
            pendingLines += '\n';
            continue;
        }
        text += pendingLines;
        pendingLines.clear();
        for (int col = 0; col < end; ++col) {
            const uint8_t c = screenCells[row][col];
            AppendUtf8(text, c == 0 ? U' ' : Cp437ToUnicode(c));
        }
        text += '\n';
    }
    return text;
}

//-----------------------------------------------------------------------------
// [Output]
//-----------------------------------------------------------------------------
namespace {
bool terminalKnown;       // outputIsTerminal has been worked out
bool outputIsTerminal;    // standard output is a terminal
int hostColumn;           // the terminal's column as our output left it
bool outputOk = true;     // no write to standard output has failed
bool coloursChanged;      // an SGR sequence was written: reset it at the end

bool Terminal() {
    if (!terminalKnown) {
        terminalKnown = true;
        outputIsTerminal = isatty(STDOUT_FILENO) != 0;
    }
    return outputIsTerminal;
}

void HostWrite(const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd wait{STDOUT_FILENO, POLLOUT, 0};
            poll(&wait, 1, 100);
            continue;
        }
        if (n <= 0) {
            outputOk = false;
            SetDosError(101);
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

// Console calls are safe points and see Ctrl+C.
void ConsoleSafePoint() {
    ServiceInterrupts();
    CheckBreak();
}
}  // namespace

void ConsoleWriteDirect(std::string_view cp437) {
    ScreenWrite(cp437);
    const std::string out = TranslateConsoleText(cp437, Terminal(), hostColumn);
    if (!out.empty()) HostWrite(out);
}

void ConsoleWrite(std::string_view cp437) {
    ConsoleSafePoint();
    ConsoleWriteDirect(cp437);
}

void ConsoleWriteLine(std::string_view cp437) {
    ConsoleSafePoint();
    std::string line(cp437);
    line += "\r\n";
    ConsoleWriteDirect(line);
}

void ConsoleSetColours(uint8_t foreground, uint8_t background) {
    ConsoleSafePoint();
    if (!Terminal()) return;
    // PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI's.
    constexpr int AnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int fg = (foreground & 8 ? 90 : 30) + AnsiOf[foreground & 7];
    const int bg = (background & 8 ? 100 : 40) + AnsiOf[background & 7];
    char sequence[32];
    snprintf(sequence, sizeof sequence, "\x1b[0;%d;%dm", fg, bg);
    coloursChanged = true;
    HostWrite(sequence);
}

void ConsoleClearScreen() {
    ConsoleSafePoint();
    ConsoleScreenClear();
    if (!Terminal()) return;
    hostColumn = 0;
    HostWrite("\x1b[2J\x1b[H");
}

bool ConsoleIsTerminal() {
    return Terminal();
}

bool ConsoleOk() {
    return outputOk;
}

void ConsoleShutdown() {
    if (coloursChanged && Terminal()) {
        coloursChanged = false;
        HostWrite("\x1b[0m");
    }
}

//-----------------------------------------------------------------------------
// [Input]
//-----------------------------------------------------------------------------
namespace {
std::string inputBuffer;   // bytes read from standard input and not yet taken
bool inputEnded;           // standard input reached its end

// Reads more input, waking for Ctrl+C. false at the end of input or on an error.
bool ReadMoreInput() {
    sigset_t breaks, previous;
    sigemptyset(&breaks);
    sigaddset(&breaks, SIGINT);
    sigaddset(&breaks, SIGTERM);
    sigaddset(&breaks, SIGHUP);
    for (;;) {
        // With the break signals held back, look at the flag, then wait with them let
        // through: a Ctrl+C between the two cannot be missed.
        sigprocmask(SIG_BLOCK, &breaks, &previous);
        if (BreakPending() && BreakChecking()) {
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            CheckBreak();
        }
        pollfd wait{STDIN_FILENO, POLLIN, 0};
        const int ready = ppoll(&wait, 1, nullptr, &previous);
        const int pollError = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (ready < 0) {
            if (pollError == EINTR) continue;
            SetDosError(100);
            return false;
        }
        char chunk[4096];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            SetDosError(100);
            return false;
        }
        if (n == 0) {
            inputEnded = true;
            return false;
        }
        inputBuffer.append(chunk, size_t(n));
        return true;
    }
}
}  // namespace

bool ConsoleReadLine(std::string& line) {
    ConsoleSafePoint();
    for (;;) {
        const size_t end = inputBuffer.find('\n');
        if (end != std::string::npos) {
            line = inputBuffer.substr(0, end);
            inputBuffer.erase(0, end + 1);
            break;
        }
        if (inputEnded || !ReadMoreInput()) {
            if (inputBuffer.empty()) return false;
            line = inputBuffer;   // a last line without a line end
            inputBuffer.clear();
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Utf8ToCp437(line);
    // DOS echoes what was typed, with the line end, onto the screen.
    ScreenWrite(line);
    ScreenWrite("\r\n");
    if (isatty(STDIN_FILENO)) hostColumn = 0;
    return true;
}

void ConsoleResetForTests(bool terminal) {
    terminalKnown = true;
    outputIsTerminal = terminal;
    hostColumn = 0;
    outputOk = true;
    coloursChanged = false;
    inputBuffer.clear();
    inputEnded = false;
    ConsoleScreenClear();
}
