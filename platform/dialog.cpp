// MessageBoxA on a display: a small modal window with the text, drawn with
// Xft in a Japanese-capable font, and an OK button. While it is open the
// thread's other messages are still dispatched, so the saver keeps ticking.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/x11.h"

namespace {

// State of the one open box, shared by x11MessageBox and x11DialogEvent. x11MessageBox lays it
// out, owns it on its stack and tears it down. x11DialogEvent paints it and sets pressed and done
// from the window's events. Every coordinate is in window pixels.
struct MessageDialog {
    Window window;
    XftDraw* draw;
    XftFont* font;
    XftColor ink, face, frame;
    std::vector<std::string> lines;
    int width, height;
    int buttonX, buttonY, buttonWidth, buttonHeight;
    // Set when Button1 went down inside the button. A release counts only while this is set, so
    // pressing outside and releasing inside does nothing.
    bool pressed;
    // Set by x11DialogEvent and read by the modal loop's wait predicate, so the box ends at the
    // next look after a click, a key or a close request.
    bool done;
};

// Points at the dialog of the running x11MessageBox, and is null otherwise. It is set only once
// the window and Xft resources exist and cleared before they are freed, so x11DialogEvent never
// sees a half-made box.
MessageDialog* openDialog;

const int margin = 20;

// Returns the advance (xOff), the distance the pen moves rather than the inked width, which is
// what sizing the box and centring the label need.
int textWidth(XftFont* font, const std::string& text) {
    XGlyphInfo extents;
    XftTextExtentsUtf8(x11.display, font, reinterpret_cast<const FcChar8*>(text.data()),
                       int(text.size()), &extents);
    return extents.xOff;
}

// Redraws everything: clears to the white background, then draws the lines one lineHeight apart
// with the first baseline at margin plus ascent. Then it draws the button as a dark rectangle with
// the light face inset one pixel inside it, and finally the label.
void paint(MessageDialog* dialog) {
    XClearWindow(x11.display, dialog->window);
    int lineHeight = dialog->font->ascent + dialog->font->descent;
    int y = margin + dialog->font->ascent;
    for (const std::string& line : dialog->lines) {
        XftDrawStringUtf8(dialog->draw, &dialog->ink, dialog->font, margin, y,
                          reinterpret_cast<const FcChar8*>(line.data()), int(line.size()));
        y += lineHeight;
    }
    XftDrawRect(dialog->draw, &dialog->frame, dialog->buttonX, dialog->buttonY,
                unsigned(dialog->buttonWidth), unsigned(dialog->buttonHeight));
    XftDrawRect(dialog->draw, &dialog->face, dialog->buttonX + 1, dialog->buttonY + 1,
                unsigned(dialog->buttonWidth - 2), unsigned(dialog->buttonHeight - 2));
    const std::string ok = "OK";
    // The label is centred: a baseline at buttonY + (buttonHeight + ascent - descent) / 2 puts the
    // middle of the glyph box at the button's middle. For height 30, ascent 14 and descent 4, the
    // baseline is 20 down and the glyphs span 6 to 24, around 15.
    XftDrawStringUtf8(dialog->draw, &dialog->ink, dialog->font,
                      dialog->buttonX + (dialog->buttonWidth - textWidth(dialog->font, ok)) / 2,
                      dialog->buttonY + (dialog->buttonHeight + dialog->font->ascent -
                                         dialog->font->descent) / 2,
                      reinterpret_cast<const FcChar8*>(ok.data()), int(ok.size()));
    // Flushes so the drawing reaches the server now rather than at the loop's next read.
    XFlush(x11.display);
}

// Half-open test: with buttonX 60 and width 80, x from 60 to 139 hits and 140 misses.
bool onButton(const MessageDialog* dialog, int x, int y) {
    return x >= dialog->buttonX && x < dialog->buttonX + dialog->buttonWidth &&
           y >= dialog->buttonY && y < dialog->buttonY + dialog->buttonHeight;
}

}  // namespace

Window x11DialogWindow() { return openDialog ? openDialog->window : None; }

// True when the event was for the box's window, even if it is ignored, so the caller drops it.
// False when no box is open or the event is for another window.
bool x11DialogEvent(XEvent* event) {
    MessageDialog* dialog = openDialog;
    if (!dialog || event->xany.window != dialog->window) return false;
    switch (event->type) {
    case Expose:
        // Only the last Expose of a series (count 0) paints, and paint redraws the whole window,
        // so one series costs one redraw.
        if (event->xexpose.count == 0) paint(dialog);
        break;
    case ButtonPress:
        // A press arms the button only when it is Button1 on the button; any other press disarms
        // it.
        dialog->pressed = event->xbutton.button == Button1 &&
                          onButton(dialog, event->xbutton.x, event->xbutton.y);
        break;
    case ButtonRelease:
        // Whatever the release, pressed is cleared afterwards, so a drag off the button cancels
        // the click.
        if (dialog->pressed && onButton(dialog, event->xbutton.x, event->xbutton.y))
            dialog->done = true;
        dialog->pressed = false;
        break;
    case KeyPress: {
        // Index 0 gives the unshifted keysym, so Shift does not change which keys close the box.
        KeySym symbol = XLookupKeysym(&event->xkey, 0);
        if (symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_Escape ||
            symbol == XK_space)
            dialog->done = true;
        break;
    }
    case ClientMessage:
        dialog->done = true;  // the window manager's close button
        break;
    }
    return true;
}

// Always returns IDOK and ignores the type. It lays the box out, creates and shows its window, and
// runs a modal loop until done or a quit message. Then it frees everything in reverse order.
int x11MessageBox(const std::string& text, const std::string& caption, UINT) {
    if (openDialog) return IDOK;  // one box at a time
    MessageDialog dialog = MessageDialog();
    // Splits on '\n': "a\nb" gives "a" and "b", a trailing newline gives a last empty line, and
    // empty text gives one empty line.
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        dialog.lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Falls back to any sans-serif font. With neither font, no window is made and the text goes to
    // standard error instead.
    dialog.font = XftFontOpenName(x11.display, x11.screen, "IPAGothic,IPAPGothic,sans-serif:size=13");
    if (!dialog.font) dialog.font = XftFontOpenName(x11.display, x11.screen, "sans-serif");
    if (!dialog.font) {
        fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return IDOK;
    }
    int textAreaWidth = 0;
    for (const std::string& line : dialog.lines)
        textAreaWidth = std::max(textAreaWidth, textWidth(dialog.font, line));
    int lineHeight = dialog.font->ascent + dialog.font->descent;
    dialog.buttonWidth = 80;
    dialog.buttonHeight = lineHeight + 12;
    // The text area is at least 200 pixels wide, so text 150 wide gives a 240-pixel window.
    dialog.width = std::max(textAreaWidth, 200) + 2 * margin;
    // The height is margin, text lines, margin, button, margin. Two lines with lineHeight 18 and a
    // 30-pixel button give 20 + 36 + 20 + 30 + 20 = 126.
    dialog.height = margin + lineHeight * int(dialog.lines.size()) + margin + dialog.buttonHeight + margin;
    dialog.buttonX = (dialog.width - dialog.buttonWidth) / 2;
    dialog.buttonY = dialog.height - margin - dialog.buttonHeight;

    // Above a full-screen saver only an unmanaged window can be seen.
    bool overSaver = false;
    // Any live window holding the input grab counts as the saver being up.
    for (PlatformWindow* window : platform.windows)
        overSaver = overSaver || (window->alive && window->inputGrabbed);
    int screenWidth = DisplayWidth(x11.display, x11.screen);
    int screenHeight = DisplayHeight(x11.display, x11.screen);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = WhitePixel(x11.display, x11.screen);
    attributes.override_redirect = overSaver ? True : False;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask;
    // Centred on the screen with a one-pixel border. override_redirect keeps the window manager
    // from placing or decorating the window.
    dialog.window = XCreateWindow(x11.display, x11.root, (screenWidth - dialog.width) / 2,
                                  (screenHeight - dialog.height) / 2, unsigned(dialog.width),
                                  unsigned(dialog.height), 1, CopyFromParent, InputOutput,
                                  CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                                  &attributes);
    XStoreName(x11.display, dialog.window, caption.c_str());
    XChangeProperty(x11.display, dialog.window, x11.netNameAtom, x11.utf8Atom, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(caption.data()),
                    int(caption.size()));
    // The full text also goes on the window as a UTF-8 property, so other clients can read what
    // the box says.
    Atom textAtom = XInternAtom(x11.display, "_MAZESAVER_MESSAGE", False);
    XChangeProperty(x11.display, dialog.window, textAtom, x11.utf8Atom, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XClassHint hint;
    hint.res_name = const_cast<char*>("mazesaver-message");
    hint.res_class = const_cast<char*>("Mazesaver-message");
    XSetClassHint(x11.display, dialog.window, &hint);
    Atom deleteAtom = XInternAtom(x11.display, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW registered, the window manager sends a ClientMessage on close instead
    // of ending the connection, and x11DialogEvent treats that message as OK.
    XSetWMProtocols(x11.display, dialog.window, &deleteAtom, 1);

    Visual* visual = DefaultVisual(x11.display, x11.screen);
    Colormap colormap = DefaultColormap(x11.display, x11.screen);
    dialog.draw = XftDrawCreate(x11.display, dialog.window, visual, colormap);
    XftColorAllocName(x11.display, visual, colormap, "black", &dialog.ink);
    XftColorAllocName(x11.display, visual, colormap, "#d8d8d8", &dialog.face);
    XftColorAllocName(x11.display, visual, colormap, "#404040", &dialog.frame);
    XMapRaised(x11.display, dialog.window);
    // The sync makes the server process the map before focus is asked for, because focus on an
    // unviewable window is an X error.
    XSync(x11.display, False);
    XSetInputFocus(x11.display, dialog.window, RevertToPointerRoot, CurrentTime);
    // Only from here on does x11DialogEvent act on the box's events.
    openDialog = &dialog;

    // The modal loop: the box's own events, and every other message of the
    // thread dispatched as usual, through the same wait as GetMessageA. A
    // quit message ends the box and is put back for the program's own loop.
    for (;;) {
        MSG message;
        // The predicate lets the wait end as soon as x11DialogEvent sets done. A result of zero or
        // less ends the box.
        int got = platformNextMessage(
            &message, [](void* box) { return static_cast<MessageDialog*>(box)->done; }, &dialog);
        if (got <= 0) break;
        if (message.message == WM_QUIT) {
            // The quit is posted again so the program's own message loop still sees it and exits
            // with the same code.
            PostQuitMessage(int(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Cleared before anything is freed, so no event reaches a dialog that is being torn down.
    openDialog = nullptr;
    XftColorFree(x11.display, visual, colormap, &dialog.ink);
    XftColorFree(x11.display, visual, colormap, &dialog.face);
    XftColorFree(x11.display, visual, colormap, &dialog.frame);
    XftDrawDestroy(dialog.draw);
    XftFontClose(x11.display, dialog.font);
    XDestroyWindow(x11.display, dialog.window);
    // The focus goes back to the saver when one wants the keyboard, so that
    // keys keep reaching it even while another client holds the grab.
    XSetInputFocus(x11.display, x11.grabWindow != None ? x11.grabWindow : PointerRoot,
                   RevertToPointerRoot, CurrentTime);
    // Syncs so the window is gone and focus has moved before the caller continues.
    XSync(x11.display, False);
    return IDOK;
}
