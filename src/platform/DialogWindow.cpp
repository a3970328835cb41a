// The dialogs of a game in a window: see the header.
#include "platform/DialogWindow.h"

#include <algorithm>
#include <cstring>

#include "gfx/DebugOverlay.h"
#include "gpu/GPUApply.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "platform/DialogState.h"
#include "platform/HostSignals.h"
#include "platform/ShellHooks.h"

// Drawn from the bottom up: the message box over the others.
static const DialogKind DRAW_ORDER[] = {DIALOG_INPUT_QUERY, DIALOG_QUESTION, DIALOG_LOGIN, DIALOG_MESSAGE};

// A vertex colour word of 0xRRGGBB, opaque.
static uint32_t Word(unsigned rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// Breaks at CR, LF or the pair CR LF, which counts as one break, and turns tabs into blanks. A
// break at the very end adds no line: "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps the empty
// line in the middle. An empty text still gives one empty line.
static std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
        } else {
            line += c == '\t' ? ' ' : c;
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

static int Width(const std::string& text, int scale)
{
    return DebugOverlay_TextWidth(text.c_str(), (int)text.size()) * scale;
}

// The overlay font's width is the sum of its characters' widths, so a cut
// walks the text once, and only as far as the room it fills; the texts come
// from C strings (no NUL inside).
static int CharWidth(char c, int scale) { return DebugOverlay_TextWidth(&c, 1) * scale; }

size_t DialogWindow_FitHead(const std::string& text, int scale, int maxWidth)
{
    int width = 0;
    size_t n = 0;
    while (n < text.size() && width + CharWidth(text[n], scale) <= maxWidth) width += CharWidth(text[n++], scale);
    return n;
}

// Adds characters from the end backwards. When not even the last one fits the result is
// text.size(), which substr accepts and answers with an empty string.
size_t DialogWindow_FitTail(const std::string& text, int scale, int maxWidth)
{
    int width = 0;
    size_t first = text.size();
    while (first > 0 && width + CharWidth(text[first - 1], scale) <= maxWidth)
        width += CharWidth(text[--first], scale);
    return first;
}

// A line's width, measured no further than the limit (a wider line counts
// as limit + 1).
static int WidthUpTo(const std::string& text, int scale, int limit)
{
    // limit + 1 is enough for the layout and the labels, which cap the result again; the full
    // width is measured only for a line known to fit.
    size_t n = DialogWindow_FitHead(text, scale, limit);
    return n < text.size() ? limit + 1 : Width(text, scale);
}

// The lines broken to fit the width: at the last blank that fits, else
// inside a word too long for it. Nothing is cut off but the lines past the
// limit, which are never measured.
static std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int width, int scale, size_t limit)
{
    std::vector<std::string> wrapped;
    for (const std::string& line : lines) {
        size_t at = 0;
        for (;;) {
            // Tested before each piece, so a very long text costs no more than the lines that are
            // kept.
            if (wrapped.size() >= limit) return wrapped;
            int used = 0;
            size_t end = at;
            while (end < line.size() && used + CharWidth(line[end], scale) <= width) used += CharWidth(line[end++], scale);
            // The rest of the line fits. An empty line comes here at once and is kept as an empty
            // piece, so blank lines in the text survive.
            if (end >= line.size()) {
                wrapped.push_back(line.substr(at));
                break;
            }
            // end is the first character without room. The search starts on it because a blank
            // there is a valid break: with room for five characters "hello world" breaks at index
            // 5, and with room for eight it walks back from 8 to the same place.
            size_t blank = end;
            while (blank > at && line[blank] != ' ') blank--;
            bool atBlank = blank > at;
            // Inside a word at least one character is taken, even when the width is less than one
            // character; otherwise at would stand still and the loop would not end.
            size_t cut = atBlank ? blank : std::max(end, at + 1);
            wrapped.push_back(line.substr(at, cut - at));
            // The blank at the break is dropped, so the next piece starts with the character after
            // it.
            at = atBlank ? cut + 1 : cut;
        }
    }
    return wrapped;
}

// Pure arithmetic on the view and the screen size, run afresh for each drawing and each click, so
// a button is hit where it was drawn. The labels may point into the view's own yes and no strings,
// so a layout must not be kept across a change to the view.
void DialogWindow_Layout(DialogKind kind, int screenWidth, int screenHeight, DialogLayout* layout)
{
    const DialogView& view = g_Dialog.views[kind];
    DialogLayout& l = *layout;
    l = DialogLayout{};
    l.scale = screenHeight >= 400 ? 2 : 1;
    int s = l.scale, pad = 6 * s;
    l.lineHeight = std::max(DebugOverlay_LineHeight(), 8) * s;
    int lineH = l.lineHeight;
    if (kind != DIALOG_LOGIN && !view.prompt.empty()) l.lines = SplitLines(view.prompt);
    if (kind == DIALOG_LOGIN) l.lines = {"User name:", "Password:"};
    l.fieldCount = kind == DIALOG_INPUT_QUERY ? 1 : kind == DIALOG_LOGIN ? 2 : 0;
    l.buttonCount = kind == DIALOG_QUESTION || kind == DIALOG_LOGIN ? 2 : 1;
    bool titled = kind == DIALOG_QUESTION;
    l.labels[0] = titled ? (view.yes.empty() ? "Yes" : view.yes.c_str()) : "OK";
    l.labels[1] = titled ? (view.no.empty() ? "No" : view.no.c_str()) : "Cancel";

    int margin = 4 * s;
    // The room for text between margins and padding. On a screen of 640 by 480 the scale is 2, pad
    // 12 and margin 8, which gives 640 - 16 - 24 = 600; two buttons then get (600 - 12) / 2 = 294
    // each at most.
    int widest = std::max(screenWidth - 2 * margin - 2 * pad, 0);
    // Buttons share the screen's width at most.
    int buttonRoom = std::max((widest - (l.buttonCount - 1) * pad) / l.buttonCount, 1);
    int buttonW = 0;
    for (int i = 0; i < l.buttonCount; i++)
        buttonW = std::max(buttonW, WidthUpTo(l.labels[i], s, buttonRoom) + 4 * pad);
    // Both buttons take the width of the wider label plus its padding, cut to the room so that the
    // row stays inside the box.
    buttonW = std::min(buttonW, buttonRoom);
    int buttonH = lineH + pad;
    int fieldH = lineH + pad;
    int fieldW = l.fieldCount > 0 ? 160 * s : 0;
    int content = std::max({WidthUpTo(view.title, s, widest), fieldW,
                            l.buttonCount * buttonW + (l.buttonCount - 1) * pad});
    for (const std::string& line : l.lines) content = std::max(content, WidthUpTo(line, s, widest));
    // On the 640 pixel screen a line that is too wide counts as 601, and 601 + 24 is cut to 624,
    // the screen less its margins.
    l.box.w = std::min(content + 2 * pad, std::max(screenWidth - 2 * margin, 0));

    // A text wider than the box is wrapped to it; one too long for the
    // screen keeps the lines that fit.
    int fixed = buttonH + 4 * pad + (lineH + pad) + (kind == DIALOG_LOGIN ? 0 : l.fieldCount * (fieldH + pad));
    if (kind == DIALOG_LOGIN) fixed += 2 * (fieldH + pad);
    // The lines left for the text after title, fields and buttons, at least one. For a message on
    // a 480 pixel high screen with 16 pixel lines, fixed is 28 + 48 + 28 = 104 and the room is
    // (480 - 16 - 104) / 16 = 22.
    int room = std::max((screenHeight - 2 * margin - fixed) / lineH, 1);
    // One line more than there is room for is asked for: getting it is the sign that the text was
    // cut, without wrapping the rest.
    if (kind != DIALOG_LOGIN) l.lines = WrapLines(l.lines, std::max(l.box.w - 2 * pad, 1), s, (size_t)room + 1);
    if (kind != DIALOG_LOGIN && (int)l.lines.size() > room) {
        l.lines.resize((size_t)room);
        // The last line that fits gives way to the dots, so a room of 22 shows 21 lines of text.
        l.lines.back() = "...";
    }
    int textH = kind == DIALOG_LOGIN ? 0 : (int)l.lines.size() * lineH;
    // This sum has to match the walk down y below, part for part. The login's two lines are labels
    // standing above their fields, so they count here as 2 * lineH and not as text.
    l.box.h = (lineH + pad) + pad + textH + (l.lines.empty() || kind == DIALOG_LOGIN ? 0 : pad) +
              l.fieldCount * (fieldH + pad) + (kind == DIALOG_LOGIN ? 2 * lineH : 0) + buttonH + pad;
    // A box larger than the screen starts at the left or top edge, which keeps its title in sight.
    l.box.x = std::max((screenWidth - l.box.w) / 2, 0);
    l.box.y = std::max((screenHeight - l.box.h) / 2, 0);

    l.titleBar = {l.box.x, l.box.y, l.box.w, lineH + pad};
    l.titleX = l.box.x + pad;
    l.titleY = l.box.y + pad / 2;
    l.textX = l.box.x + pad;
    l.textY = l.titleBar.y + l.titleBar.h + pad;
    int y = l.textY + textH + (l.lines.empty() || kind == DIALOG_LOGIN ? 0 : pad);
    for (int i = 0; i < l.fieldCount; i++) {
        if (kind == DIALOG_LOGIN) y += lineH;  // the field's label
        l.fields[i] = {l.box.x + pad, y, l.box.w - 2 * pad, fieldH};
        y += fieldH + pad;
    }
    // Buttons are placed from the right edge inwards, last one first, so button 0 (OK or Yes)
    // stands on the left.
    int x = l.box.x + l.box.w - pad;
    for (int i = l.buttonCount - 1; i >= 0; i--) {
        x -= buttonW;
        l.buttons[i] = {x, y, buttonW, buttonH};
        x -= pad;
    }
}

static void Fill(unsigned rgb, const DialogRect& r)
{
    DebugOverlay_FillRect(Word(rgb), (float)r.x, (float)r.y, (float)r.w, (float)r.h);
}

// Draws the whole characters that fit maxWidth and leaves out the rest, so a long title or label
// stays within its part.
static void Text(unsigned rgb, const std::string& text, int x, int y, int scale, int maxWidth)
{
    int n = (int)DialogWindow_FitHead(text, scale, maxWidth);
    DebugOverlay_DrawText(Word(rgb), text.c_str(), n, (float)x, (float)y, (float)scale, (float)scale);
}

static void DrawView(DialogKind kind, int width, int height)
{
    const DialogView& view = g_Dialog.views[kind];
    DialogLayout l;
    DialogWindow_Layout(kind, width, height, &l);
    int s = l.scale, pad = 6 * s, inner = l.box.w - 2 * pad;
    // A black rectangle one scale unit larger on each side; the body drawn over it leaves the rim
    // as a frame.
    Fill(0x000000, {l.box.x - s, l.box.y - s, l.box.w + 2 * s, l.box.h + 2 * s});
    Fill(DIALOG_BODY_COLOUR, l.box);
    Fill(DIALOG_TITLE_COLOUR, l.titleBar);
    Text(0xFFFFFF, view.title, l.titleX, l.titleY, s, inner);
    if (kind != DIALOG_LOGIN) {
        for (size_t i = 0; i < l.lines.size(); i++)
            Text(0x000000, l.lines[i], l.textX, l.textY + (int)i * l.lineHeight, s, inner);
    }
    for (int i = 0; i < l.fieldCount; i++) {
        const DialogRect& field = l.fields[i];
        // The label goes into the line the layout keeps free above each login field.
        if (kind == DIALOG_LOGIN) Text(0x000000, l.lines[(size_t)i], field.x, field.y - l.lineHeight, s, inner);
        Fill(DIALOG_FIELD_COLOUR, field);
        const std::string& typed = i == 0 ? view.field : view.field2;
        // The stars follow the byte length, so a character of two UTF-8 bytes shows as two. The
        // text itself stays in the view unchanged.
        std::string shown = kind == DIALOG_LOGIN && i == 1 ? std::string(typed.size(), '*') : typed;
        int textX = field.x + pad / 2, textY = field.y + pad / 2;
        // The end of a long text stays in sight.
        shown = shown.substr(DialogWindow_FitTail(shown, s, field.w - pad));
        Text(0x000000, shown, textX, textY, s, field.w - pad);
        // A sole field has the caret whatever focus says, since Tab flips focus for the input
        // query as well.
        bool focused = l.fieldCount == 1 || g_Dialog.focus == i;
        if (focused) Fill(0x000000, {textX + Width(shown, s), textY, s, l.lineHeight - s});
    }
    for (int i = 0; i < l.buttonCount; i++) {
        const DialogRect& button = l.buttons[i];
        Fill(DIALOG_BUTTON_COLOUR, button);
        // Capped at the button's width so that the centring offset below cannot become negative.
        int labelW = std::min(WidthUpTo(l.labels[i], s, button.w), button.w);
        Text(0x000000, l.labels[i], button.x + (button.w - labelW) / 2, button.y + pad / 2, s, button.w);
    }
}

void DialogWindow_MakeTextures()
{
    if (!GR_Device().graphicsUp) return;
    GLTexture* textures[] = {GR_Texture_Get(GR_Device().whiteTexture), GR_Texture_Get(DebugOverlay_FontTexture())};
    for (GLTexture* texture : textures)
        if (texture != nullptr && !TextureIsRealised(texture)) RealiseTexture(texture, true);
}

void DialogWindow_Draw(bool present)
{
    if (Dialog_GetBackend() != &DialogBackend_Window || !Dialog_AnyVisible() || !GR_Device().graphicsUp) return;
    int width = GR_Display_GetWidth(), height = GR_Display_GetHeight();
    // What the game has batched so far must be drawn with its own framebuffer, viewport and flip
    // before those change below.
    VertexBatch_Flush();
    int viewport[4];
    memcpy(viewport, GR_Device().viewport, sizeof viewport);
    int flip = GR_Apply().yFlipSign;
    // Over the screen even while the game draws into a surface.
    bool pushed = PushFramebuffer();
    SetCurrentFramebuffer(ShellHooks.screenFramebuffer != nullptr ? ShellHooks.screenFramebuffer() : 0);
    GR_Apply().yFlipSign = 1;
    GR_SetViewport(0, 0, width, height);
    DebugOverlay_Begin();
    for (DialogKind kind : DRAW_ORDER)
        if (g_Dialog.views[kind].visible) DrawView(kind, width, height);
    DebugOverlay_End();
    // The dialogs' own batch goes out while the screen is still the target, before the picture is
    // presented and the game's state comes back.
    VertexBatch_Flush();
    if (present && ShellHooks.present != nullptr) ShellHooks.present();
    // Undone in step with the push: without a successful push there is nothing of ours to pop.
    if (pushed) PopFramebuffer();
    GR_Apply().yFlipSign = flip;
    GR_SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// The view that takes the input: the topmost visible one.
static bool TopView(DialogKind* kind)
{
    for (int i = DIALOG_KIND_COUNT - 1; i >= 0; i--) {
        if (g_Dialog.views[DRAW_ORDER[i]].visible) {
            *kind = DRAW_ORDER[i];
            return true;
        }
    }
    return false;
}

int DialogWindow_FocusedField() { return g_Dialog.focus; }

// The index is the layout's: 0 is OK or Yes, and Return passes 0 too. The input query and the
// message have one button, so their index is not looked at.
static void PressButton(DialogKind kind, int button)
{
    switch (kind) {
    case DIALOG_INPUT_QUERY: Dialog_PressInputOK(); break;
    case DIALOG_QUESTION: Dialog_PressQuestion(button == 0); break;
    case DIALOG_MESSAGE: Dialog_PressMessage(0); break;
    default:
        if (button == 0) Dialog_PressLoginOK();
        else Dialog_PressLoginCancel();
        break;
    }
}

// Null for a kind without a field, which the callers test before they write. The input query has
// one field and ignores focus.
static std::string* FocusedText(DialogKind kind)
{
    if (kind == DIALOG_INPUT_QUERY) return &g_Dialog.views[kind].field;
    if (kind == DIALOG_LOGIN) return g_Dialog.focus == 0 ? &g_Dialog.views[kind].field : &g_Dialog.views[kind].field2;
    return nullptr;
}

// Drops the text's last character (its UTF-8 bytes).
static void Backspace(std::string* text)
{
    while (!text->empty()) {
        unsigned char last = (unsigned char)text->back();
        text->pop_back();
        // Continuation bytes have the form 10xxxxxx, so removal goes on until a byte of another
        // form has gone. For C3 A9, A9 is dropped and the loop continues, then C3 is dropped and
        // ends it.
        if ((last & 0xC0) != 0x80) break;
    }
}

static void Click(DialogKind kind, int x, int y)
{
    int width = GR_Display_GetWidth(), height = GR_Display_GetHeight();
    // Window points to screen pixels.
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    if (ShellHooks.windowExists != nullptr && ShellHooks.windowExists() && ShellHooks.windowSize != nullptr)
        ShellHooks.windowSize(&pointsW, &pointsH, &pixelsW, &pixelsH);
    // Without a window the sizes stay 0 and the point is taken as pixels. With 800 points over
    // 1600 pixels, x 100 becomes 200; the product is formed in 64 bits so that it cannot overflow.
    if (pointsW > 0 && pointsH > 0) {
        x = (int)((int64_t)x * pixelsW / pointsW);
        y = (int)((int64_t)y * pixelsH / pointsH);
    }
    DialogLayout l;
    DialogWindow_Layout(kind, width, height, &l);
    for (int i = 0; i < l.buttonCount; i++) {
        if (l.buttons[i].Contains(x, y)) {
            PressButton(kind, i);
            return;
        }
    }
    for (int i = 0; i < l.fieldCount; i++)
        if (l.fields[i].Contains(x, y)) g_Dialog.focus = i;
}

// While a view is up, mouse, key, text and touch events count as taken even when they do nothing,
// which keeps them from the game. Other events, such as those of the window itself, return false.
bool DialogWindow_HandleEvent(const SDL_Event& event)
{
    DialogKind kind;
    if (Dialog_GetBackend() != &DialogBackend_Window || !TopView(&kind)) return false;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) Click(kind, event.button.x, event.button.y);
        return true;
    case SDL_TEXTINPUT:
        if (std::string* text = FocusedText(kind)) *text += event.text.text;
        return true;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: PressButton(kind, 0); break;
        case SDLK_ESCAPE: Dialog_PressCancel(kind); break;
        case SDLK_TAB: g_Dialog.focus = 1 - g_Dialog.focus; break;
        case SDLK_BACKSPACE:
            if (std::string* text = FocusedText(kind)) Backspace(text);
            break;
        default: break;
        }
        return true;
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: return true;
    default: return false;
    }
}

static bool HasField(DialogKind kind) { return kind == DIALOG_INPUT_QUERY || kind == DIALOG_LOGIN; }

// Typing starts in the first field. SDL sends text events only while text input is on, so it is
// switched on for the kinds that have a field.
static void WindowShow(DialogKind kind)
{
    g_Dialog.focus = 0;
    if (HasField(kind)) SDL_StartTextInput();
}

// One round of a blocking dialog's wait: take events, give up if nobody can answer, else draw and
// sleep 16 ms, which makes at most about 62 rounds a second.
static void WindowWait(DialogKind kind)
{
    if (ShellHooks.pumpEvents != nullptr) ShellHooks.pumpEvents();
    // Before the graphics are up (a game that does not load) nothing can be
    // drawn: the caller has logged the text.
    bool terminated = ShellHooks.terminated == nullptr || ShellHooks.terminated();
    // A missing terminated hook counts as terminated, so without a shell the dialog is cancelled
    // and does not wait for an answer that cannot come.
    if (terminated || HostSignals_Pending() || !GR_Device().graphicsUp) {
        Dialog_PressCancel(kind);
        return;
    }
    DialogWindow_Draw(true);
    SDL_Delay(16);
}

static void WindowHide(DialogKind)
{
    // Goes by the views still visible and not by the kind hidden: closing a message over an input
    // query leaves typing on.
    if (!g_Dialog.views[DIALOG_INPUT_QUERY].visible && !g_Dialog.views[DIALOG_LOGIN].visible) SDL_StopTextInput();
}

static void Nothing(DialogKind) {}

const DialogBackend DialogBackend_Window = {WindowShow, WindowWait, Nothing, WindowHide};
