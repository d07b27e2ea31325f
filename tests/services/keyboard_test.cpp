// tests/services/keyboard_test.cpp -- KeyState from scan code set 1 bytes as the machine
// delivers them, one keyboard interrupt per byte.
#include <gtest/gtest.h>

#include <vector>

#include "game/services/keyboard.h"
#include "platform/pc/machine.h"

namespace {

// Feeds simulated scan code bytes to the keyboard service and checks KeyState, KeysDown and
// LastScanCode. The fixture puts FakeBiosKeyboard into the vector before each test, so that
// InstallKeyboard finds it as the previous handler, and previousCalls tells how many bytes reached
// it. Type queues bytes and has them delivered before it returns, after which KeysHeld lists the
// entries that are set.
int previousCalls;   // calls of the stand-in for the BIOS keyboard handler

// Stands in for the handler found in vector 9: it acknowledges the controller itself.
void FakeBiosKeyboard() {
    ++previousCalls;
    AcknowledgeInterrupt();
}

// Sends the bytes as typed and lets the machine deliver them.
void Type(const std::vector<uint8_t>& bytes) {
    InjectKeyboardBytes(bytes.data(), int(bytes.size()));
    ServiceInterrupts();
}

// Returns the codes in ascending order, so expected lists must be sorted too. It scans all 256
// entries, which also exposes one set above 127.
std::vector<int> KeysHeld() {
    std::vector<int> held;
    for (int code = 0; code < 256; ++code) {
        if (KeyState[code]) held.push_back(code);
    }
    return held;
}

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override {
        // With a service still installed, the vector would hold its handler and original would
        // save the wrong one. A failure here keeps the test body from running.
        ASSERT_FALSE(KeyboardInstalled());
        original = GetInterruptVector(KeyboardInterrupt);
        SetInterruptVector(KeyboardInterrupt, FakeBiosKeyboard);
        previousCalls = 0;
    }
    void TearDown() override {
        RemoveKeyboard();
        SetInterruptVector(KeyboardInterrupt, original);
    }
    InterruptHandler original = nullptr;
};

struct ByteCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<int> held;   // entries true afterwards
    int16_t keysDown;        // change of KeysDown
    uint8_t lastScanCode;
};
// A byte below 128 sets its entry and adds one to KeysDown; from 128 up it clears the entry of its
// low seven bits and subtracts one. The prefixes E0 and E1 get no special treatment. Grey Up is
// thus -1 for E0 and +1 for 48, in sum 0, and the Pause sequence gives -1 +1 +1 -1 -1 -1 = -2.
const ByteCase ByteCases[] = {
    {"A pressed", {0x1E}, {30}, 1, 30},
    {"A pressed and released", {0x1E, 0x9E}, {}, 0, 30},
    {"A repeats while held", {0x1E, 0x1E, 0x1E}, {30}, 3, 30},
    {"release without press", {0x9E}, {}, -1, 30},
    {"grey Up sets keypad 8's entry", {0xE0, 0x48}, {72}, 0, 72},
    {"grey Up released", {0xE0, 0x48, 0xE0, 0xC8}, {}, -2, 72},
    {"E0 counts as release of 96", {0x60, 0xE0}, {}, 0, 0x60},
    {"E1 counts as release of 97", {0x61, 0xE1}, {}, 0, 0x61},
    {"right Ctrl sets left Ctrl's entry", {0xE0, 0x1D}, {29}, 0, 29},
    {"Pause sequence leaves nothing held", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, -2, 0x45},
    {"two keys, one released", {0x39, 0x1C, 0xB9}, {28}, 1, 57},
    {"grey Left and keypad 4 share 75, one release clears it",
     {0xE0, 0x4B, 0x4B, 0xE0, 0xCB}, {}, -1, 75},
    {"keypad 4 released while grey Left held", {0xE0, 0x4B, 0x4B, 0xCB}, {}, 0, 75},
};

TEST_F(KeyboardTest, EachByteIsDecodedAlone) {
    for (const ByteCase& c : ByteCases) {
        SCOPED_TRACE(c.what);
        // The service stays installed between cases, so from the second one on this call only
        // clears KeyState. KeysDown carries over, which is why it is compared as a difference.
        InstallKeyboard(false);
        const int16_t before = KeysDown;
        Type(c.bytes);
        EXPECT_EQ(KeysHeld(), c.held);
        // The subtraction is done in int; the cast brings it back to 16 bits, so a counter
        // wrapping from 32767 to -32768 still counts as +1.
        EXPECT_EQ(int16_t(KeysDown - before), c.keysDown);
        EXPECT_EQ(LastScanCode, c.lastScanCode);
    }
}

TEST_F(KeyboardTest, EntriesAbove127AreNeverTrue) {
    InstallKeyboard(false);
    std::vector<uint8_t> makes;
    for (int b = 0; b < 128; ++b) makes.push_back(uint8_t(b));
    Type(makes);
    std::vector<int> all;
    for (int code = 0; code < 128; ++code) all.push_back(code);
    EXPECT_EQ(KeysHeld(), all);
    std::vector<uint8_t> every;
    // Counting down sends the 128 releases first and then the presses, so both kinds of byte get a
    // chance to set an entry above 127.
    for (int b = 255; b >= 0; --b) every.push_back(uint8_t(b));
    Type(every);
    for (int code = 128; code < 256; ++code) {
        EXPECT_FALSE(KeyState[code]) << "entry " << code;
    }
}

TEST_F(KeyboardTest, WithoutChainEveryByteIsAcknowledgedByUs) {
    InstallKeyboard(false);
    const uint32_t acks = AcknowledgeCount();
    Type({0x1E, 0x9E, 0xE0, 0x48});
    EXPECT_EQ(previousCalls, 0);
    EXPECT_EQ(AcknowledgeCount() - acks, 4u);
}

TEST_F(KeyboardTest, WithChainThePreviousHandlerSeesEveryByte) {
    InstallKeyboard(true);
    const uint32_t acks = AcknowledgeCount();
    Type({0x1E, 0x9E, 0xE0, 0x48});
    EXPECT_EQ(previousCalls, 4);
    EXPECT_EQ(AcknowledgeCount() - acks, 4u) << "acknowledged by the previous handler only";
    EXPECT_EQ(KeysHeld(), std::vector<int>{72});
}

TEST_F(KeyboardTest, InstallClearsTheBiosHeldModifiersAndKeepsTheLocks) {
    // Starting with every bit set shows exactly which are cleared: the low four at 0x17 and the
    // low two at 0x18.
    BiosDataArea()[0x17] = 0xFF;
    BiosDataArea()[0x18] = 0xFF;
    InstallKeyboard(false);
    EXPECT_EQ(BiosDataArea()[0x17], 0xF0);
    EXPECT_EQ(BiosDataArea()[0x18], 0xFC);
}

TEST_F(KeyboardTest, SecondInstallClearsKeyStateAndChangesNothingElse) {
    InstallKeyboard(false);
    const InterruptHandler ours = GetInterruptVector(KeyboardInterrupt);
    Type({0x1E, 0x39});
    // Sets just the bits that a first installation clears, so finding them intact shows that the
    // second call left this byte alone.
    BiosDataArea()[0x17] = 0x0F;
    InstallKeyboard(true);
    EXPECT_TRUE(KeysHeld().empty());
    EXPECT_EQ(GetInterruptVector(KeyboardInterrupt), ours);
    EXPECT_EQ(BiosDataArea()[0x17], 0x0F);
    Type({0x1E});
    EXPECT_EQ(previousCalls, 0) << "the first call's chain setting stays";
    RemoveKeyboard();
    EXPECT_EQ(GetInterruptVector(KeyboardInterrupt), FakeBiosKeyboard);
}

TEST_F(KeyboardTest, RemoveKeepsKeyStateAndReinstallWorks) {
    InstallKeyboard(false);
    Type({0x1E});
    RemoveKeyboard();
    EXPECT_FALSE(KeyboardInstalled());
    EXPECT_EQ(GetInterruptVector(KeyboardInterrupt), FakeBiosKeyboard);
    Type({0x9E, 0x39});
    EXPECT_EQ(previousCalls, 2);
    EXPECT_EQ(KeysHeld(), std::vector<int>{30}) << "bytes after removal do not reach KeyState";
    RemoveKeyboard();   // not installed: nothing happens
    EXPECT_EQ(GetInterruptVector(KeyboardInterrupt), FakeBiosKeyboard);
    InstallKeyboard(false);
    EXPECT_TRUE(KeyboardInstalled());
    EXPECT_TRUE(KeysHeld().empty());
    Type({0x39});
    EXPECT_EQ(KeysHeld(), std::vector<int>{57});
}

TEST_F(KeyboardTest, KeyHeldBeforeInstallReadsUpUntilItRepeats) {
    Type({0x1E});   // goes to the BIOS handler
    InstallKeyboard(false);
    EXPECT_FALSE(KeyState[30]);
    Type({0x1E});
    EXPECT_TRUE(KeyState[30]);
}

TEST_F(KeyboardTest, PressAndReleaseBetweenPollsIsNeverSeen) {
    InstallKeyboard(false);
    Type({0x39, 0xB9});
    EXPECT_FALSE(KeyState[57]);
}

}  // namespace
