// The window's dialogs drawn offscreen (EGL surfaceless) and read back: the
// box, its title bar, fields and buttons where the layout puts them, in
// their colours, with text in the title bar and on the buttons; and the
// window's events that answer them (clicks, typed text, keys).
#include "platform/DialogWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GLTestContext.h"
#include "gfx/DebugOverlay.h"
#include "gpu/VertexBatch.h"
#include "platform/DialogRequest.h"
#include "host/Runner_Reset.h"
#include "io/LoadSaveFOpen.h"

namespace {

const int WIDTH = 320, HEIGHT = 240;

// A 0xRRGGBB colour as the screen's read-back word.
uint32_t Screen(unsigned rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

class DialogWindowTest : public ::testing::Test {
protected:
    const DialogBackend* previous = nullptr;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartDrawing(WIDTH, HEIGHT, 0x000000));
        previous = Dialog_GetBackend();
        Dialog_SetBackend(&DialogBackend_Window);
    }
    void TearDown() override
    {
        GLTest_EndDrawing();
        Dialog_SetBackend(previous);
    }

    static uint32_t Pixel(int x, int y) { return GLTest_ScreenPixel(x, y); }

    // How many pixels of the rectangle have the colour.
    static int Count(const DialogRect& r, uint32_t colour)
    {
        int count = 0;
        for (int y = r.y; y < r.y + r.h; y++)
            for (int x = r.x; x < r.x + r.w; x++) count += Pixel(x, y) == colour;
        return count;
    }

    static const HTTP_REQ_CONTEXT* Request(int id)
    {
        for (const HTTP_REQ_CONTEXT* r = AsyncRequestList; r != nullptr; r = r->next)
            if (r->id == id) return r;
        return nullptr;
    }

    static void Send(const SDL_Event& event) { EXPECT_TRUE(DialogWindow_HandleEvent(event)); }
    static void Key(SDL_Keycode key)
    {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        Send(event);
    }
    static void Type(const char* text)
    {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        strncpy(event.text.text, text, sizeof event.text.text - 1);
        Send(event);
    }
    static void ClickAt(const DialogRect& r)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = r.x + r.w / 2;
        event.button.y = r.y + r.h / 2;
        Send(event);
    }
};

TEST_F(DialogWindowTest, TheViewIsDrawnWhereItsLayoutSays)
{
    struct Case {
        const char* what;
        DialogKind kind;
        int fields, buttons;
    };
    const Case cases[] = {
        {"question", DIALOG_QUESTION, 0, 2},
        {"message", DIALOG_MESSAGE, 0, 1},
        {"input query", DIALOG_INPUT_QUERY, 1, 1},
        {"login", DIALOG_LOGIN, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsyncRequest_FreeAll();
        Dialog_Reset();
        GR_Clear(0x000000, 0, 1, 1.0f);
        uint32_t background = Pixel(0, 0);
        switch (c.kind) {
        case DIALOG_QUESTION: Dialog_ShowQuestionAsync("Caption", "Is it\rtwo lines?"); break;
        case DIALOG_MESSAGE: Dialog_ShowMessageAsync("Caption", "Hello"); break;
        case DIALOG_INPUT_QUERY: Dialog_GetStringAsync("unused", "Your name", "Ann"); break;
        default: Dialog_GetLoginAsync("user", "secret"); break;
        }
        DialogWindow_Draw(false);
        DialogLayout l;
        DialogWindow_Layout(c.kind, WIDTH, HEIGHT, &l);
        ASSERT_EQ(l.fieldCount, c.fields);
        ASSERT_EQ(l.buttonCount, c.buttons);
        // Inside the screen, centred, the rest of the screen untouched.
        EXPECT_GE(l.box.x, 0);
        EXPECT_LE(l.box.x + l.box.w, WIDTH);
        EXPECT_LE(l.box.y + l.box.h, HEIGHT);
        EXPECT_LE(std::abs((WIDTH - l.box.w) / 2 - l.box.x), 1);
        EXPECT_EQ(Pixel(0, 0), background);
        EXPECT_EQ(Pixel(WIDTH - 1, HEIGHT - 1), background);
        // The title bar in its colour, its right end free of text; the
        // caption's text (white) inside it where there is a caption.
        EXPECT_EQ(Pixel(l.titleBar.x + l.titleBar.w - 2, l.titleBar.y + 1), Screen(DIALOG_TITLE_COLOUR));
        bool captioned = c.kind != DIALOG_LOGIN;
        EXPECT_EQ(Count(l.titleBar, Screen(0xFFFFFF)) > 0, captioned);
        // The body below the buttons, each field and button in its colour
        // with black text or caret in it.
        EXPECT_EQ(Pixel(l.box.x + 1, l.box.y + l.box.h - 2), Screen(DIALOG_BODY_COLOUR));
        for (int i = 0; i < l.fieldCount; i++) {
            EXPECT_GT(Count(l.fields[i], Screen(DIALOG_FIELD_COLOUR)), l.fields[i].w * l.fields[i].h / 2) << i;
            EXPECT_GT(Count(l.fields[i], Screen(0x000000)), 0) << i;
        }
        for (int i = 0; i < l.buttonCount; i++) {
            EXPECT_EQ(Pixel(l.buttons[i].x + 1, l.buttons[i].y + 1), Screen(DIALOG_BUTTON_COLOUR)) << i;
            EXPECT_GT(Count(l.buttons[i], Screen(0x000000)), 0) << i;
        }
        // The text's lines in black on the body.
        if (c.kind == DIALOG_QUESTION) {
            ASSERT_EQ(l.lines.size(), 2u);
            DialogRect second = {l.textX, l.textY + l.lineHeight, l.box.w - 12 * l.scale, l.lineHeight};
            EXPECT_GT(Count(second, Screen(0x000000)), 0);
        }
    }
}

// The password shows as stars: as wide as the typed text's stars, never as
// the text itself.
TEST_F(DialogWindowTest, ThePasswordIsDrawnAsStars)
{
    Dialog_GetLoginAsync("u", "WWWW");
    DialogWindow_Draw(false);
    DialogLayout l;
    DialogWindow_Layout(DIALOG_LOGIN, WIDTH, HEIGHT, &l);
    int drawn = Count(l.fields[1], Screen(0x000000));
    GR_Clear(0x000000, 0, 1, 1.0f);
    Dialog_View(DIALOG_LOGIN).field2 = "";
    DialogWindow_Draw(false);
    int caretOnly = Count(l.fields[1], Screen(0x000000));
    // Four stars of the overlay font, drawn alone, for comparison.
    GR_Clear(0xFFFFFF, 0, 1, 1.0f);
    DebugOverlay_Begin();
    DebugOverlay_DrawText(0xFF000000u, "****", 4, 0, 0, (float)l.scale, (float)l.scale);
    DebugOverlay_End();
    VertexBatch_Flush();
    int stars = Count({0, 0, WIDTH, l.lineHeight}, Screen(0x000000));
    EXPECT_GT(stars, 0);
    EXPECT_EQ(drawn - caretOnly, stars);
}

TEST_F(DialogWindowTest, ClicksTypedTextAndKeysAnswerTheDialog)
{
    DialogLayout l;
    int question = Dialog_ShowQuestionAsync("Caption", "Sure?");
    DialogWindow_Layout(DIALOG_QUESTION, WIDTH, HEIGHT, &l);
    ClickAt(l.box);  // not a button: nothing happens
    ASSERT_NE(Request(question), nullptr);
    EXPECT_EQ(Request(question)->status, ASYNC_STATUS_PENDING);
    ClickAt(l.buttons[1]);
    EXPECT_EQ(Request(question)->status, ASYNC_STATUS_COMPLETE);
    EXPECT_EQ(Request(question)->httpStatus, 0);
    EXPECT_FALSE(Dialog_AnyVisible());
    AsyncRequest_FreeAll();

    int input = Dialog_GetStringAsync("", "Name", "Jo");
    Type("e");
    Type("\xc3\xa9");
    Key(SDLK_BACKSPACE);  // the two-byte character goes whole
    Key(SDLK_RETURN);
    ASSERT_NE(Request(input), nullptr);
    EXPECT_EQ(Request(input)->status, ASYNC_STATUS_COMPLETE);
    EXPECT_STREQ((const char*)Request(input)->data, "Joe");
    AsyncRequest_FreeAll();

    int login = Dialog_GetLoginAsync("", "");
    Type("al");
    Key(SDLK_TAB);
    Type("pw#1");
    DialogWindow_Layout(DIALOG_LOGIN, WIDTH, HEIGHT, &l);
    ClickAt(l.fields[0]);
    Type("i");
    ClickAt(l.buttons[0]);
    ASSERT_NE(Request(login), nullptr);
    EXPECT_EQ(Request(login)->httpStatus, 4);  // "ali" + 1
    EXPECT_STREQ((const char*)Request(login)->data, "ali");
    EXPECT_STREQ((const char*)Request(login)->data + 4, "pw#1");
    AsyncRequest_FreeAll();

    int message = Dialog_ShowMessageAsync("c", "m");
    Key(SDLK_ESCAPE);
    ASSERT_NE(Request(message), nullptr);
    EXPECT_EQ(Request(message)->status, ASYNC_STATUS_COMPLETE);

    // With no dialog up the window's events go to the game.
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    EXPECT_FALSE(DialogWindow_HandleEvent(event));
}

// A text of a megabyte, as one line and as a field's text, is measured only
// as far as the box holds: the line is wrapped into the lines that fit, the
// first its head, the last "...", and the field keeps the end in sight.
TEST_F(DialogWindowTest, AMegabyteOfTextIsCutToTheBox)
{
    const size_t MEGABYTE = 1 << 20;
    std::string text(MEGABYTE, 'W');
    text[MEGABYTE - 1] = 'i';
    int scale = 2, glyph = DebugOverlay_TextWidth("W", 1) * scale;
    ASSERT_GT(glyph, 0);
    EXPECT_EQ(DialogWindow_FitHead(text, scale, 10 * glyph + glyph - 1), 10u);
    EXPECT_EQ(DialogWindow_FitHead(text, scale, 0), 0u);
    int narrow = DebugOverlay_TextWidth("i", 1) * scale;
    EXPECT_EQ(DialogWindow_FitTail(text, scale, narrow + 3 * glyph), MEGABYTE - 4);
    EXPECT_EQ(DialogWindow_FitTail("Wi", scale, 1000), 0u);

    Dialog_ShowMessageAsync("Caption", text.c_str());
    DialogWindow_Draw(false);
    DialogLayout l;
    DialogWindow_Layout(DIALOG_MESSAGE, WIDTH, HEIGHT, &l);
    EXPECT_EQ(l.box.w, WIDTH - 8 * l.scale);
    ASSERT_GT(l.lines.size(), 1u);
    EXPECT_EQ(l.lines.back(), "...");
    // The text runs to the box's inner edge and no further.
    int inner = l.box.w - 12 * l.scale;
    int wide = DebugOverlay_TextWidth("W", 1) * l.scale;
    int drawnTo = l.textX + (int)DialogWindow_FitHead(text, l.scale, inner) * wide;
    EXPECT_LE(drawnTo, l.textX + inner);
    EXPECT_GT(Count({l.textX, l.textY, drawnTo - l.textX, l.lineHeight}, Screen(0x000000)), 0);
    EXPECT_EQ(Count({drawnTo, l.textY, l.box.x + l.box.w - drawnTo, l.lineHeight}, Screen(0x000000)), 0);
    AsyncRequest_FreeAll();
    Dialog_Reset();

    int input = Dialog_GetStringAsync("", "Prompt", text.c_str());
    DialogWindow_Draw(false);
    DialogWindow_Layout(DIALOG_INPUT_QUERY, WIDTH, HEIGHT, &l);
    EXPECT_GT(Count(l.fields[0], Screen(0x000000)), 0);
    Key(SDLK_RETURN);
    ASSERT_NE(Request(input), nullptr);
    EXPECT_EQ(strlen((const char*)Request(input)->data), MEGABYTE);
    AsyncRequest_FreeAll();
    Dialog_Reset();

    // An alert's buttons carry its own titles, a megabyte one cut to its share.
    Dialog_ShowAlertAsync("Rate?", "Sure", text.c_str(), nullptr);
    DialogWindow_Draw(false);
    DialogWindow_Layout(DIALOG_QUESTION, WIDTH, HEIGHT, &l);
    EXPECT_STREQ(l.labels[0], "Sure");
    EXPECT_EQ(strlen(l.labels[1]), MEGABYTE);
    EXPECT_GE(l.buttons[0].x, l.box.x);
    EXPECT_LE(l.buttons[1].x + l.buttons[1].w, l.box.x + l.box.w);
    EXPECT_GT(Count(l.buttons[1], Screen(0x000000)), 0);
}

// A text wider than the screen is broken into lines that fit the box, at
// blanks where it has them; nothing of it is cut off.
TEST_F(DialogWindowTest, ALongTextIsWrappedToTheBoxWhole)
{
    const std::string path = "/home/player/games/" + std::string(60, 'x') + "/game.ios";
    const std::string texts[] = {
        "Damaged game file: " + path + ": the form size does not match the file's 40 bytes",
        std::string(200, 'y'),
        "short\r" + std::string(120, 'z') + " end",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Dialog_Reset();
        Dialog_ShowMessageAsync("Caption", text.c_str());
        DialogLayout l;
        DialogWindow_Layout(DIALOG_MESSAGE, WIDTH, HEIGHT, &l);
        ASSERT_GT(l.lines.size(), 1u);
        std::string joined;
        for (const std::string& line : l.lines) {
            EXPECT_LE(DebugOverlay_TextWidth(line.c_str(), (int)line.size()) * l.scale, l.box.w - 12 * l.scale)
                << line;
            joined += line;
        }
        std::string expected;
        for (char c : text)
            if (c != ' ' && c != '\r') expected += c;
        std::string got;
        for (char c : joined)
            if (c != ' ') got += c;
        EXPECT_EQ(got, expected);
        AsyncRequest_FreeAll();
    }
}

// Another back end's dialogs are not the window's to draw or answer.
TEST_F(DialogWindowTest, OnlyTheWindowsBackEndDrawsAndTakesEvents)
{
    Dialog_SetBackend(previous);
    Dialog_ShowMessageAsync("c", "m");
    uint32_t background = Pixel(WIDTH / 2, HEIGHT / 2);
    DialogWindow_Draw(false);
    EXPECT_EQ(Pixel(WIDTH / 2, HEIGHT / 2), background);
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_RETURN;
    EXPECT_FALSE(DialogWindow_HandleEvent(event));
}

}  // namespace
