// formats/leveldata.cpp -- the data file's reader and writer.
//
// Sections: [Words] [Reading] [Writing]
#include "formats/leveldata.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

//-----------------------------------------------------------------------------
// [Words]
//-----------------------------------------------------------------------------
namespace {

// Turns the text of a level's data file into LevelData and back into text. ReadLevelData cuts the
// bytes into lines, splits each line into words, and hands them to the function that LineForms
// gives for the first word. Those functions fill a Reader, and the caller receives its data only
// after the last line has passed. LevelDataTextOf goes the other way, and both directions share
// the name tables, so a name is spelled in one place. World x has the opposite sign to the file's
// x, so it is negated once on reading and once on writing.
struct NamedValue {
    const char* name;
    int16_t value;
};

// Looked up by name when reading and by value when writing. ShipLine narrows the value to int8_t,
// so it has to fit there.
constexpr NamedValue BehaviourNames[] = {
    {"Idle", DataIdle},
    {"Turret", DataTurret},
    {"OrbitOrigin", DataOrbitOrigin},
    {"OrbitFirstShip", DataOrbitFirstShip},
};
static_assert(std::size(BehaviourNames) == 4, "the four behaviours a placed ship may have");

// The writer puts out these spellings exactly, while the reader takes them in any letter case. The
// order of rows only shows in the list that error messages print.
constexpr NamedValue PowerUpNames[] = {
    {"Jump", 0},      {"Laser", 1},    {"DoubleFire", 2},  {"SpreadFire", 3},
    {"RapidFire", 4}, {"AutoStop", 5}, {"EngineBoost", 6}, {"random", RandomPowerUp},
};
static_assert(std::size(PowerUpNames) == 8, "the seven kinds and random");

// Changes ASCII letters only, so the result does not depend on the locale.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Comparing sizes first keeps b[i] in range and stops a prefix such as "Idl" from matching "Idle".
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Writes value only when a row matches, so on false the caller's variable keeps what it had.
template <size_t N>
bool FindName(const NamedValue (&table)[N], std::string_view word, int16_t& value) {
    for (const NamedValue& row : table) {
        if (SameWord(word, row.name)) {
            value = row.value;
            return true;
        }
    }
    return false;
}

// The pointer leads to a string literal, so callers may keep it. A value with no row gives "", not
// null.
template <size_t N>
const char* NameOf(const NamedValue (&table)[N], int16_t value) {
    for (const NamedValue& row : table)
        if (row.value == value) return row.name;
    return "";
}

template <size_t N>
std::string NameList(const NamedValue (&table)[N]) {
    std::string list;
    for (size_t i = 0; i < N; ++i) {
        // The last name is joined with "or", giving "Idle, Turret, OrbitOrigin or OrbitFirstShip".
        if (i > 0) list += i + 1 == N ? " or " : ", ";
        list += table[i].name;
    }
    return list;
}

// A word as a message shows it: quoted, cut when long, unprintable bytes as "?".
std::string Quoted(std::string_view word) {
    std::string text = "\"";
    for (size_t i = 0; i < word.size() && i < 24; ++i) {
        // Taken as unsigned, bytes of 128 and up fall under c >= 127 and show as "?".
        const uint8_t c = uint8_t(word[i]);
        text += (c < 32 || c >= 127) ? '?' : char(c);
    }
    if (word.size() > 24) text += "...";
    text += '"';
    return text;
}

}  // namespace

const char* DataBehaviourName(int8_t behaviour) {
    return NameOf(BehaviourNames, behaviour);
}

const char* DataPowerUpName(int16_t kind) {
    return NameOf(PowerUpNames, kind);
}

//-----------------------------------------------------------------------------
// [Reading]
//-----------------------------------------------------------------------------
namespace {

// A whole decimal number 0..limit.
bool ReadWhole(std::string_view word, int32_t limit, int32_t& value) {
    // At most six digits keeps v at 999999 or less, so the sum below can't overflow. Leading zeros
    // count too: "0000001" is refused although its value is 1.
    if (word.empty() || word.size() > 6) return false;
    int32_t v = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > limit) return false;
    value = v;
    return true;
}

// A position in cells: an optional sign, digits, an optional point and up to six digits;
// world units, rounded to the nearest (halves away from zero). false when it is not such
// a number or lies beyond MaxDataCell.
bool ReadCells(std::string_view word, int32_t& units) {
    bool negative = false;
    // Takes off one sign at most. A lone "-" leaves an empty whole part, and in "+-5" the second
    // sign fails the digit test.
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    const size_t point = word.find('.');
    const std::string_view whole = word.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : word.substr(point + 1);
    // Digits are required before the point, so ".5" is refused.
    if (whole.empty() || whole.size() > 6) return false;
    // A point must be followed by digits, so "12." is refused.
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 6)) return false;
    int64_t cells = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return false;
        cells = cells * 10 + (c - '0');
    }
    int64_t millionths = 0;
    // Short fractions are filled up with zeros to six digits: "5" becomes 500000. A second point,
    // as in "1.2.3", ends up in the fraction and fails the digit test.
    for (size_t i = 0; i < 6; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return false;
        millionths = millionths * 10 + (c - '0');
    }
    const int64_t scaled = cells * 1000000 + millionths;   // millionths of a cell
    // Compared before rounding, so 32767 passes but 32767.000001 does not. The limit also keeps
    // the result within int32_t, at most 32767 * 4096 = 134213632.
    if (scaled > int64_t(MaxDataCell) * 1000000) return false;
    // For "12.5", scaled is 12500000; times 8192 plus 1000000, divided by 2000000, gives 51200,
    // which is 12.5 * 4096. Rounding the magnitude and adding the sign afterwards makes -x round
    // to the exact opposite of x.
    const int64_t magnitude = (scaled * DataCellUnits * 2 + 1000000) / 2000000;   // rounded half up
    units = int32_t(negative ? -magnitude : magnitude);
    return true;
}

// The words of one line, the comment left off.
std::vector<std::string_view> WordsOf(std::string_view line) {
    // The words are views into the line, so they are valid only as long as the file's bytes are.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A "#" starts a comment even directly after a word, since it also ends the word scan
        // below: "Idle#x" yields just "Idle".
        if (i >= line.size() || line[i] == '#') break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The reader's state over one file.
struct Reader {
    // Collected line by line; it may be half filled when a line is refused, and is then dropped
    // with the Reader.
    LevelData data;
    int startLine = 0;   // the start line's number, 0 before one
    int goalLine = 0;    // the goal line's number
    int musicLine = 0;   // the music line's number
    std::string fault;   // set by a line that is refused
};

// Always returns false, so a line function can record its message and refuse in one return
// statement.
bool Fail(Reader& r, std::string what) {
    r.fault = std::move(what);
    return false;
}

// x and y at words[1] and words[2].
bool ReadPosition(Reader& r, const std::vector<std::string_view>& words, int32_t& posX, int32_t& posY) {
    // Both numbers go into locals first, so posX and posY change only when the whole position is
    // good. Callers must have checked the word count, because words[1] and words[2] are read
    // without a test.
    int32_t x = 0, y = 0;
    if (!ReadCells(words[1], x))
        return Fail(r, "the x position " + Quoted(words[1]) + " is not a number of cells from -" +
                           std::to_string(MaxDataCell) + " to " + std::to_string(MaxDataCell));
    if (!ReadCells(words[2], y))
        return Fail(r, "the y position " + Quoted(words[2]) + " is not a number of cells from -" +
                           std::to_string(MaxDataCell) + " to " + std::to_string(MaxDataCell));
    posX = -x;   // columns run against world x
    posY = y;
    return true;
}

bool ReadHeading(Reader& r, std::string_view word, uint8_t& heading) {
    int32_t value = 0;
    // The limit of 255 makes the narrowing to uint8_t below lossless.
    if (!ReadWhole(word, 255, value))
        return Fail(r, "the heading " + Quoted(word) + " is not a whole number from 0 to 255");
    heading = uint8_t(value);
    return true;
}

// The counts include the line's first word. It has to run before any words[n] is read, as nothing
// later checks the index.
bool WordCount(Reader& r, const std::vector<std::string_view>& words, size_t least, size_t most,
               const char* form) {
    if (words.size() < least || words.size() > most)
        return Fail(r, std::string(words.size() < least ? "too few" : "too many") + " words for " +
                           std::string(form));
    return true;
}

bool StartLine(Reader& r, const std::vector<std::string_view>& words, int line) {
    // Lines are numbered from 1, so a nonzero startLine doubles as the mark that a start was seen.
    if (r.startLine != 0)
        return Fail(r, "a second start (the first is on line " + std::to_string(r.startLine) + ")");
    if (!WordCount(r, words, 4, 4, "\"start x y heading\"")) return false;
    if (!ReadPosition(r, words, r.data.startX, r.data.startY)) return false;
    if (!ReadHeading(r, words[3], r.data.startHeading)) return false;
    r.data.hasStart = true;
    r.startLine = line;
    return true;
}

bool ShipLine(Reader& r, const std::vector<std::string_view>& words, int) {
    if (!WordCount(r, words, 6, 8, "\"ship x y heading behaviour sprite [throw n]\"")) return false;
    // The range 6 to 8 lets seven words through, but the optional part is a pair: either both
    // "throw" and its number are there or neither is.
    if (words.size() == 7)
        return Fail(r, "too few words for \"throw n\" after the ship's sprite");
    // Built apart and appended only after every word has passed, so the list never holds a
    // half-read ship.
    DataShip ship{};
    if (!ReadPosition(r, words, ship.posX, ship.posY)) return false;
    if (!ReadHeading(r, words[3], ship.heading)) return false;
    // FindName writes an int16_t, so the value takes a detour through this local before it goes
    // into the int8_t field.
    int16_t behaviour = 0;
    if (!FindName(BehaviourNames, words[4], behaviour))
        return Fail(r, "unknown behaviour " + Quoted(words[4]) + " (" + NameList(BehaviourNames) + ")");
    ship.behaviour = int8_t(behaviour);
    int32_t sprite = 0;
    if (!ReadWhole(words[5], DataShipSprites - 1, sprite))
        return Fail(r, "the sprite " + Quoted(words[5]) + " is not a ship tile from 0 to " +
                           std::to_string(DataShipSprites - 1));
    ship.sprite = uint8_t(sprite);
    // Set before the optional words are looked at, so a line without "throw n" keeps the default
    // of five.
    ship.thrown = DefaultThrown;
    if (words.size() == 8) {
        if (!SameWord(words[6], "throw"))
            return Fail(r, "unknown word " + Quoted(words[6]) + " after the ship's sprite (\"throw n\")");
        int32_t thrown = 0;
        // Bounds this one ship and makes the value fit uint8_t. The total over the whole file is
        // checked by ReadLevelData after the line.
        if (!ReadWhole(words[7], MaxDataObjects, thrown))
            return Fail(r, "the number thrown " + Quoted(words[7]) + " is not a whole number from 0 to " +
                               std::to_string(MaxDataObjects));
        ship.thrown = uint8_t(thrown);
    }
    r.data.ships.push_back(ship);
    return true;
}

bool PowerUpLine(Reader& r, const std::vector<std::string_view>& words, int) {
    if (!WordCount(r, words, 4, 4, "\"powerup x y kind\"")) return false;
    DataPowerUp powerUp{};
    if (!ReadPosition(r, words, powerUp.posX, powerUp.posY)) return false;
    // Needs no local as the behaviour does, since kind is already an int16_t; "random" stores
    // RandomPowerUp, -1.
    if (!FindName(PowerUpNames, words[3], powerUp.kind))
        return Fail(r, "unknown power-up kind " + Quoted(words[3]) + " (" + NameList(PowerUpNames) + ")");
    r.data.powerUps.push_back(powerUp);
    return true;
}

bool GoalLine(Reader& r, const std::vector<std::string_view>& words, int line) {
    if (r.goalLine != 0)
        return Fail(r, "a second goal (the first is on line " + std::to_string(r.goalLine) + ")");
    if (!WordCount(r, words, 2, 2, "\"goal ships\"")) return false;
    if (!SameWord(words[1], "ships")) return Fail(r, "unknown goal " + Quoted(words[1]) + " (ships)");
    // Whether there is a ship can't be judged yet, because ship lines may still follow;
    // ReadLevelData checks it after the last line.
    r.data.goalShips = true;
    r.goalLine = line;
    return true;
}

bool MusicLine(Reader& r, const std::vector<std::string_view>& words, int line) {
    if (r.musicLine != 0)
        return Fail(r, "a second music line (the first is on line " + std::to_string(r.musicLine) + ")");
    if (!WordCount(r, words, 2, 2, "\"music NAME.MUS\"")) return false;
    const std::string_view name = words[1];
    const size_t dot = name.find('.');
    // The first point decides, and everything from it on must be ".MUS": "THEME2.MUS" has its
    // point at 6 and passes, while "A.B.MUS" fails because the rest is ".B.MUS". An index of 1 to
    // 8 is also the length of the name before the point.
    bool ok = dot != std::string_view::npos && dot >= 1 && dot <= 8 && SameWord(name.substr(dot), ".MUS");
    // Only these characters may come before the point, so a path separator or a drive colon is
    // refused.
    for (size_t i = 0; ok && i < dot; ++i) {
        const char c = name[i];
        ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }
    if (!ok)
        return Fail(r, "the music " + Quoted(name) +
                           " is not a music file's name (one to eight letters, digits, _ or -, then .MUS)");
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // Stored in capitals, so "theme2.mus" and "THEME2.MUS" give equal LevelData.
    r.data.music = upper;
    r.musicLine = line;
    return true;
}

// The line forms, by their first word.
struct LineForm {
    const char* word;
    // Returns false after setting r.fault through Fail. The line number serves the forms that may
    // occur once; the ship and power-up forms ignore it.
    bool (*read)(Reader& r, const std::vector<std::string_view>& words, int line);
};
constexpr LineForm LineForms[] = {
    {"start", StartLine},
    {"ship", ShipLine},
    {"powerup", PowerUpLine},
    {"goal", GoalLine},
    {"music", MusicLine},
};
// A new form stops the build here. The "unknown word" message in ReadLevelData lists the words by
// hand and has to be extended along with the table.
static_assert(std::size(LineForms) == 5, "start, ship, powerup, goal, music");

}  // namespace

int DataObjectCount(const LevelData& data) {
    int count = int(data.ships.size() + data.powerUps.size());
    // Two ships with 5 and 0 thrown and three power-ups make 2 + 3 + 5 = 10 objects.
    for (const DataShip& ship : data.ships) count += ship.thrown;
    return count;
}

bool ReadLevelData(std::span<const uint8_t> bytes, LevelData& data, DataFault& fault) {
    // Both outputs are cleared first, so every early return leaves data empty, whatever the caller
    // passed in.
    data = LevelData();
    fault = DataFault();
    Reader r;
    if (bytes.size() > MaxDataFileBytes) {
        fault.line = 1;
        fault.what = "the file is longer than " + std::to_string(MaxDataFileBytes >> 10) + " KiB";
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The text is cut at the first Ctrl-Z before it is split into lines; otherwise the control
    // character test below would refuse the file.
    const size_t eof = text.find('\x1A');
    if (eof != std::string_view::npos) text = text.substr(0, eof);

    int line = 0;
    size_t at = 0;
    while (at < text.size()) {
        ++line;
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view content = text.substr(at, end - at);
        at = end;
        // The order of the two tests matters: CR LF is taken as one line end, while two CRs or two
        // LFs count as two lines, so blank lines keep the numbering right.
        if (at < text.size() && text[at] == '\r') ++at;   // CR LF, a lone CR or a lone LF
        if (at < text.size() && text[at] == '\n') ++at;

        bool ok = true;
        for (const char c : content) {
            // Applies to comments as well. Bytes of 128 and up pass, so a comment may hold
            // non-ASCII text.
            if ((uint8_t(c) < 32 && c != '\t') || uint8_t(c) == 127) {
                ok = Fail(r, "a control character (code " + std::to_string(uint8_t(c)) + ") in the line");
                break;
            }
        }
        const std::vector<std::string_view> words = ok ? WordsOf(content) : std::vector<std::string_view>();
        if (ok && !words.empty()) {
            const LineForm* form = nullptr;
            // The words in the table differ from one another, so at most one form matches and the
            // loop needs no break.
            for (const LineForm& f : LineForms)
                if (SameWord(words[0], f.word)) form = &f;
            if (form == nullptr)
                ok = Fail(r, "unknown word " + Quoted(words[0]) + " (start, ship, powerup, goal or music)");
            else
                ok = form->read(r, words, line);
        }
        // Tested after every line so that the fault names the line that went over. With the
        // default of five thrown, each ship counts six: 26 ships make 156 and pass, the 27th makes
        // 162 and is refused.
        if (ok && DataObjectCount(r.data) > MaxDataObjects)
            ok = Fail(r, "more objects than the object table holds: " + std::to_string(DataObjectCount(r.data)) +
                             " ships, power-ups and thrown power-ups, at most " + std::to_string(MaxDataObjects));
        if (!ok) {
            fault.line = line;
            fault.what = r.fault;
            return false;
        }
    }
    // Reported on the goal line, which the reader remembered, since the loop is already past it.
    if (r.data.goalShips && r.data.ships.empty()) {
        fault.line = r.goalLine;
        fault.what = "\"goal ships\" with no ship in the file";
        return false;
    }
    // The only place where the caller's data gets content, after every check has passed.
    data = std::move(r.data);
    return true;
}

//-----------------------------------------------------------------------------
// [Writing]
//-----------------------------------------------------------------------------
std::string DataCellText(int32_t units) {
    const bool negative = units < 0;
    // Widened to 64 bits before the sign is turned, because the lowest int32_t has no positive
    // counterpart in 32 bits.
    const int64_t magnitude = negative ? -int64_t(units) : int64_t(units);
    const int64_t whole = magnitude / DataCellUnits;
    // Ten-thousandths, rounded: four decimals bring back the same 1/4096 of a cell.
    const int64_t rest = ((magnitude % DataCellUnits) * 20000 + DataCellUnits) / (2 * DataCellUnits);
    std::string text = negative && magnitude != 0 ? "-" : "";
    text += std::to_string(whole);
    // The largest remainder, 4095 units, rounds to 9998, so rest never reaches 10000 and needs no
    // carry into whole.
    if (rest != 0) {
        std::string digits = std::to_string(rest);
        // Leading zeros that the number lost are put back: one unit gives rest 2, which must read
        // "0.0002" and not "0.2". For 51200 units rest is 5000, and dropping the trailing zeros
        // leaves "12.5".
        digits.insert(0, 4 - digits.size(), '0');
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

std::string LevelDataTextOf(const LevelData& data) {
    std::string text = "# Vektorwhirl level data: start, ships, power-ups and goal\r\n";
    // Turns world x back into a column: a posX of -51200 is written as 12.5.
    const auto position = [](int32_t posX, int32_t posY) {
        return DataCellText(-posX) + " " + DataCellText(posY);
    };
    // Written only when a start was given, so that hasStart comes back the same on reading.
    if (data.hasStart)
        text += "start " + position(data.startX, data.startY) + " " + std::to_string(data.startHeading) + "\r\n";
    for (const DataShip& ship : data.ships) {
        text += "ship " + position(ship.posX, ship.posY) + " " + std::to_string(ship.heading) + " " +
                DataBehaviourName(ship.behaviour) + " " + std::to_string(ship.sprite);
        // Left out at the default, which the reader fills in again. Zero differs from the default,
        // so "throw 0" is written.
        if (ship.thrown != DefaultThrown) text += " throw " + std::to_string(ship.thrown);
        text += "\r\n";
    }
    for (const DataPowerUp& powerUp : data.powerUps)
        text += "powerup " + position(powerUp.posX, powerUp.posY) + " " + DataPowerUpName(powerUp.kind) + "\r\n";
    if (data.goalShips) text += "goal ships\r\n";
    if (!data.music.empty()) text += "music " + data.music + "\r\n";
    return text;
}

std::string OwnDataFileName(const std::string& levelName) {
    // The name starts after the last slash, backslash or colon, which drops directories and a
    // drive.
    size_t start = levelName.find_last_of("/\\:");
    start = start == std::string::npos ? 0 : start + 1;
    // This point may belong to a directory: in "maps.v1/LEVEL" it lies before start, so the name
    // counts as having no extension and "LEVEL" is kept whole.
    const size_t dot = levelName.rfind('.');
    const std::string stem = (dot == std::string::npos || dot < start) ? levelName.substr(start)
                                                                       : levelName.substr(start, dot - start);
    // A level named in lower case gets a data file named in lower case.
    const bool lower = dot != std::string::npos && dot >= start && levelName.find_first_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ", dot) == std::string::npos && levelName.size() > dot + 1;
    // Only the extension's letters decide the case: "Vektro05.lev" gives "Vektro05.dat", and a
    // name without an extension gets ".DAT".
    return stem + (lower ? ".dat" : ".DAT");
}
