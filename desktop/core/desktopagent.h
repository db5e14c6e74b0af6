// The desktop agent: the two global shortcuts, text capture and replacement through the clipboard,
// the tap translation flow (selection, typing and hover buttons) and the result bubble. It makes
// every desktop decision over a Platform; the backend only carries them out.
//
// Everything runs on the UI thread: the backend delivers timers, hotkeys and hook notices through
// handleMessage(), the `vesk/desktop` calls through handleDesktopCall(), and the `vesk/translate`
// replies arrive on the UI thread's executor.
//
// The program builds it once its main window exists and routes `vesk/desktop` to it:
//
//   DesktopAgent agent(platform, messenger, &uiExecutor);
//   messenger.setHandler(channels::kDesktopChannel,
//       [&](const channels::MethodCall& c, channels::Responder r) { agent.handleDesktopCall(c, std::move(r));
//       }, &uiExecutor);
//
// and removes that handler before the agent is destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "channels/channels.h"
#include "channels/translatechannel.h"
#include "desktop/core/hotkeys.h"
#include "desktop/core/overlaywindow.h"
#include "desktop/core/platform.h"
#include "desktop/core/regionselect.h"
#include "desktop/core/worker.h"

namespace quillara::desktop {

// Timers of the main window.
enum AgentTimer : uint32_t {
    kTimerWaitModifiers = 0x4B01,     // 20 ms, repeating: wait for the shortcut's modifiers to go up
    kTimerPollClipboard = 0x4B02,     // 20 ms, repeating: wait for the copy to reach the clipboard
    kTimerRestoreClipboard = 0x4B03,  // 400 ms: put the user's clipboard back after a paste
    kTimerHoverRest = 0x4B04,         // 50 ms: the pointer has rested
    kTimerTypingPause = 0x4B05,       // 1500 ms: the user stopped typing
    kTimerTripleClick = 0x4B06,       // 150 ms: copy after a synthetic triple-click
    kTimerForegroundWatch = 0x4B07,   // 250 ms, repeating: the typing button's window still in front?
};

using OptionalText = std::optional<std::u16string>;
using CaptureCallback = std::function<void(const OptionalText&)>;
using TranslationCallback = std::function<void(const OptionalText&)>;

// What recognising the text of a picture gave: the text (empty when there is none), or a failure.
struct RecognizedText {
    bool ok = false;
    std::u16string text;  // lines separated by '\n'
    std::string problem;  // for the log when !ok
};
// Shortcut 3's text recognition, given by the program: called on the UI thread with the region's
// picture, it returns the work that recognises it, which runs on the agent's worker thread.
using RecognizeJob = std::function<RecognizedText()>;
using TextRecognizer = std::function<RecognizeJob(Bitmap picture)>;

// The user's clipboard as saved before a capture: every format as bytes, or only its text when the
// whole content is too large to keep.
struct SavedClipboard {
    bool textOnly = false;
    std::vector<std::pair<ClipboardFormat, std::string>> formats;  // whole save
    OptionalText text;                                             // text-only save
};

class DesktopAgent : public MessageSink {
public:
    // Above this many bytes the clipboard is saved as text only.
    static constexpr size_t kMaxSavedClipboardBytes = 64u << 20;

    // Builds the agent: the `vesk/translate` channel on `messenger` (replies run on `ui`), the
    // shortcuts from the settings, the four overlays, hotkey registration, accessibility and the
    // hook thread.
    DesktopAgent(Platform& platform, channels::Messenger& messenger, channels::Executor* ui);
    // Tears down: recording hook, hotkeys, timers, hook thread, accessibility, the pending record
    // reply (dropped unanswered), the overlays.
    ~DesktopAgent() override;
    DesktopAgent(const DesktopAgent&) = delete;
    DesktopAgent& operator=(const DesktopAgent&) = delete;

    // Timers, hotkeys and hook notices; true when the message was the agent's.
    bool handleMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

    // One call on `vesk/desktop`. Only "recordHotkey" keeps its responder for later.
    void handleDesktopCall(const channels::MethodCall& call, channels::Responder respond);

    // Asks the application logic for the translation of `text`; `done` runs once on the UI thread
    // with the translation, or with nothing on any failure. `source` says where the text came from
    // and whether the history may keep it. With a `stream` number, the application logic also
    // sends the translation as it arrives ("partialTranslation" on `vesk/desktop`).
    struct TextSource {
        const char* origin = channels::TranslateTag::kDefaultOrigin;  // shortcut1, shortcut2, selection,
                                                                      // typing, hover
        bool isPrivate = false;  // from a password field or a password manager's clipboard
    };
    void requestTranslation(const std::u16string& text, TextSource source, TranslationCallback done,
                            uint32_t stream = 0);
    // The bubble's translation is no longer wanted (a new shortcut press, the bubble dismissed,
    // quitting): the application logic stops it.
    void cancelBubbleTranslation();

    // Shortcut 3 recognises text with this; without one (or without the backend's screen capture)
    // the shortcut only rings the bell.
    void setTextRecognizer(TextRecognizer recognizer) { m_recognizer = std::move(recognizer); }

    // Shortcuts.
    std::array<HotkeyBinding, kHotkeyCount> loadHotkeys();
    void applyHotkeys();
    void startRecording(int32_t id, channels::Responder reply);
    void endRecording();
    void onRecordedKey(int32_t key, int32_t modifiers);
    void resetHotkeys();
    // Every shortcut's hotkey unregistered.
    void unregisterHotkeys();
    channels::Value shortcutList() const;

    // Capture and replacement.
    // `origin` names the user's action for the history; the callback finds it, with whether the
    // text is private, in m_captureSource.
    void beginCapture(bool selectAll, const char* origin, CaptureCallback callback);
    void startCopy();
    void pollClipboard();
    void finishCapture(bool hadText);
    void replaceWithTranslation(const OptionalText& captured);

    // Tap flow.
    void fire(int32_t id);
    CaptureCallback showPopupTranslation(Point anchor);
    void hoverCheck();
    void hoverTranslate(Point point);
    OptionalText uiaTextAt(Point point);
    // Where the typing button goes: the box whose top-left corner is its anchor above the caret (the
    // caret itself, or the part of the focused field's top edge at its right end where the button
    // sits); its bottom is the anchor when there is no room above. Nothing when neither is known.
    std::optional<Rect> caretAnchor(int32_t buttonWidth);
    void typingPause();
    void relabel();
    void setLang(std::string lang);
    // Hides the result bubble for good: the translation it waits for is stopped, and its answer, should
    // it still come, shows nothing.
    void dismissBubble();
    // The bubble's copy controls: the whole translation, or the recognised text above it, onto the
    // clipboard.
    void copyBubbleText(bool recognised = false);
    // Shortcut 3: the region selection on the monitor with the pointer, then the recognised text
    // and its translation in the bubble next to the region.
    void translateScreenRegion();
    void recognizeRegion(ScreenImage region);
    void showRecognized(uint32_t request, Point anchor, const RecognizedText& result);

    // State, for the scenario runner and the tests.
    const std::array<HotkeyBinding, kHotkeyCount>& hotkeys() const { return m_hotkeys; }
    const std::array<bool, kHotkeyCount>& registered() const { return m_registered; }
    const std::string& lang() const { return m_lang; }
    bool busy() const { return m_busy; }
    bool typing() const { return m_typing; }
    bool recording() const { return m_recordHook; }
    bool accessibility() const { return m_automation; }
    OverlayWindow& resultBubble() { return *m_resultBubble; }
    OverlayWindow& selectionButton() { return *m_selectionButton; }
    OverlayWindow& typingButton() { return *m_typingButton; }
    OverlayWindow& hoverButton() { return *m_hoverButton; }
    // Shortcut 3's selection (null before its first use).
    RegionSelect* regionSelect() { return m_region.get(); }

private:
    void onMouseDown(uint32_t button, Point p);
    void onMouseUp(Point p);
    void onMouseMove();
    void onKeyDown(int32_t key, bool command);
    void onTimer(uint32_t id);
    void onWaitModifiersTick();
    void onRestoreClipboard();
    void onTripleClick();
    bool anyModifierDown();
    bool ours(WindowId window);
    bool openClipboard(int attempts);
    bool saveClipboard(int attempts, SavedClipboard& out);
    bool readClipboardText(int attempts, OptionalText& out);
    bool putClipboardText(const OptionalText& text);
    void onForegroundWatch();
    void restoreClipboard(const SavedClipboard& saved);
    void sendCtrlChord(int32_t key);
    // `recognised`: the text shortcut 3 read from the screen, shown above the translation.
    void showTranslation(Point anchor, const std::u16string& text, TextSource source,
                         const std::u16string& recognised = {});

    Platform& m_platform;
    // The `vesk/translate` caller: calls go out on the messenger, replies run on the UI executor.
    // (A MethodChannel object is not kept here: its destructor would remove the handler that the
    // application logic installed on that name.)
    channels::Messenger& m_messenger;
    channels::Executor* m_ui;
    std::array<HotkeyBinding, kHotkeyCount> m_hotkeys = kDefaultHotkeys;
    std::array<bool, kHotkeyCount> m_registered{};
    std::string m_lang = "ko";
    bool m_busy = false;
    bool m_typing = false;
    std::unique_ptr<OverlayWindow> m_resultBubble;
    std::unique_ptr<OverlayWindow> m_selectionButton;
    std::unique_ptr<OverlayWindow> m_typingButton;
    std::unique_ptr<OverlayWindow> m_hoverButton;
    Point m_lastDownPoint;
    uint32_t m_lastDownTime = 0;
    int32_t m_clickCount = 0;
    Point m_hoverAnchor{-9999, -9999};
    Point m_tripleClickPoint;
    int32_t m_ticksLeft = 0;
    bool m_selectAll = false;
    uint32_t m_clipboardSequence = 0;
    bool m_clipboardSaved = false;
    SavedClipboard m_saved;
    CaptureCallback m_captureCallback;
    TextSource m_captureSource;
    bool m_recordHook = false;
    int32_t m_recordSlot = 0;
    std::optional<channels::Responder> m_pendingRecordReply;
    // Counts the translations shown in the result bubble; only the latest one's answer is shown, so a
    // late answer to an earlier request never replaces the newer translation.
    uint32_t m_bubbleRequest = 0;
    bool m_bubblePending = false;  // the latest bubble translation has not answered yet
    Point m_bubbleAnchor{};
    // The window in front when the typing button was shown; the button goes when another one is.
    WindowId m_typingForeground = 0;
    bool m_automation = false;
    bool m_hookThread = false;
    TextRecognizer m_recognizer;
    std::unique_ptr<RegionSelect> m_region;
    // Replies that arrive after the agent is gone find this expired and do nothing.
    std::shared_ptr<DesktopAgent*> m_alive;
    // Last, so that it goes first: a recognition still running finishes before the rest goes.
    Worker m_worker;
};

}  // namespace quillara::desktop
