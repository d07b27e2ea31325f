// editor/filedialog.cpp -- the modal file dialog over the middle of the editor screen.
//
// The dialog saves the 185 x 160 screen area it covers, disables and hides the buttons
// beneath it, runs its own button loop until OK or Cancel (or a close request), and puts
// everything back. When more names match than the 200 it lists, its title says so. The
// list and the choice survive between openings; the list is read from the directory every
// time.
//
// Sections: [Screen blocks] [State] [Drawing] [Actions] [The dialog]
#include "editor/filedialog.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <vector>

#include "editor/buttons.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/runtime.h"

//-----------------------------------------------------------------------------
// [Screen blocks]
//-----------------------------------------------------------------------------
namespace {
constexpr uint32_t ScreenBlockHead = sizeof(ScreenBlock);
constexpr int FrameRowBytes = 320;   // rows of the screen follow each other 320 bytes apart

uint32_t ScreenBlockBytes(uint16_t width, uint16_t height) {
    return uint32_t(width) * height + ScreenBlockHead;
}

// The block's rectangle at (x, y) lies inside the 320 x 200 frame.
[[maybe_unused]] bool InsideFrame(const ScreenBlock* block, int16_t x, int16_t y) {
    return x >= 0 && y >= 0 && int32_t(x) + block->width <= 320 && int32_t(y) + block->height <= 200;
}
}  // namespace

uint8_t* ScreenBlockPixels(ScreenBlock* block) {
    return reinterpret_cast<uint8_t*>(block) + ScreenBlockHead;
}

ScreenBlock* NewScreenBlock(uint16_t width, uint16_t height) {
    auto* block = static_cast<ScreenBlock*>(Allocate(ScreenBlockBytes(width, height)));
    block->width = width;
    block->height = height;
    return block;
}

void FreeScreenBlock(ScreenBlock* block) {
    if (block == nullptr) return;
    Release(block, ScreenBlockBytes(block->width, block->height));
}

void GetScreenBlock(ScreenBlock* block, int16_t x, int16_t y) {
    assert(InsideFrame(block, x, y) && "GetScreenBlock: the rectangle leaves the frame");
    const uint8_t* from = drawTarget + int32_t(y) * rowWidth + x;
    uint8_t* to = ScreenBlockPixels(block);
    for (uint16_t row = 0; row < block->height; ++row) {
        std::copy(from, from + block->width, to);
        from += FrameRowBytes;
        to += block->width;
    }
}

void PutScreenBlock(ScreenBlock* block, int16_t x, int16_t y) {
    assert(InsideFrame(block, x, y) && "PutScreenBlock: the rectangle leaves the frame");
    uint8_t* to = drawTarget + int32_t(y) * rowWidth + x;
    const uint8_t* from = ScreenBlockPixels(block);
    for (uint16_t row = 0; row < block->height; ++row) {
        std::copy(from, from + block->width, to);
        to += FrameRowBytes;
        from += block->width;
    }
}

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
constexpr int MaxFiles = 200;        // names kept from one directory search
constexpr size_t MaxNameLength = 12; // "NNNNNNNN.EEE"
constexpr int ListRows = 15;         // rows of the list box
constexpr int WheelRows = 3;         // rows one notch of the wheel scrolls

std::array<std::string, MaxFiles> fileNames;   // names of the last search, sorted; entries past lastFile empty
int16_t lastFile;           // index of the last valid entry of fileNames; -1 when nothing matched
int16_t selectedFile;       // the chosen entry; kept between openings
int16_t topFile;            // entry shown on the first list row; -1 after Cancel
bool dialogDone;            // ends the dialog's button loop
bool typing;                // the name field shows typedName, not the chosen entry
std::string typedName;      // the name typed so far
size_t matchingFiles;       // names the last search found, also those beyond the first 200
std::string chosenName;     // the name chosen last (picked, or typed and answered); "" before

// The covered area and where it goes back.
constexpr int16_t BlockX = 68, BlockY = 21;
constexpr uint16_t BlockWidth = 185, BlockHeight = 160;

// Colours.
constexpr uint8_t Black = 0, Blue = 1, Red = 4, Grey = 7, White = 15;
}  // namespace

//-----------------------------------------------------------------------------
// [Drawing]
//-----------------------------------------------------------------------------
namespace {
// The outline around list row d (0..14) in the given colour.
void DrawRowOutline(int16_t d, uint8_t colour) {
    DrawBox(74, int16_t(54 + 8 * d), 171, int16_t(62 + 8 * d), colour);
}

// The chosen name above the list, or the name being typed.
void DrawNameField() {
    SetTextBackground(0);
    SelectFont(8);
    FillBox(74, 40, 171, 46, Grey);
    DrawText(74, 40, typing ? typedName : fileNames[size_t(selectedFile)], White);
}

// The list rows from topFile on, the outline of the choice when it is on screen, and the
// name field. The caller hides the cursor.
void DrawList() {
    SetTextBackground(0);
    SelectFont(8);
    FillBox(74, 54, 171, 174, Grey);
    const int16_t rows = std::min<int16_t>(lastFile, ListRows - 1);
    for (int16_t r = 0; r <= rows; ++r)
        DrawText(75, int16_t(55 + 8 * r), fileNames[size_t(topFile + r)], White);
    const int16_t d = int16_t(selectedFile - topFile);
    if (d >= 0 && d < ListRows) DrawRowOutline(d, Blue);
    DrawNameField();
}

// Background, title bar, the double frame, the list and name wells and the scroll track.
void DrawDialogFrame(std::string_view title) {
    SelectFont(8);
    FillBox(70, 23, 250, 178, Grey);
    DrawTextBox(70, 23, 250, 36, Red, White, title);
    DrawBevel(68, 21, 252, 180, true);
    DrawBevel(69, 22, 251, 179, true);
    DrawBevel(73, 53, 172, 175, false);
    DrawBevel(73, 39, 172, 47, false);
    DrawBevel(176, 68, 187, 160, true);
    DrawBevel(175, 67, 188, 161, true);
    PutPixel(175, 67, Grey);
    PutPixel(188, 161, Grey);
}
}  // namespace

//-----------------------------------------------------------------------------
// [Actions]
//-----------------------------------------------------------------------------
namespace {
void RedrawList() {
    MouseHide();
    DrawList();
    MouseShow();
}

void ScrollUp() {
    if (topFile > 0) {
        --topFile;
        RedrawList();
    }
}

void ScrollDown() {
    if (topFile + ListRows - 1 < lastFile) {
        ++topFile;
        RedrawList();
    }
}

// The list from entry `top`, as far as the list can scroll; redrawn when it moves.
void ScrollTo(int top) {
    const int last = std::max(0, lastFile - (ListRows - 1));
    top = std::clamp(top, 0, last);
    if (top == topFile) return;
    topFile = int16_t(top);
    RedrawList();
}

void PageUp() { ScrollTo(topFile - ListRows); }
void PageDown() { ScrollTo(topFile + ListRows); }
void ListHome() { ScrollTo(0); }
void ListEnd() { ScrollTo(lastFile); }
void WheelUpList() { ScrollTo(topFile - WheelRows); }
void WheelDownList() { ScrollTo(topFile + WheelRows); }

void RedrawNameField() {
    MouseHide();
    DrawNameField();
    MouseShow();
}

// A key that may type a character of the name.
void TypeCharacter() {
    const char ch = NameCharacter(currentKey);
    if (ch == 0 || !TypedNameTakes(typing ? typedName : std::string_view(), ch)) return;
    if (!typing) typedName.clear();
    typing = true;
    typedName += ch;
    RedrawNameField();
}

void EraseTyped() {
    if (!typing || typedName.empty()) return;
    typedName.pop_back();
    RedrawNameField();
}

void ChooseOk() {
    dialogDone = true;
}

void ChooseCancel() {
    dialogDone = true;
    topFile = -1;
}

// The list region: runs while a mouse button is held over it, so dragging moves the choice.
void PickFromList() {
    const int16_t r = int16_t((int32_t(mouseY) - 54) / 8);
    if (r < 0 || r > ListRows - 1) return;
    const int16_t entry = int16_t(topFile + r);
    if ((entry == selectedFile && !typing) || entry > lastFile) return;
    typing = false;   // a pick ends the typing
    MouseHide();
    const int16_t old = int16_t(selectedFile - topFile);
    if (old >= 0 && old < ListRows) DrawRowOutline(old, Grey);
    DrawRowOutline(r, Blue);
    selectedFile = entry;
    DrawNameField();
    MouseShow();
}

// The dialog's buttons, added in this order after the frame is drawn; the last is the list.
constexpr ButtonLayout DialogButtons[] = {
    {"\x18", 175, 53, 0, 0, ScrollUp, true},
    {"\x19", 175, 163, 0, 0, ScrollDown, true},
    {"OK    ", 194, 39, 0, 0, ChooseOk},
    {"Cancel", 194, 53, 0, 0, ChooseCancel},
    {"Path  ", 194, 67, 0, 0, nullptr},
    {"Drive ", 194, 81, 0, 0, nullptr},
    {"Delete", 194, 95, 0, 0, nullptr},
    {"", 74, 55, 171, 174, PickFromList},
};
constexpr int DialogButtonCount = sizeof DialogButtons / sizeof DialogButtons[0];
static_assert(DialogButtonCount == 8, "the dialog has seven text buttons and the list region");

// The dialog's keys; any other key may type a character of a name.
constexpr KeyBinding DialogKeys[] = {
    {KeyUp, 0, ScrollUp},         {KeyDown, 0, ScrollDown},        {KeyPageUp, 0, PageUp},
    {KeyPageDown, 0, PageDown},   {KeyHome, 0, ListHome},          {KeyEnd, 0, ListEnd},
    {WheelAway, 0, WheelUpList},  {WheelTowards, 0, WheelDownList}, {KeyEnter, 0, ChooseOk},
    {KeyEscape, 0, ChooseCancel}, {KeyBackspace, 0, EraseTyped},   {AnyOtherKey, 0, TypeCharacter},
};
static_assert(std::size(DialogKeys) == 12, "list keys, the wheel, OK, Cancel, Backspace and typing");

// The directory's matching names, the first 200 in search order (which is name order),
// sorted by character codes.
void ReadDirectory(std::string_view pattern) {
    const std::vector<std::string> found = DosFindFiles(std::string(pattern).c_str());
    matchingFiles = found.size();
    int count = 0;
    for (const std::string& name : found) {
        if (count == MaxFiles) break;
        if (name.size() > MaxNameLength) continue;   // the search keeps to 8.3; never more
        fileNames[size_t(count++)] = name;
    }
    // Entries of an earlier, longer list would otherwise still be offered (entry 0 in the
    // name field and as OK's answer when nothing matches now).
    for (int i = count; i < MaxFiles; ++i) fileNames[size_t(i)].clear();
    lastFile = int16_t(count - 1);
    std::sort(fileNames.begin(), fileNames.begin() + count);
}

// The same name to DOS: equal without regard to letter case.
bool SameDosName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The choice the dialog opens with: the entry of the name chosen last where the new list
// holds it (so a list that changed, or a name typed last time, still gives that file),
// else the entry of the same index while there is one, else entry 0.
void ChooseRemembered() {
    if (!chosenName.empty()) {
        for (int16_t i = 0; i <= lastFile; ++i) {
            if (SameDosName(fileNames[size_t(i)], chosenName)) {
                selectedFile = i;
                return;
            }
        }
    }
    if (selectedFile > lastFile) selectedFile = 0;
}

// What the next opening chooses: the answer of OK, or after Cancel the entry left chosen
// in the list (a name typed and cancelled is forgotten).
void RememberChoice(bool answered, const std::string& answer) {
    if (answered && !answer.empty())
        chosenName = answer;
    else if (lastFile >= 0)
        chosenName = fileNames[size_t(selectedFile)];
}

// Characters of the 8-pixel font the title bar holds inside its bevel.
constexpr size_t TitleChars = 22;

// The title, and when more names match than the list holds, how many it shows of how
// many: "Load World 200 of 317" (or "Load World 200/12345" where that would not fit).
std::string TitleWithCount(std::string_view title) {
    std::string shown(title);
    if (matchingFiles <= size_t(MaxFiles)) return shown;
    const std::string listed = std::to_string(lastFile + 1), all = std::to_string(matchingFiles);
    const std::string words = shown + " " + listed + " of " + all;
    return words.size() <= TitleChars ? words : shown + " " + listed + "/" + all;
}
}  // namespace

//-----------------------------------------------------------------------------
// [The dialog]
//-----------------------------------------------------------------------------
bool dialogNameTyped;

void ChooseInFileDialog(std::string_view name) {
    chosenName = std::string(name);
}

bool TypedNameTakes(std::string_view typed, char ch) {
    const size_t dot = typed.find('.');
    if (ch == '.') return dot == std::string_view::npos && !typed.empty();
    const bool allowed = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
    if (!allowed) return false;
    return dot == std::string_view::npos ? typed.size() < 8 : typed.size() - dot - 1 < 3;
}

std::string TypedFileName(std::string_view typed) {
    if (typed.empty()) return "";
    std::string name(typed);
    if (name.find('.') == std::string::npos) name += '.';
    if (name.back() == '.') name += "LEV";
    return name;
}

std::string FileDialog(std::string_view title, std::string_view pattern) {
    ScreenBlock* covered = NewScreenBlock(BlockWidth, BlockHeight);
    GetScreenBlock(covered, BlockX, BlockY);
    topFile = 0;
    const uint8_t callerCorner = GetButtonCornerColour();
    SetButtonCornerColour(Grey);

    ReadDirectory(pattern);
    ChooseRemembered();

    dialogDone = false;
    typing = false;
    typedName.clear();
    DisableAllButtons();
    HideAllButtons();
    MouseHide();
    DrawDialogFrame(TitleWithCount(title));
    DrawList();
    int16_t indexes[DialogButtonCount];
    for (int i = 0; i < DialogButtonCount; ++i) indexes[i] = AddLayoutButton(DialogButtons[i], Black);
    MouseShow();
    PollButtonsUntil(dialogDone, DialogKeys);

    for (int16_t index : indexes) FreeButton(index);
    // A close request ends the dialog as Cancel does.
    const bool chosen = dialogDone && topFile != -1;
    dialogNameTyped = chosen && typing;
    std::string result = !chosen ? std::string() : typing ? TypedFileName(typedName) : fileNames[size_t(selectedFile)];
    RememberChoice(chosen, result);
    typing = false;
    MouseHide();
    EnableAllButtons();
    PutScreenBlock(covered, BlockX, BlockY);
    FreeScreenBlock(covered);
    ShowAllButtons();
    MouseShow();
    SetButtonCornerColour(callerCorner);
    return result;
}
