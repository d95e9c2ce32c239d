/*
 * Tests the password dialog in two halves: the packed dialog template is inflated with zlib on its
 * own and walked field by field, then PromptForPassword and PasswordDlgProc are driven through the
 * host control layer. FollowSteps is installed as the dialog script, so each dialog run plays the
 * steps a test puts in gSteps and records how many EndDialog calls followed each step. Every
 * fixture test starts from a reset host, no stored password, a fresh 32776-byte IoBuffers window
 * and an encrypted archive. Tests then check the answer, the stored password, and that live
 * allocations return to their count at the start.
 */
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/io_buffers.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "message_table_data.h"
#include "platform/host/host_control.h"
#include "shell/password_dialog.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The packed template as zlib unpacks it: an independent check of what respack stored.
struct ZlibUnpack {
    int result;
    uint32_t inputLeft;
    std::vector<uint8_t> bytes;
};

// Inflates the whole packed array in one Z_FINISH call; window bits of -15 select raw deflate with
// no header. The output buffer is twice the template block, so a stream that overruns the block is
// still inflated whole and its real size can be checked.
ZlibUnpack UnpackWithZlib() {
    ZlibUnpack unpack;
    std::vector<uint8_t> out(PASSWORD_TEMPLATE_BLOCK_SIZE * 2);
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = const_cast<Bytef*>(PasswordDialogTemplate.packed);
    z.avail_in = sizeof PasswordDialogTemplate.packed;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    unpack.result = inflate(&z, Z_FINISH);
    unpack.inputLeft = z.avail_in;
    // total_out trims the buffer to the bytes produced, so bytes.size() is the unpacked length.
    out.resize(z.total_out);
    inflateEnd(&z);
    unpack.bytes = out;
    return unpack;
}

// Reads the plain in-memory dialog template the way the dialog manager walks it.
struct TemplateReader {
    const std::vector<uint8_t>& bytes;
    size_t at;

    // Little-endian reads through at(), which throws std::out_of_range past the end, so a short
    // template fails the test instead of reading beyond the vector.
    uint16_t U16() {
        uint16_t value = static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
        at += 2;
        return value;
    }
    uint32_t U32() {
        uint32_t low = U16();
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    // Texts here are plain ASCII in UTF-16.
    std::string Text() {
        std::string text;
        // Reads UTF-16 units up to the zero terminator; each unit is cut to one char, so only
        // ASCII texts compare correctly.
        for (uint16_t c = U16(); c != 0; c = U16()) {
            text += static_cast<char>(c);
        }
        return text;
    }
    // Rounds up to a multiple of 4: at 27 gives (27 + 3) & ~3 = 28, and at 28 stays 28.
    void AlignToDword() { at = (at + 3) & ~size_t{3}; }
};

struct ItemSeen {
    uint32_t style;
    uint32_t extendedStyle;
    int16_t x, y, width, height;
    uint16_t id;
    uint16_t classOrdinal;
    std::string text;
    uint16_t creationData;
};

// inputLeft of 0 with Z_STREAM_END means the stream ends exactly on the array's last byte, with
// nothing trailing.
TEST(PasswordDialogTemplate, PackedStreamEndsOnItsLastByteAndFitsTheUnpackBlock) {
    ZlibUnpack unpack = UnpackWithZlib();
    // The program gives its decoder exactly the stream's length.
    EXPECT_EQ(unpack.result, Z_STREAM_END);
    EXPECT_EQ(unpack.inputLeft, 0u);
    ASSERT_EQ(unpack.bytes.size(), 414u);
    EXPECT_LE(unpack.bytes.size(), size_t{PASSWORD_TEMPLATE_BLOCK_SIZE});
    // 406 is where the template walk below ends; the eight bytes up to 414 must all be zero.
    for (size_t i = 406; i < 414; ++i) {
        EXPECT_EQ(unpack.bytes[i], 0) << "slack byte " << i;
    }
}

TEST(PasswordDialogTemplate, HoldsNoZipSignature) {
    const uint8_t signatures[][4] = {
        {'P', 'K', 3, 4}, {'P', 'K', 1, 2},     {'P', 'K', 5, 6},
        {'P', 'K', 7, 8}, {'P', 'K', '0', '0'},
    };
    const uint8_t* bytes = PasswordDialogTemplate.packed;
    // The bound i + 4 <= size keeps every 4-byte compare inside the array, and every offset,
    // aligned or not, is tried.
    for (size_t i = 0; i + 4 <= sizeof PasswordDialogTemplate.packed; ++i) {
        for (const uint8_t* signature : signatures) {
            ASSERT_NE(std::memcmp(bytes + i, signature, 4), 0) << "at byte " << i;
        }
    }
}

TEST(PasswordDialogTemplate, DescribesTheDialogAndItsFourControls) {
    ZlibUnpack unpack = UnpackWithZlib();
    TemplateReader in{unpack.bytes, 0};
    // Fields are read in the order of the in-memory dialog header: style, extended style, item
    // count, then the frame.
    EXPECT_EQ(in.U32(), 0x90C800C4u);
    EXPECT_EQ(in.U32(), 0u);
    const uint16_t count = in.U16();
    ASSERT_EQ(count, 4);
    const int16_t frame[4] = {static_cast<int16_t>(in.U16()), static_cast<int16_t>(in.U16()),
                              static_cast<int16_t>(in.U16()), static_cast<int16_t>(in.U16())};
    EXPECT_EQ(frame[0], 71);
    EXPECT_EQ(frame[1], 71);
    EXPECT_EQ(frame[2], 186);
    EXPECT_EQ(frame[3], 76);
    EXPECT_EQ(in.U16(), 0) << "no menu";
    EXPECT_EQ(in.U16(), 0) << "the standard dialog class";
    EXPECT_EQ(in.Text(), "Kolbex Self-Extractor - Password");
    // The point size, followed by the typeface name.
    EXPECT_EQ(in.U16(), 8);
    EXPECT_EQ(in.Text(), "MS Sans Serif");

    // Expected items in the order the template stores them.
    const ItemSeen expected[] = {
        {0x50020000, 0, 6, 6, 174, 24, IDC_PASSWORD_TEXT, 0x0082,
         "This self-extracting Zip file is password protected.\n\nPlease type the &password:", 0},
        {0x508100A0, 0, 6, 38, 174, 12, IDC_PASSWORD_EDIT, 0x0081, "", 0},
        {0x50010001, 0, 35, 56, 50, 14, IDOK, 0x0080, "OK", 0},
        {0x50010000, 0, 101, 56, 50, 14, IDCANCEL, 0x0080, "Cancel", 0},
    };
    for (const ItemSeen& want : expected) {
        // Each item begins on a 4-byte boundary, while the header and the previous item end on any
        // even offset.
        in.AlignToDword();
        ItemSeen seen{};
        seen.style = in.U32();
        seen.extendedStyle = in.U32();
        seen.x = static_cast<int16_t>(in.U16());
        seen.y = static_cast<int16_t>(in.U16());
        seen.width = static_cast<int16_t>(in.U16());
        seen.height = static_cast<int16_t>(in.U16());
        seen.id = in.U16();
        // A 0xFFFF word means the class is given as an ordinal in the next word rather than as a
        // name.
        ASSERT_EQ(in.U16(), 0xFFFF) << "class by ordinal, item " << want.id;
        seen.classOrdinal = in.U16();
        seen.text = in.Text();
        seen.creationData = in.U16();
        SCOPED_TRACE("item " + std::to_string(want.id));
        EXPECT_EQ(seen.style, want.style);
        EXPECT_EQ(seen.extendedStyle, 0u);
        EXPECT_EQ(seen.x, want.x);
        EXPECT_EQ(seen.y, want.y);
        EXPECT_EQ(seen.width, want.width);
        EXPECT_EQ(seen.height, want.height);
        EXPECT_EQ(seen.id, want.id);
        EXPECT_EQ(seen.classOrdinal, want.classOrdinal);
        EXPECT_EQ(seen.text, want.text);
        EXPECT_EQ(seen.creationData, 0);
    }
    // After the last item's creation-data word the walk must stand at 406, the size the dialog
    // manager is later seen to receive.
    EXPECT_EQ(in.at, 406u) << "the template ends where its slack begins";
}

// The user of the dialog, step by step: type a text into the field (when text is set), then send
// the command (when not 0). The script stops after the step that ended the dialog.
struct UserStep {
    const char* text;
    WPARAM command;
};
// Script read by FollowSteps; Prompt fills it before each prompt.
std::vector<UserStep> gSteps;
// One count per step that ran, so its length shows where the script stopped.
std::vector<int> gEndedAfterStep; // EndDialog calls on the dialog after each step

// Runs in place of the dialog's message loop; the DLGPROC argument goes unused and commands arrive
// through SendMessageA. Any nonzero count of EndDialog calls for this dialog ends the script, so
// later steps never run.
void FollowSteps(HWND dialog, DLGPROC) {
    gEndedAfterStep.clear();
    for (const UserStep& step : gSteps) {
        if (step.text != nullptr) {
            SetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, step.text);
        }
        if (step.command != 0) {
            SendMessageA(dialog, WM_COMMAND, step.command, 0);
        }
        int ended = 0;
        for (const HostEndDialogCall& call : HostEndDialogCalls()) {
            ended += call.dialog == dialog ? 1 : 0;
        }
        gEndedAfterStep.push_back(ended);
        if (ended != 0) {
            return;
        }
    }
}

// Fixed handle values that the tests compare by value.
const HWND kParent = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7770));
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
const HFONT kDbcsFont = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x5150));

class PasswordDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        ForgetPassword();
        // The window is sized before IoBuffers is reset and pointed at it.
        window.assign(32776, 0);
        IoBuffers = IoBuffersData{};
        IoBuffers.window = window.data();
        UiState.instance = kInstance;
        UiState.dbcsMode = 0;
        UiState.dbcsFont = nullptr;
        ExtractState.encrypted = 1;
        HostSetDialogScript(FollowSteps);
        gSteps.clear();
        // Taken after every setup step, so a test can require each block a prompt takes to be
        // given back.
        liveAtStart = HostLiveAllocations();
    }
    void TearDown() override {
        ForgetPassword();
        HostSetDialogScript(nullptr);
    }
    // Releases the password the way the dialog's next OK would, so that no test sees another's.
    static void ForgetPassword() {
        if (ExtractState.password != nullptr) {
            // GlobalHandle recovers the block's handle from the stored pointer; clearing the
            // pointer makes Password() report "(none)".
            GlobalFree(GlobalHandle(ExtractState.password));
            ExtractState.password = nullptr;
        }
    }
    std::string Password() const {
        return ExtractState.password != nullptr ? ExtractState.password : "(none)";
    }
    uint8_t Prompt(std::vector<UserStep> steps) {
        gSteps = steps;
        return PromptForPassword(kParent);
    }

    std::vector<uint8_t> window;
    int liveAtStart = 0;
};

// With no encryption the prompt answers 1 before allocating anything or running a dialog, and no
// password is stored even though the script would type one.
TEST_F(PasswordDialog, NotEncryptedAnswersOneWithoutUnpackingOrShowingAnything) {
    ExtractState.encrypted = 0;
    const int allocations = HostAllocationCount();
    EXPECT_EQ(Prompt({{"secret", IDOK}}), 1);
    EXPECT_EQ(HostAllocationCount(), allocations);
    EXPECT_TRUE(HostDialogRuns().empty());
    EXPECT_EQ(Password(), "(none)");
}

TEST_F(PasswordDialog, UnpacksAWholeTemplateThatTheDialogManagerReads) {
    EXPECT_EQ(Prompt({{nullptr, IDCANCEL}}), 0);
    ASSERT_EQ(HostDialogRuns().size(), 1u);
    const HostDialogRun& run = HostDialogRuns()[0];
    EXPECT_EQ(run.owner, kParent);
    EXPECT_EQ(run.instance, kInstance);
    EXPECT_EQ(run.initParam, 0);
    // The focus goes to the first tab stop, the field.
    EXPECT_EQ(run.initAnswer, TRUE);
    const HostDialogTemplate& t = run.dialogTemplate;
    // 406, not the 414 unpacked, matching where the template walk ends.
    EXPECT_EQ(t.size, 406u);
    EXPECT_EQ(t.title, "Kolbex Self-Extractor - Password");
    EXPECT_EQ(t.typeface, "MS Sans Serif");
    ASSERT_EQ(t.items.size(), 4u);
    const uint16_t ids[] = {IDC_PASSWORD_TEXT, IDC_PASSWORD_EDIT, IDOK, IDCANCEL};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.items[i].id, ids[i]);
    }
    EXPECT_EQ(t.items[2].text, "OK");
    EXPECT_EQ(t.items[3].text, "Cancel");
    // Every block is given back; no pointer into the freed buffer stays behind.
    EXPECT_EQ(HostLiveAllocations(), liveAtStart);
    // After the prompt IoBuffers is back in its plain state, with both stream pointers cleared.
    EXPECT_EQ(IoBuffers.memoryMode, 0);
    EXPECT_EQ(IoBuffers.inputNext, nullptr);
    EXPECT_EQ(IoBuffers.outputNext, nullptr);
}

TEST_F(PasswordDialog, WhatTheUserDoesDecidesTheAnswerAndThePassword) {
    const std::string longText(300, 'x');
    // High word 1 and low word IDOK: a WM_COMMAND with a nonzero notification code is ignored, so
    // the dialog stays open.
    const WPARAM notification = (1u << 16) | IDOK; // EN_ or BN_ codes other than 0 do nothing
    struct Case {
        const char* what;
        std::vector<UserStep> steps;
        uint8_t answer;
        std::string password;
        std::vector<int> endedAfterStep;
    };
    // endedAfterStep {0, 1} reads: the first step left the dialog open, the second closed it.
    const Case cases[] = {
        {"OK", {{"secret", IDOK}}, 1, "secret", {1}},
        {"OK on an empty field stays open", {{"", IDOK}, {nullptr, IDCANCEL}}, 0, "(none)", {0, 1}},
        {"a notification is no command",
         {{"abc", notification}, {nullptr, IDCANCEL}},
         0,
         "(none)",
         {0, 1}},
        {"only 254 characters are taken",
         {{longText.c_str(), IDOK}},
         1,
         std::string(254, 'x'),
         {1}},
        {"Cancel", {{"typed", IDCANCEL}}, 0, "(none)", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no password, so a "(none)" case cannot pass on an earlier case's
        // copy.
        ForgetPassword();
        EXPECT_EQ(Prompt(c.steps), c.answer);
        EXPECT_EQ(Password(), c.password);
        EXPECT_EQ(gEndedAfterStep, c.endedAfterStep);
    }
}

TEST_F(PasswordDialog, ALaterOkReplacesThePasswordAndCancelKeepsIt) {
    EXPECT_EQ(Prompt({{"first", IDOK}}), 1);
    const int live = HostLiveAllocations();
    EXPECT_EQ(Prompt({{"second", IDOK}}), 1);
    EXPECT_EQ(Password(), "second");
    // Live allocations unchanged after the second OK: the new copy is taken and the first one
    // freed.
    EXPECT_EQ(HostLiveAllocations(), live) << "the first copy is released";
    EXPECT_EQ(Prompt({{"third", IDCANCEL}}), 0);
    EXPECT_EQ(Password(), "second");
}

TEST_F(PasswordDialog, NoMemoryForThePasswordKeepsTheDialogOpenWithNoPassword) {
    EXPECT_EQ(Prompt({{"first", IDOK}}), 1);
    // The unpack buffer, the decoder's tables and the template block come first: count them.
    const int before = HostAllocationCount();
    EXPECT_EQ(Prompt({{nullptr, IDCANCEL}}), 0);
    // perPrompt is the number of blocks a cancelled prompt takes, counted by running one.
    const int perPrompt = HostAllocationCount() - before;
    // Fails the first allocation past those blocks, the one an OK takes for the password copy: if
    // a prompt takes 3 blocks, the 4th fails. The OK then leaves the dialog open and stores
    // nothing, and the earlier password is gone as well.
    HostFailAllocationAt(perPrompt + 1);
    EXPECT_EQ(Prompt({{"second", IDOK}, {nullptr, IDCANCEL}}), 0);
    EXPECT_EQ((std::vector<int>{0, 1}), gEndedAfterStep);
    EXPECT_EQ(Password(), "(none)");
    EXPECT_EQ(HostLiveAllocations(), liveAtStart);
}

TEST_F(PasswordDialog, NoTemplateBlockMeansNoDialogAndAnswerZero) {
    const int before = HostAllocationCount();
    EXPECT_EQ(Prompt({{nullptr, IDCANCEL}}), 0);
    const int perPrompt = HostAllocationCount() - before;
    // Failing the last block a prompt takes leaves the count of dialog runs at the one from the
    // measuring prompt.
    HostFailAllocationAt(perPrompt); // the template's block is the last one a prompt takes
    EXPECT_EQ(Prompt({{"secret", IDOK}}), 0);
    EXPECT_EQ(HostDialogRuns().size(), 1u);
    EXPECT_EQ(HostLiveAllocations(), liveAtStart);
}

TEST_F(PasswordDialog, ADialogThatCannotBeCreatedAnswersTheLowByteOfMinusOne) {
    HostFailNextDialog();
    // The failed dialog answers -1, and the uint8_t result keeps its low byte, 0xFF.
    EXPECT_EQ(Prompt({{"secret", IDOK}}), 0xFF);
    EXPECT_EQ(HostLiveAllocations(), liveAtStart);
}

// Matches the callback shape RunUnderRecoveryPoint takes; the void* argument goes unused.
int PromptUnderRecoveryPoint(void*) {
    return PromptForPassword(kParent);
}

// The first allocation, the unpack buffer, fails: the prompt shows its plain error box and leaves
// through the recovery point with JUMP_ABORT before any dialog runs.
TEST_F(PasswordDialog, NoUnpackBufferIsAFailureWithItsPlainBox) {
    HostFailAllocationAt(1);
    gSteps = {{"secret", IDOK}};
    EXPECT_EQ(RunUnderRecoveryPoint(PromptUnderRecoveryPoint, nullptr), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text, "no memory for resources");
    EXPECT_EQ(HostMessageBoxes()[0].caption, "Kolbex Self-Extractor");
    EXPECT_EQ(HostMessageBoxes()[0].type, MB_ICONERROR);
    EXPECT_TRUE(HostDialogRuns().empty());
}

TEST_F(PasswordDialog, OpensCentredOnTheScreenWithoutActivating) {
    struct Case {
        RECT rect;
        int x, y;
    };
    // The expected points fit a 1024 by 768 screen: width 373 gives (1024 - 373) / 2 = 325, and
    // height 160 gives (768 - 160) / 2 = 304.
    const Case cases[] = {
        {{10, 20, 383, 180}, 325, 304},
        // Wider and taller than the screen: each quotient truncated toward zero.
        {{0, 0, 1101, 771}, -38, -1},
    };
    for (const Case& c : cases) {
        HostReset();
        HWND dialog = HostCreateWindow(nullptr, 0, nullptr);
        HostSetWindowRect(dialog, c.rect);
        EXPECT_EQ(PasswordDlgProc(dialog, WM_INITDIALOG, 0, 0), TRUE);
        ASSERT_EQ(HostWindowPosCalls().size(), 1u);
        const HostWindowPosCall& call = HostWindowPosCalls()[0];
        EXPECT_EQ(call.window, dialog);
        EXPECT_EQ(call.insertAfter, nullptr);
        EXPECT_EQ(call.x, c.x);
        EXPECT_EQ(call.y, c.y);
        // SWP_NOSIZE keeps the template's size; SWP_NOACTIVATE leaves activation alone.
        EXPECT_EQ(call.flags, static_cast<UINT>(SWP_NOSIZE | SWP_NOACTIVATE));
    }
}

// Sends what the dialog procedure is sent, as DefDlgProc would: the procedure sees it first.
LRESULT CALLBACK ToPasswordDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PasswordDlgProc(window, message, wParam, lParam);
}

TEST_F(PasswordDialog, OnlyTheFieldTakesTheDoubleByteFont) {
    struct Case {
        int dbcsMode;
        HFONT font;
        bool fieldGetsFont;
    };
    // The font is sent only with dbcsMode on and a font present; either one missing means no
    // WM_SETFONT at all.
    const Case cases[] = {{1, kDbcsFont, true}, {1, nullptr, false}, {0, kDbcsFont, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbcsMode);
        HostReset();
        UiState.dbcsMode = c.dbcsMode;
        UiState.dbcsFont = c.font;
        HWND dialog = HostCreateWindow(nullptr, 0, ToPasswordDlgProc);
        // The system's WM_SETFONT comes before the controls exist.
        EXPECT_EQ(PasswordDlgProc(dialog, WM_SETFONT, 0, 0), FALSE);
        EXPECT_TRUE(HostSentMessages().empty());
        HWND prompt = HostCreateWindow(dialog, IDC_PASSWORD_TEXT, nullptr);
        HWND field = HostCreateWindow(dialog, IDC_PASSWORD_EDIT, nullptr);
        HostCreateWindow(dialog, IDOK, nullptr);
        PasswordDlgProc(dialog, WM_INITDIALOG, 0, 0);
        std::vector<HWND> fontTakers;
        for (const HostWindowCall& call : HostSentMessages()) {
            if (call.message == WM_SETFONT) {
                EXPECT_EQ(call.wParam, reinterpret_cast<WPARAM>(kDbcsFont));
                EXPECT_EQ(call.lParam, TRUE);
                fontTakers.push_back(call.window);
            }
        }
        if (c.fieldGetsFont) {
            // The dialog gets the font first, then the field; the prompt text and OK button get
            // none, and each send asks for a redraw.
            EXPECT_EQ(fontTakers, (std::vector<HWND>{dialog, field}));
        } else {
            EXPECT_TRUE(fontTakers.empty());
        }
        // The prompt window exists so that a font sent to it would show up in fontTakers.
        EXPECT_NE(prompt, nullptr);
    }
}

} // namespace
