// editor/messagebox.cpp -- the modal message box, made of the button toolkit like the
// file dialog: the covered screen is kept in a screen block and put back when a button
// is clicked.
#include "editor/messagebox.h"

#include <cassert>

#include "editor/buttons.h"
#include "editor/filedialog.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"

namespace {

constexpr uint8_t Black = 0;
constexpr uint8_t LightGrey = 7;
constexpr int16_t Margin = 8;        // between the frame and the text, and the text and OK
constexpr int16_t TextX = MessageBoxX1 + Margin;
constexpr int16_t LineSpacing = 10;

// The top edge of a box of `lines` lines: the text, a margin, then the OK button.
int16_t BoxTop(size_t lines) {
    return int16_t(MessageOkY - Margin - (LineSpacing * int(lines) - 2) - Margin);
}

bool messageDone;   // a button was clicked: ends the box's modal loop
int messageChoice;  // the index of the button clicked

// The buttons' actions: button k sets the choice k. The box has room for this many.
constexpr int MaxMessageButtons = 4;
template <int K>
void ChooseAction() {
    messageChoice = K;
    messageDone = true;
}
constexpr ButtonAction ChoiceActions[MaxMessageButtons] = {ChooseAction<0>, ChooseAction<1>, ChooseAction<2>,
                                                           ChooseAction<3>};

// Enter clicks the first button, Escape the last.
int messageButtons;   // buttons of the box shown
void ChooseLast() {
    messageChoice = messageButtons - 1;
    messageDone = true;
}
constexpr KeyBinding MessageKeys[] = {
    {KeyEnter, 0, ChooseAction<0>},
    {KeyEscape, 0, ChooseLast},
};

// Width of a text button in the 8-pixel font: 8 per character of the whole label and 6.
constexpr int16_t ButtonWidth(std::string_view label) {
    return int16_t(8 * int(label.size()) + 6);
}
static_assert(160 - ButtonWidth("  OK  ") / 2 == MessageOkX, "a lone OK button sits where it always did");

}  // namespace

std::vector<std::string> MessageBoxLines(std::string_view text) {
    std::vector<std::string> lines(1);
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            lines.emplace_back();
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        std::string_view word = text.substr(at, end - at);
        at = end;
        // A word goes on the current line if it fits there, else on a new one; a word
        // longer than a line is cut across lines.
        while (!word.empty()) {
            std::string& line = lines.back();
            const size_t used = line.empty() ? 0 : line.size() + 1;   // with the blank before the word
            if (used + word.size() <= size_t(MessageLineChars)) {
                if (!line.empty()) line += ' ';
                line += word;
                break;
            }
            if (word.size() > size_t(MessageLineChars) && used < size_t(MessageLineChars)) {
                const size_t take = MessageLineChars - used;
                if (!line.empty()) line += ' ';
                line += word.substr(0, take);
                word.remove_prefix(take);
                continue;
            }
            lines.emplace_back();
        }
    }
    if (lines.size() > size_t(MessageLines)) {
        lines.resize(MessageLines);
        std::string& last = lines.back();
        if (last.size() > size_t(MessageLineChars - 3)) last.resize(MessageLineChars - 3);
        last += "...";
    }
    return lines;
}

void MessageBox(std::string_view text) {
    constexpr std::string_view Ok[] = {"  OK  "};
    MessageBoxChoice(text, Ok);
}

int MessageBoxChoice(std::string_view text, std::span<const std::string_view> labels) {
    assert(!labels.empty() && labels.size() <= size_t(MaxMessageButtons) && "a message box has one to four buttons");
    const std::vector<std::string> lines = MessageBoxLines(text);
    const int16_t top = BoxTop(lines.size());
    const uint16_t width = uint16_t(MessageBoxX2 - MessageBoxX1 + 1);
    const uint16_t height = uint16_t(MessageBoxY2 - top + 1);
    ScreenBlock* covered = NewScreenBlock(width, height);
    GetScreenBlock(covered, MessageBoxX1, top);
    const uint8_t callerCorner = GetButtonCornerColour();
    SetButtonCornerColour(LightGrey);

    messageDone = false;
    DisableAllButtons();
    HideAllButtons();
    MouseHide();
    FillBox(MessageBoxX1, top, MessageBoxX2, MessageBoxY2, LightGrey);
    DrawBevel(MessageBoxX1, top, MessageBoxX2, MessageBoxY2, true);
    DrawBevel(int16_t(MessageBoxX1 + 1), int16_t(top + 1), int16_t(MessageBoxX2 - 1), int16_t(MessageBoxY2 - 1), true);
    SetTextBackground(0);
    SelectFont(8);
    for (size_t k = 0; k < lines.size(); ++k)
        DrawText(TextX, int16_t(top + Margin + LineSpacing * int(k)), lines[k], Black);
    int16_t buttonsWidth = int16_t(MessageButtonGap * (int(labels.size()) - 1));
    for (std::string_view label : labels) buttonsWidth = int16_t(buttonsWidth + ButtonWidth(label));
    int16_t x = int16_t(160 - buttonsWidth / 2);   // one "  OK  " sits at MessageOkX
    int16_t buttons[MaxMessageButtons];
    for (size_t k = 0; k < labels.size(); ++k) {
        buttons[k] = AddTextButton(labels[k], 8, Black, x, MessageOkY, ChoiceActions[k]);
        x = int16_t(x + ButtonWidth(labels[k]) + MessageButtonGap);
    }
    messageChoice = -1;
    messageButtons = int(labels.size());
    MouseShow();
    PollButtonsUntil(messageDone, MessageKeys);

    for (size_t k = 0; k < labels.size(); ++k) FreeButton(buttons[k]);
    MouseHide();
    EnableAllButtons();
    PutScreenBlock(covered, MessageBoxX1, top);
    FreeScreenBlock(covered);
    ShowAllButtons();
    MouseShow();
    SetButtonCornerColour(callerCorner);
    return messageDone ? messageChoice : -1;
}
