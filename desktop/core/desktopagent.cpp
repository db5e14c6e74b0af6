/*
 * Translates text from other programs, driven by the messages, timers and clicks the platform
 * delivers. Text is either read directly (accessibility, a readable selection, a screen region) or
 * fetched by borrowing the clipboard: save it, send the copy keys, poll, use the text, restore.
 * m_busy is held throughout a borrowing and turns away a second one. Translations return later on
 * m_ui, so callbacks check m_alive before touching the agent, and the bubble's also check
 * m_bubbleRequest. Overlays must exist before shortcuts are registered, because registering
 * relabels the buttons.
 */
#include "desktop/core/desktopagent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "channels/desktopchannel.h"
#include "desktop/core/hooks.h"
#include "desktop/core/text.h"

namespace quillara::desktop {

namespace {

constexpr int32_t kKeyCtrl = 0x11, kKeyShift = 0x10, kKeyAlt = 0x12, kKeyLeftWin = 0x5B, kKeyRightWin = 0x5C;
constexpr int32_t kKeyA = 0x41, kKeyC = 0x43, kKeyV = 0x56;
constexpr int32_t kKeyEnter = 0x0D, kKeyEsc = 0x1B;
constexpr int32_t kMouseLeft = 0x01, kMouseRight = 0x02;
constexpr int kCaptureTicks = 75;       // 1.5 s of 20 ms ticks waiting for the modifiers
constexpr int kPollTicks = 25;          // 0.5 s of 20 ms ticks waiting for the copy
constexpr int kClipboardAttempts = 10;  // tries to open the clipboard, 10 ms apart
constexpr int32_t kTextControl = 50020;
constexpr int kTextPatternSearch = 8;  // elements asked for a text pattern: the one at the point and parents
// How much of a paragraph is read: the longest text taken (cleanText's 2000) plus room for the
// blanks and line break around it. A read that fills the whole limit means the paragraph goes on
// beyond it, so it is too long to take (it is selected by a triple-click instead of being translated
// cut short), however many of the units read were blanks.
constexpr int32_t kParagraphLimit = 2048;
constexpr const char* kExclusionFormat = "ExcludeClipboardContentFromMonitorProcessing";

// The texts of one language. textsFor fills the members by position, so a new one must be added at
// the same place in each of its tables.
struct LangTexts {
    const char16_t* hover;
    const char16_t* selection;
    const char16_t* typing;
    const char16_t* translating;
    const char16_t* failed;
    const char16_t* noText;
};

// The tables are function statics, so the returned reference outlives the call. Any language other
// than "ko" and "ja" gets the English texts.
const LangTexts& textsFor(const std::string& lang) {
    static const LangTexts ko{
        u"번역 보기", u"번역", u"번역하기", u"번역 중\u2026", u"번역하지 못했어요", u"글자를 찾지 못했어요"};
    static const LangTexts ja{u"翻訳を見る",
                              u"翻訳",
                              u"翻訳する",
                              u"翻訳中\u2026",
                              u"翻訳できませんでした",
                              u"文字が見つかりませんでした"};
    static const LangTexts en{u"Translate",         u"Translate",          u"Translate",
                              u"Translating\u2026", u"Couldn't translate", u"No text found"};
    if (lang == "ko") return ko;
    if (lang == "ja") return ja;
    return en;
}

// The coordinates become double before the subtraction, so points far apart cannot overflow an
// integer.
double distance(Point a, Point b) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Slots count from 0 but the stored names from 1: slot 0 with "Vk" gives "hotkey1Vk". Loading,
// saving and resetting all build their names here and so must agree.
std::string settingName(int slot, const char* what) {
    return "hotkey" + std::to_string(slot + 1) + what;
}

}  // namespace

// The order of the steps matters. m_alive holds nothing of use itself; callbacks keep a weak
// pointer to it and learn from its expiry that the agent is gone.
DesktopAgent::DesktopAgent(Platform& platform, channels::Messenger& messenger, channels::Executor* ui)
    : m_platform(platform), m_messenger(messenger), m_ui(ui), m_alive(std::make_shared<DesktopAgent*>(this)) {
    // 1. The channel to the application logic is the messenger's kTranslateChannel name.
    // 2. Shortcuts, language, flags.
    m_hotkeys = loadHotkeys();
    m_lang = "ko";
    m_busy = false;
    m_typing = false;
    // 3. The overlays and the buttons' click actions (a button hides itself before its action).
    m_resultBubble = std::make_unique<OverlayWindow>(platform, OverlayKind::Bubble, "ResultBubble");
    m_selectionButton = std::make_unique<OverlayWindow>(platform, OverlayKind::Button, "SelectionButton");
    m_typingButton = std::make_unique<OverlayWindow>(platform, OverlayKind::Button, "TypingButton");
    m_hoverButton = std::make_unique<OverlayWindow>(platform, OverlayKind::Button, "HoverButton");
    m_selectionButton->setClickAction(
        [this](Point anchor) { beginCapture(false, "selection", showPopupTranslation(anchor)); });
    // m_typing is cleared so that a typing pause still to come does not bring the button back
    // during the replacement.
    m_typingButton->setClickAction([this](Point) {
        m_typing = false;
        m_typingButton->hide();
        beginCapture(true, "typing",
                     [this](const OptionalText& captured) { replaceWithTranslation(captured); });
    });
    m_hoverButton->setClickAction([this](Point anchor) { hoverTranslate(anchor); });
    m_resultBubble->setCopyAction([this](bool recognised) { copyBubbleText(recognised); });
    // 4. Notices reach the agent from now on.
    m_platform.setMessageSink(this);
    // 5. Register the shortcuts (this also labels the buttons).
    applyHotkeys();
    // 6. Accessibility; hover text falls back to a triple-click without it.
    m_automation = m_platform.createAccessibility();
    if (!m_automation) m_platform.log("uia unavailable");
    // 7. The hook thread.
    const HookStart hooks = m_platform.startHookThread();
    // Set even when one of the hooks failed, so the destructor still stops the thread.
    m_hookThread = true;
    if (!hooks.mouse || !hooks.keyboard) m_platform.log("hooks failed " + std::to_string(hooks.error));
}

// Takes the agent down while the platform and the messenger can still be used. m_alive goes early:
// replies and recognition results that arrive later find it expired and return without touching
// the members.
DesktopAgent::~DesktopAgent() {
    m_region.reset();  // a selection still running: its window goes, nothing is taken
    cancelBubbleTranslation();
    m_alive.reset();
    if (m_recordHook) m_platform.removeRecordHook();
    m_recordHook = false;
    unregisterHotkeys();
    // Goes through the timer ids as one unbroken range. A new timer must get an id between these
    // two, or this loop and the range check in handleMessage will miss it.
    for (uint32_t id = kTimerWaitModifiers; id <= kTimerForegroundWatch; ++id) m_platform.killTimer(id);
    // A capture or replacement cut short (its translation still on the way, or the restore timer
    // just killed) would leave the copied text or the translation in place of the user's clipboard.
    if (m_clipboardSaved) restoreClipboard(m_saved);
    m_clipboardSaved = false;
    if (m_hookThread) m_platform.stopHookThread();
    m_hookThread = false;
    m_platform.setMessageSink(nullptr);
    m_platform.releaseAccessibility();
    m_automation = false;
    m_pendingRecordReply.reset();  // dropped unanswered
    m_hoverButton.reset();
    m_typingButton.reset();
    m_selectionButton.reset();
    m_resultBubble.reset();
}

// ---- Dispatch ---------------------------------------------------------------------------------

bool DesktopAgent::handleMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // False means that the message was not the agent's: an unknown message, or a timer or shortcut
    // id outside the agent's own range. The range is checked on the full 64-bit value before it is
    // narrowed.
    switch (message) {
        case kMsgTimer:
            if (wParam < kTimerWaitModifiers || wParam > kTimerForegroundWatch) return false;
            onTimer(static_cast<uint32_t>(wParam));
            return true;
        case kMsgHotkey:
            // Shortcut ids run from 1 to kHotkeyCount, one more than the slot they stand for.
            if (wParam < 1 || wParam > kHotkeyCount) return false;
            fire(static_cast<int32_t>(wParam));
            return true;
        case kMsgMouseDown:
            onMouseDown(static_cast<uint32_t>(wParam), unpackPoint(lParam));
            return true;
        case kMsgMouseUp:
            onMouseUp(unpackPoint(lParam));
            return true;
        case kMsgMouseMove:
            onMouseMove();
            return true;
        case kMsgKeyDown:
            onKeyDown(static_cast<int32_t>(wParam), lParam == 1);
            return true;
        case kMsgRecordKey:
            onRecordedKey(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
            return true;
        default:
            return false;
    }
}

// Timers go on firing until they are killed. The hover and typing timers are killed here because
// they are meant to fire once; the other handlers kill their own, the polling ones only when their
// wait is over.
void DesktopAgent::onTimer(uint32_t id) {
    switch (id) {
        case kTimerWaitModifiers:
            onWaitModifiersTick();
            break;
        case kTimerPollClipboard:
            pollClipboard();
            break;
        case kTimerRestoreClipboard:
            onRestoreClipboard();
            break;
        case kTimerHoverRest:
            m_platform.killTimer(kTimerHoverRest);
            hoverCheck();
            break;
        case kTimerTypingPause:
            m_platform.killTimer(kTimerTypingPause);
            typingPause();
            break;
        case kTimerTripleClick:
            onTripleClick();
            break;
        case kTimerForegroundWatch:
            onForegroundWatch();
            break;
        default:
            break;
    }
}

// ---- Channels ---------------------------------------------------------------------------------

void DesktopAgent::handleDesktopCall(const channels::MethodCall& call, channels::Responder respond) {
    channels::Decoded<channels::DesktopCall> decoded = channels::decodeDesktopCall(call);
    if (!decoded.message) return respond(decoded.refusal);
    // Refers to the local responder, so it may be used only before this function returns.
    // Recording moves the responder away and therefore must not call it.
    const auto done = [&respond] { respond(channels::Reply::success(nullptr)); };
    std::visit(channels::Overloaded{
                   [&](const channels::AxTrustedCall&) { respond(channels::Reply::success(true)); },
                   [&](const channels::AskAxCall&) { done(); },
                   [&](const channels::HotkeysCall&) { respond(channels::Reply::success(shortcutList())); },
                   // The only call answered later: when the recording ends.
                   [&](const channels::RecordHotkeyCall& m) { startRecording(m.id, std::move(respond)); },
                   [&](const channels::CancelRecordCall&) {
                       endRecording();
                       done();
                   },
                   [&](const channels::ResetHotkeysCall&) {
                       resetHotkeys();
                       respond(channels::Reply::success(shortcutList()));
                   },
                   [&](const channels::PartialTranslationCall& m) {
                       // The bubble's translation as it arrives: shown (still grey) while it is the
                       // latest request.
                       if (m.request && m_bubblePending &&
                           static_cast<uint32_t>(*m.request) == m_bubbleRequest &&
                           m_resultBubble->visible()) {
                           const std::u16string shown = fromUtf8(m.text);
                           if (!shown.empty())
                               m_resultBubble->showText(shown, m_bubbleAnchor, true, false,
                                                        m_resultBubble->recognized());
                       }
                       done();
                   },
                   [&](const channels::SetLangCall& m) {
                       setLang(m.lang);
                       done();
                   },
               },
               *decoded.message);
}

// Sends one text and calls `done` on m_ui, with the translation or with nothing. An error, a
// missing handler, a value that is not a string and an empty string all end as nothing, so callers
// have a single failure case. A `stream` of 0 asks for no partial results.
void DesktopAgent::requestTranslation(const std::u16string& text, TextSource source, TranslationCallback done,
                                      uint32_t stream) {
    channels::TranslateCall message;
    message.text = toUtf8(text).value_or(std::string());
    message.tag.origin = source.origin;
    message.tag.isPrivate = source.isPrivate;
    // The wire member is a signed int32, so the top bit is masked off to keep the number from
    // turning negative.
    if (stream != 0) message.stream = static_cast<int32_t>(stream & 0x7fffffff);
    std::weak_ptr<DesktopAgent*> alive = m_alive;
    m_messenger.invoke(
        channels::kTranslateChannel, channels::encodeTranslateCall(message),
        [this, alive, done = std::move(done)](const channels::Reply& reply) {
            // Must stay the first statement: the reply can arrive after the agent is destroyed,
            // and `this` may be used only once this check has passed.
            if (alive.expired()) return;
            switch (reply.kind) {
                case channels::Reply::Kind::Success:
                    if (reply.value.isString() && !reply.value.asString().empty())
                        return done(fromUtf8(reply.value.asString()));
                    return done(std::nullopt);
                case channels::Reply::Kind::Error:
                    // The engine's reason ("cancelled", "generate", "load -1") holds no text of the user's.
                    m_platform.log("translate error " + reply.code +
                                   (reply.code == channels::kErrorEngine && !reply.message.empty()
                                        ? " " + reply.message
                                        : ""));
                    return done(std::nullopt);
                case channels::Reply::Kind::NotImplemented:
                    return done(std::nullopt);
            }
        },
        m_ui);
}

// Does nothing unless the bubble is waiting, so it can be called freely. Raising the request
// number is what shuts out late answers: if request 7 is running, the number becomes 8, and both
// the answer and the partial texts for 7 no longer match.
void DesktopAgent::cancelBubbleTranslation() {
    if (!m_bubblePending) return;
    m_bubblePending = false;
    ++m_bubbleRequest;  // its answer, when it still comes, is not shown
    m_messenger.invoke(
        channels::kTranslateChannel, channels::encodeTranslateCall(channels::CancelTranslationCall{}),
        [](const channels::Reply&) {}, m_ui);
}

void DesktopAgent::setLang(std::string lang) {
    m_lang = std::move(lang);
    relabel();
}

// ---- Shortcuts --------------------------------------------------------------------------------

std::array<HotkeyBinding, kHotkeyCount> DesktopAgent::loadHotkeys() {
    // A slot keeps its default unless both of its settings exist and the key has a name. With
    // "hotkey2Vk" stored but "hotkey2Mods" missing, shortcut 2 stays Ctrl+K.
    std::array<HotkeyBinding, kHotkeyCount> bindings = kDefaultHotkeys;
    for (int slot = 0; slot < static_cast<int>(kHotkeyCount); ++slot) {
        const auto key = m_platform.readSetting(settingName(slot, "Vk"));
        if (!key) continue;
        const auto mods = m_platform.readSetting(settingName(slot, "Mods"));
        if (!mods) continue;
        const auto code = static_cast<int32_t>(*key);
        if (keyName(code).empty()) continue;
        bindings[static_cast<size_t>(slot)] = {code, static_cast<int32_t>(*mods)};
    }
    return bindings;
}

void DesktopAgent::unregisterHotkeys() {
    for (int slot = 0; slot < static_cast<int>(kHotkeyCount); ++slot) m_platform.unregisterHotkey(slot + 1);
}

// Releases all shortcuts before registering any, so a combination that moves from one slot to
// another does not collide with its own old registration. A slot that fails is noted in
// m_registered and logged, and the others are still tried.
void DesktopAgent::applyHotkeys() {
    unregisterHotkeys();
    for (int slot = 0; slot < static_cast<int>(kHotkeyCount); ++slot) {
        const HotkeyBinding& b = m_hotkeys[static_cast<size_t>(slot)];
        // The no-repeat flag is added only for the registration. Bindings are stored and compared
        // without it, which keeps the equality tests in onRecordedKey valid.
        const HotkeyResult result = m_platform.registerHotkey(slot + 1, b.modifiers | kModNoRepeat, b.key);
        m_registered[static_cast<size_t>(slot)] = result.ok;
        if (!result.ok)
            m_platform.log("hotkey " + std::to_string(slot + 1) + " taken " + std::to_string(result.error));
    }
    relabel();
}

channels::Value DesktopAgent::shortcutList() const {
    channels::ShortcutList list;
    for (const HotkeyBinding& binding : m_hotkeys) list.push_back(hotkeyNames(binding));
    return channels::encodeShortcutList(list);
}

// Ends a recording that is still open first, which answers its caller with the current list. The
// shortcuts are then released so that pressing one of them is recorded and does not fire. Clearing
// m_registered is the sign by which endRecording knows that they have to be registered again.
void DesktopAgent::startRecording(int32_t id, channels::Responder reply) {
    endRecording();
    unregisterHotkeys();
    m_registered = {};
    m_pendingRecordReply = std::move(reply);
    // Shortcut `id` when there is one of that number, else shortcut 1.
    m_recordSlot = id >= 1 && id <= static_cast<int32_t>(kHotkeyCount) ? id - 1 : 0;
    m_recordHook = m_platform.installRecordHook();
    if (!m_recordHook) m_platform.log("record hook failed");
}

// Closes a recording however it ended and also works when none is open. The shortcuts are
// registered again only if none is registered now; after a successful recording onRecordedKey has
// done that already.
void DesktopAgent::endRecording() {
    if (m_recordHook) m_platform.removeRecordHook();
    m_recordHook = false;
    if (std::none_of(m_registered.begin(), m_registered.end(), [](bool r) { return r; })) applyHotkeys();
    if (m_pendingRecordReply) {
        // The responder is moved out and the member cleared before the call, so the reply is given
        // once even if answering leads back into this class.
        channels::Responder reply = std::move(*m_pendingRecordReply);
        m_pendingRecordReply.reset();
        reply(channels::Reply::success(shortcutList()));
    }
}

// A refused combination only beeps and leaves the recording open for another try; Esc ends it with
// the shortcuts unchanged. Refused are keys without a name, combinations with neither Ctrl nor Alt
// (Shift+K, for instance), reserved ones and those of another slot. Pressing the slot's own
// present combination is accepted.
void DesktopAgent::onRecordedKey(int32_t key, int32_t modifiers) {
    if (!m_recordHook) return;
    if (key == kKeyEsc) return endRecording();
    const HotkeyBinding binding{key, modifiers};
    const auto slot = static_cast<size_t>(m_recordSlot);
    if (keyName(key).empty() || (modifiers & (kModCtrl | kModAlt)) == 0) return m_platform.beep();
    if (isReservedCombination(binding)) return m_platform.beep();
    for (size_t other = 0; other < kHotkeyCount; ++other)
        if (other != slot && binding == m_hotkeys[other]) return m_platform.beep();
    // The new binding is tried by registering it, since only that shows whether it is free. The
    // settings are written after it succeeded, so a combination that was taken is not loaded at
    // the next start.
    const HotkeyBinding old = m_hotkeys[slot];
    m_hotkeys[slot] = binding;
    applyHotkeys();
    if (m_registered[slot]) {
        m_platform.writeSetting(settingName(m_recordSlot, "Vk"), static_cast<uint32_t>(binding.key));
        m_platform.writeSetting(settingName(m_recordSlot, "Mods"), static_cast<uint32_t>(binding.modifiers));
    } else {
        // Another program owns the combination: the old one comes back.
        m_hotkeys[slot] = old;
        applyHotkeys();
        m_platform.beep();
    }
    endRecording();
}

// Deletes the stored values instead of writing the defaults, so loadHotkeys finds nothing and
// falls back to kDefaultHotkeys.
void DesktopAgent::resetHotkeys() {
    m_hotkeys = kDefaultHotkeys;
    for (int slot = 0; slot < static_cast<int>(kHotkeyCount); ++slot) {
        m_platform.deleteSetting(settingName(slot, "Vk"));
        m_platform.deleteSetting(settingName(slot, "Mods"));
    }
    applyHotkeys();
}

// ---- Capture and replacement ------------------------------------------------------------------

bool DesktopAgent::anyModifierDown() {
    // Modifiers still held from the shortcut would mix with the keys the agent sends: with Shift
    // down, its Ctrl+C would arrive as Ctrl+Shift+C.
    return m_platform.keyDown(kKeyCtrl) || m_platform.keyDown(kKeyAlt) || m_platform.keyDown(kKeyShift) ||
           m_platform.keyDown(kKeyLeftWin) || m_platform.keyDown(kKeyRightWin);
}

// Starts a borrowing of the clipboard. From here m_busy stays set until finishCapture,
// onRestoreClipboard or the failure path of startCopy clears it. A callback must therefore lead to
// one of the first two on each of its paths, or no later capture can start.
void DesktopAgent::beginCapture(bool selectAll, const char* origin, CaptureCallback callback) {
    if (m_busy) return;  // a capture or replacement is running: the request is dropped silently
    m_busy = true;
    m_captureSource = {origin, false};
    m_selectAll = selectAll;
    m_captureCallback = std::move(callback);
    m_ticksLeft = kCaptureTicks;
    if (anyModifierDown()) {
        m_platform.startTimer(kTimerWaitModifiers, 20);
    } else {
        startCopy();
    }
}

// Goes on as soon as the modifiers are up. After the last of the 75 ticks the copy is sent even if
// one is still held, so a stuck key cannot keep the agent busy for good.
void DesktopAgent::onWaitModifiersTick() {
    --m_ticksLeft;
    if (m_ticksLeft > 0 && anyModifierDown()) return;
    m_platform.killTimer(kTimerWaitModifiers);
    startCopy();
}

// Runs once the modifiers are released or the wait is over. Everything that may fail happens
// before the first key is sent, so giving up here leaves the other program untouched.
void DesktopAgent::startCopy() {
    // A password field's text is translated when the user asks, but never kept.
    if (m_automation) {
        if (const auto focused = m_platform.focusedElement(); focused && focused->isPassword())
            m_captureSource.isPrivate = true;
    }
    m_clipboardSaved = saveClipboard(kClipboardAttempts, m_saved);
    if (!m_clipboardSaved) {
        // Another program holds the clipboard open. A copy now would leave the selection (or, when
        // replacing, the translation) on the clipboard in place of what the user had there, with no
        // way to put it back: nothing is sent and the capture ends here, its callback unanswered.
        m_platform.log("clipboard busy");
        m_captureCallback = nullptr;
        m_saved = {};
        m_busy = false;
        m_platform.beep();
        return;
    }
    // Read after saving and before the keys are sent. Taken any later, it might already include
    // the copy, and the poll would wait for a change that had happened.
    m_clipboardSequence = m_platform.clipboardSequence();
    if (m_selectAll) sendCtrlChord(kKeyA);
    sendCtrlChord(kKeyC);
    m_ticksLeft = kPollTicks;
    m_platform.startTimer(kTimerPollClipboard, 20);
}

// Runs on each 20 ms tick until the copy is there or the 25 ticks are used up, then calls the
// callback exactly once, with nothing if no text came. An unchanged sequence number means that the
// clipboard still holds the user's old content, which must not be taken for the selection.
void DesktopAgent::pollClipboard() {
    OptionalText read;
    bool worked = false;
    // A single attempt to open, so the tick does not sleep; if the clipboard is in use, the next
    // tick tries again.
    if (m_platform.clipboardSequence() != m_clipboardSequence) worked = readClipboardText(1, read);
    if (!worked) {
        --m_ticksLeft;
        if (m_ticksLeft > 0) return;
    }
    m_platform.killTimer(kTimerPollClipboard);
    // Moved to a local and cleared explicitly before the call, so the member is already empty
    // while the callback runs.
    CaptureCallback callback = std::move(m_captureCallback);
    m_captureCallback = nullptr;
    OptionalText captured;
    // Text of blanks alone counts as nothing copied, so the user hears the beep and no request is
    // sent.
    if (worked && read && !read->empty() && hasNonBlank(*read)) captured = std::move(read);
    if (callback) callback(captured);
}

// Ends a capture after which nothing is pasted. The clipboard is put back before m_busy is
// cleared, so the next capture cannot save the copied text as if it were the user's.
// m_captureSource is left alone because showPopupTranslation reads it afterwards.
void DesktopAgent::finishCapture(bool hadText) {
    if (m_clipboardSaved) restoreClipboard(m_saved);
    m_clipboardSaved = false;
    m_saved = {};
    m_busy = false;
    if (!hadText) m_platform.beep();
}

// Second half of a replacement: translate the copied text, put the result on the clipboard, paste
// it over the selection and restore later. m_busy stays set while the translation is on its way,
// and each early exit goes through finishCapture(false), which restores the clipboard and beeps.
void DesktopAgent::replaceWithTranslation(const OptionalText& captured) {
    if (!captured) {
        m_platform.log("replace: nothing copied");
        return finishCapture(false);
    }
    m_platform.log("replace: copied len=" + std::to_string(captured->size()));
    std::weak_ptr<DesktopAgent*> alive = m_alive;
    requestTranslation(*captured, m_captureSource,
                       [this, alive, original = *captured](const OptionalText& translation) {
                           if (alive.expired()) return;
                           if (!translation) {
                               m_platform.log("replace: no translation");
                               return finishCapture(false);
                           }
                           // Pasting the same text would change nothing for the user, so this ends
                           // like a failure, with a beep.
                           if (*translation == original) {
                               m_platform.log("replace: same text");
                               return finishCapture(false);
                           }
                           m_platform.log("replace: paste len=" + std::to_string(translation->size()));
                           putClipboardText(*translation);
                           sendCtrlChord(kKeyV);
                           // The other program reads the clipboard only when it gets round to the
                           // paste keys. Restoring at once could make it paste the user's old
                           // content, so the restore waits 400 ms.
                           m_platform.startTimer(kTimerRestoreClipboard, 400);
                       });
}

// The normal end of a replacement. Unlike finishCapture it has no beep, since the text was pasted.
void DesktopAgent::onRestoreClipboard() {
    m_platform.killTimer(kTimerRestoreClipboard);
    if (m_clipboardSaved) restoreClipboard(m_saved);
    m_clipboardSaved = false;
    m_saved = {};
    m_busy = false;
}

// Sleeps only between attempts, on the calling thread: 10 attempts wait at most 9 times 10 ms,
// that is 90 ms, and a single one does not wait at all. On success the caller must close the
// clipboard.
bool DesktopAgent::openClipboard(int attempts) {
    for (int i = 0; i < attempts; ++i) {
        if (i > 0) m_platform.sleepMs(10);
        if (m_platform.openClipboard()) return true;
    }
    return false;
}

// Saves the whole clipboard, every format as bytes, so that a picture, a file list or rich text the
// user copied survives the capture; when that would take more than kMaxSavedClipboardBytes (or the
// platform cannot list formats), only the text is kept.
bool DesktopAgent::saveClipboard(int attempts, SavedClipboard& out) {
    if (!openClipboard(attempts)) return false;
    out = {};
    const std::vector<ClipboardFormat> formats = m_platform.clipboardFormats();
    size_t total = 0;
    // The sizes are added up before anything is copied, so too large a clipboard is never read in
    // full. A format that cannot tell its size counts as 0.
    for (const auto& format : formats) total += m_platform.clipboardDataSize(format).value_or(0);
    if (formats.empty() || total > kMaxSavedClipboardBytes) {
        out.textOnly = true;
        out.text = m_platform.clipboardText();
        if (!formats.empty())
            m_platform.log("clipboard saved as text only (" + std::to_string(total) + " bytes)");
    } else {
        for (const auto& format : formats) {
            if (format.name == kExclusionFormat) continue;  // set again on every write
            if (auto data = m_platform.clipboardData(format))
                out.formats.emplace_back(format, std::move(*data));
        }
    }
    m_platform.closeClipboard();
    return true;
}

// The result says only whether the clipboard could be opened; `out` may still be empty when it
// holds no text. pollClipboard needs the difference, as only the first case is worth another try.
bool DesktopAgent::readClipboardText(int attempts, OptionalText& out) {
    if (!openClipboard(attempts)) return false;
    out = m_platform.clipboardText();
    // A password manager marks what it copies with the exclusion format: such a text is private.
    for (const auto& format : m_platform.clipboardFormats())
        if (format.name == kExclusionFormat) m_captureSource.isPrivate = true;
    m_platform.closeClipboard();
    return true;
}

// Replaces the whole clipboard, or just empties it when there is no text. The exclusion marker is
// set on each write, so clipboard monitors that honour it skip what the agent puts there.
bool DesktopAgent::putClipboardText(const OptionalText& text) {
    if (!openClipboard(kClipboardAttempts)) return false;
    bool written = m_platform.emptyClipboard();
    // The call stands on the left of && so that the text is written even if emptying reported a
    // failure; the result is true only if both succeeded.
    if (text) written = m_platform.setClipboardText(*text) && written;
    m_platform.setClipboardExclusionMarker();
    m_platform.closeClipboard();
    return written;
}

// Puts back what saveClipboard stored. In the text-only form a missing text leaves the clipboard
// empty. Otherwise it is emptied once and each format is added to it, because emptying between
// formats would keep only the last one.
void DesktopAgent::restoreClipboard(const SavedClipboard& saved) {
    if (saved.textOnly) {
        putClipboardText(saved.text);
        return;
    }
    if (!openClipboard(kClipboardAttempts)) return;
    m_platform.emptyClipboard();
    for (const auto& [format, bytes] : saved.formats) m_platform.setClipboardData(format, bytes);
    m_platform.setClipboardExclusionMarker();
    m_platform.closeClipboard();
}

// The keys go up in the reverse order of going down, so the letter is released while Ctrl is still
// held and does not arrive alone.
void DesktopAgent::sendCtrlChord(int32_t key) {
    const KeyInput chord[4] = {{kKeyCtrl, false}, {key, false}, {key, true}, {kKeyCtrl, true}};
    m_platform.sendKeys(chord);
}

// ---- Tap flow ---------------------------------------------------------------------------------

bool DesktopAgent::ours(WindowId window) {
    return window != 0 && m_platform.belongsToThisProgram(window);
}

// Runs the shortcut with this id. The bubble's translation is cancelled only when no capture is
// running, because the "cancel" call stops all translations, including the one a replacement is
// waiting for. Shortcut 2 copies only where the platform cannot read the selection itself.
void DesktopAgent::fire(int32_t id) {
    m_platform.log("fire " + std::to_string(id) + " busy=" + (m_busy ? "1" : "0"));
    // A new press: the bubble's translation still running is not wanted any more.
    if (!m_busy) cancelBubbleTranslation();
    if (id == 3) {
        translateScreenRegion();
    } else if (id == 2 && m_platform.readsSelection()) {
        // The selection is read as it is: nothing copied, nothing to put back.
        if (m_busy) return;
        std::u16string selected = m_platform.selectionText();
        if (!hasNonBlank(selected)) {
            m_platform.log("shortcut2: nothing selected");
            return m_platform.beep();
        }
        showTranslation(m_platform.pointer(), selected, {"shortcut2", false});
    } else if (id == 2) {
        // The pointer is read at the key press, so the bubble opens there even if the mouse moves
        // before the copy arrives.
        beginCapture(false, "shortcut2", showPopupTranslation(m_platform.pointer()));
    } else if (id == 1) {
        m_typing = false;
        m_typingButton->hide();
        beginCapture(true, "shortcut1",
                     [this](const OptionalText& captured) { replaceWithTranslation(captured); });
    }
}

// Shows the waiting text at once, then replaces it with the answer or the failure text. Each call
// takes a new request number, so of two translations started in a row only the later one reaches
// the bubble. The number also serves as the stream number by which handleDesktopCall matches
// partial texts.
void DesktopAgent::showTranslation(Point anchor, const std::u16string& text, TextSource source,
                                   const std::u16string& recognised) {
    m_resultBubble->showText(textsFor(m_lang).translating, anchor, true, false, recognised);
    const uint32_t request = ++m_bubbleRequest;
    m_bubblePending = true;
    m_bubbleAnchor = anchor;
    std::weak_ptr<DesktopAgent*> alive = m_alive;
    requestTranslation(
        text, source,
        [this, alive, anchor, request, recognised](const OptionalText& translation) {
            // A number that has moved on means the bubble was dismissed or given another text.
            // m_bubblePending must then be left alone, as it belongs to the newer request.
            if (alive.expired() || request != m_bubbleRequest) return;
            m_bubblePending = false;
            m_resultBubble->showText(translation ? *translation : std::u16string(textsFor(m_lang).failed),
                                     anchor, false, translation.has_value(), recognised);
        },
        request);
}

// Visibility has to be tested before hiding, or the running translation would never be cancelled.
void DesktopAgent::dismissBubble() {
    // A translation still on its way for it is stopped; its answer, should it come, shows nothing.
    if (m_resultBubble->visible()) cancelBubbleTranslation();
    m_resultBubble->hide();
}

void DesktopAgent::copyBubbleText(bool recognised) {
    // During a capture or replacement the user's clipboard is saved and is put back when it ends,
    // which would undo this copy.
    if (m_busy) {
        m_platform.log("copy: capture running");
        return m_platform.beep();
    }
    const std::u16string& text = recognised ? m_resultBubble->recognized() : m_resultBubble->text();
    if (!putClipboardText(text)) {
        m_platform.log("copy: clipboard busy");
        return m_platform.beep();
    }
    m_platform.log(std::string(recognised ? "copy: recognised len=" : "copy: bubble len=") +
                   std::to_string(text.size()));
    m_resultBubble->markCopied(recognised);
}

// Lets the user pick a part of the screen and hands its picture to recognizeRegion. It is ignored
// while a capture runs or a selection is already open. The selection object is created on first
// use and kept for later ones; a selection that ends without a region does nothing more.
void DesktopAgent::translateScreenRegion() {
    if (m_busy || (m_region && m_region->active())) return;
    if (!m_recognizer) {
        m_platform.log("shortcut3: no text recognition here");
        return m_platform.beep();
    }
    // The bubble and the buttons are not part of what the user wants to read.
    dismissBubble();
    m_selectionButton->hide();
    m_typingButton->hide();
    m_hoverButton->hide();
    if (!m_region) m_region = std::make_unique<RegionSelect>(m_platform);
    std::weak_ptr<DesktopAgent*> alive = m_alive;
    const bool shown =
        m_region->start(m_platform.pointer(), [this, alive](std::optional<ScreenImage> region) {
            if (!alive.expired() && region) recognizeRegion(std::move(*region));
        });
    if (shown)
        m_platform.log("region: shown");
    else
        m_platform.beep();
}

void DesktopAgent::recognizeRegion(ScreenImage region) {
    // The bubble goes below the region's left end (above it at the bottom of the screen).
    const Point anchor{region.bounds.left, region.bounds.bottom};
    m_resultBubble->showText(textsFor(m_lang).translating, anchor, true);
    // The request number is taken already for the recognition, so dismissing the bubble or
    // starting another translation makes its result out of date.
    const uint32_t request = ++m_bubbleRequest;
    m_bubblePending = true;
    m_bubbleAnchor = anchor;
    RecognizeJob job = m_recognizer(std::move(region.bitmap));
    std::weak_ptr<DesktopAgent*> alive = m_alive;
    // Copied so that the worker does not read the agent's members. `this` travels along but is
    // used only back on the UI executor, after the check of m_alive.
    channels::Executor* ui = m_ui;
    m_worker.post([this, alive, ui, job = std::move(job), request, anchor] {
        RecognizedText result = job();
        ui->post([this, alive, result = std::move(result), request, anchor] {
            if (!alive.expired()) showRecognized(request, anchor, result);
        });
    });
}

// Takes over from recognition to translation, provided the bubble is still open and still belongs
// to this request. Pending is cleared first, so the failure and "no text" messages leave nothing
// to cancel; showTranslation sets it again with a number of its own.
void DesktopAgent::showRecognized(uint32_t request, Point anchor, const RecognizedText& result) {
    if (request != m_bubbleRequest || !m_resultBubble->visible()) {
        m_platform.log("ocr: the bubble went meanwhile");  // dismissed or replaced
        return;
    }
    m_bubblePending = false;
    if (!result.ok) {
        m_platform.log("ocr failed: " + result.problem);
        return m_resultBubble->showText(textsFor(m_lang).failed, anchor, false);
    }
    m_platform.log("ocr len=" + std::to_string(result.text.size()));
    if (result.text.empty()) return m_resultBubble->showText(textsFor(m_lang).noText, anchor, false);
    showTranslation(anchor, result.text, {"shortcut3", false}, result.text);
}

// Makes the callback of a capture whose translation goes to the bubble. The clipboard is restored
// before the translation is requested, so the user has it back without waiting for the answer.
CaptureCallback DesktopAgent::showPopupTranslation(Point anchor) {
    return [this, anchor](const OptionalText& captured) {
        finishCapture(captured.has_value());
        if (!captured) return;
        showTranslation(anchor, *captured, m_captureSource);
    };
}

// A press on one of the agent's own windows is left to that window. Any other press closes the
// bubble and the buttons and ends the typing state; only the left button goes on to the click
// count.
void DesktopAgent::onMouseDown(uint32_t button, Point p) {
    if (ours(m_platform.windowAt(p))) return;
    dismissBubble();
    m_selectionButton->hide();
    m_typingButton->hide();
    m_hoverButton->hide();
    m_typing = false;
    m_platform.killTimer(kTimerTypingPause);
    if (button != kMouseLeftDown) return;
    const uint32_t t = m_platform.messageTime();
    const Size dbl = m_platform.doubleClickSize();
    // A press starts a new count if it comes too late or too far from the last one. With a
    // double-click width of 4, a press 2 pixels away still counts as a repeat and one 3 pixels
    // away does not.
    if (t - m_lastDownTime > m_platform.doubleClickTime() ||
        std::abs(p.x - m_lastDownPoint.x) > dbl.width / 2 ||
        std::abs(p.y - m_lastDownPoint.y) > dbl.height / 2) {
        m_clickCount = 1;
    } else {
        ++m_clickCount;
    }
    m_lastDownTime = t;
    m_lastDownPoint = p;
}

// Offers the selection button after what usually selects text: a drag of more than 12 scaled
// pixels from the last press, or a double-click. At a scale of 1.5 the drag must exceed 18 pixels.
void DesktopAgent::onMouseUp(Point p) {
    if (m_busy) return;
    if (ours(m_platform.windowAt(p)) || ours(m_platform.foregroundWindow())) return;
    if (distance(p, m_lastDownPoint) > 12.0 * m_platform.dpiScale(p) || m_clickCount == 2)
        m_selectionButton->showButton(p, true, true);
}

// Moving more than 60 scaled pixels from where the hover button was offered takes it away. Whether
// to offer a new one is decided in hoverCheck, once the timer fires.
void DesktopAgent::onMouseMove() {
    clearPointerMoved();
    const Point p = m_platform.pointer();
    if (distance(p, m_hoverAnchor) > 60.0 * m_platform.dpiScale(p)) m_hoverButton->hide();
    m_platform.startTimer(kTimerHoverRest, 50);
}

// Offers the hover button where the pointer rests on text, which is judged by the text cursor.
// Nothing is offered during a capture, with a mouse button down, over the agent's own windows, or
// on the field that has the focus.
void DesktopAgent::hoverCheck() {
    const Point p = m_platform.pointer();
    if (m_busy || m_platform.keyDown(kMouseLeft) || m_platform.keyDown(kMouseRight)) return;
    if (!m_platform.cursorIsTextCursor()) return;
    if (ours(m_platform.windowAt(p)) || ours(m_platform.foregroundWindow())) return;
    if (m_automation) {
        const auto at = m_platform.elementAt(p);
        const auto focused = m_platform.focusedElement();
        if (at && focused && at->sameAs(*focused)) return;  // resting on the field being typed in
    }
    // A button already near the pointer stays where it is, so it does not creep after small
    // movements.
    if (m_hoverButton->visible() && distance(p, m_hoverAnchor) <= 60.0 * m_platform.dpiScale(p)) return;
    m_hoverAnchor = p;
    m_hoverButton->showButton(p, true, true);
}

// Prefers text from accessibility, which touches neither the clipboard nor the selection. Only
// without it is the paragraph selected by three clicks at the point and then copied like any
// selection.
void DesktopAgent::hoverTranslate(Point point) {
    if (const OptionalText text = uiaTextAt(point)) {
        m_platform.log("hover text via uia len=" + std::to_string(text->size()));
        const auto element = m_platform.elementAt(point);
        showTranslation(point, *text, {"hover", element && element->isPassword()});
        return;
    }
    m_platform.log("hover text via triple-click");
    m_platform.setPointer(point);
    const MouseInput clicks[6] = {{MouseInput::Left, false}, {MouseInput::Left, true},
                                  {MouseInput::Left, false}, {MouseInput::Left, true},
                                  {MouseInput::Left, false}, {MouseInput::Left, true}};
    m_platform.sendMouse(clicks);
    m_tripleClickPoint = point;
    // The clicks are handled by the other program in its own time; the copy waits 150 ms so that
    // the selection is there when Ctrl+C arrives.
    m_platform.startTimer(kTimerTripleClick, 150);
}

void DesktopAgent::onTripleClick() {
    m_platform.killTimer(kTimerTripleClick);
    beginCapture(false, "hover", showPopupTranslation(m_tripleClickPoint));
}

// Tries three sources in turn: the paragraph at the point, from the element or its nearest parent
// with a text pattern; the element's value; and, for a text control only, its name. Nothing is
// returned if none gives text that cleanText accepts, and the caller then uses the triple-click.
OptionalText DesktopAgent::uiaTextAt(Point point) {
    if (!m_automation) return std::nullopt;
    const std::shared_ptr<AccessibleElement> element = m_platform.elementAt(point);
    if (!element) return std::nullopt;
    std::shared_ptr<AccessibleElement> withText;
    std::shared_ptr<AccessibleElement> current = element;
    // The element itself counts as the first of the 8, so at most 7 parents are looked at.
    for (int asked = 0; current && asked < kTextPatternSearch; ++asked) {
        if (current->hasTextPattern()) {
            withText = current;
            break;
        }
        current = current->parent();
    }
    if (withText) {
        const auto paragraph = withText->paragraphAt(point, kParagraphLimit);
        if (paragraph && paragraph->size() < static_cast<size_t>(kParagraphLimit)) {
            if (auto cleaned = cleanText(*paragraph)) return cleaned;
        }
    }
    // Asks the element at the point again, not the parent found above, whose value could cover far
    // more than what is under the pointer.
    if (const auto value = element->value()) {
        if (auto cleaned = cleanText(*value)) return cleaned;
    }
    if (element->controlType() == kTextControl) {
        if (const auto name = element->name()) return cleanText(*name);
    }
    return std::nullopt;
}

// Finds the box beside which the typing button goes. The focused element is used if it has a width
// and is less than 260 scaled pixels high; a higher one, such as a whole document, says too little
// about where the typing is, so the caret is used instead. Without either the caller takes the
// pointer.
std::optional<Rect> DesktopAgent::caretAnchor(int32_t buttonWidth) {
    const double s = m_platform.dpiScale(m_platform.pointer());
    if (m_automation) {
        if (const auto focused = m_platform.focusedElement()) {
            if (const auto b = focused->bounds();
                b && b->left < b->right && (b->bottom - b->top) < 260.0 * s) {
                // The box is as wide as the button and ends 12 scaled pixels inside the field's
                // right edge. With the edge at 800, a scale of 1 and a button of 100 it runs from
                // 688 to 788.
                const int32_t left = b->right - static_cast<int32_t>(12.0 * s) - buttonWidth;
                return Rect{left, b->top, left + buttonWidth, b->bottom};
            }
        }
    }
    if (const auto caret = m_platform.caretRect(); caret && caret->top < caret->bottom) return caret;
    return std::nullopt;
}

// Follows the typing by key presses alone. Each plain key ends the running wait and starts it
// anew, so the button appears 1.5 s after the last one. Enter and Esc end the typing state, while
// a chord only hides the button and stops the wait.
void DesktopAgent::onKeyDown(int32_t key, bool command) {
    if (isModifierKey(key)) return;
    // Esc closes the bubble wherever the user is; the key also goes on to the application as
    // usual, since the hook never swallows input.
    if (key == kKeyEsc && !command && m_resultBubble->visible()) dismissBubble();
    // Comes after the Esc check, so that Esc closes the bubble even when one of the agent's own
    // windows is in front.
    if (ours(m_platform.foregroundWindow())) return;
    m_typingButton->hide();
    m_platform.killTimer(kTimerTypingPause);
    if (command) return;  // a chord neither starts nor ends typing
    if (key == kKeyEnter || key == kKeyEsc) {
        m_typing = false;
        return;
    }
    if (!m_typing) m_platform.log("typing started");
    m_typing = true;
    m_platform.startTimer(kTimerTypingPause, 1500);
}

// Runs when no key has come for 1.5 s. The state is checked again because a click, a capture or a
// change of window may have come in between.
void DesktopAgent::typingPause() {
    if (m_typing && !m_busy && !ours(m_platform.foregroundWindow())) {
        const Point p = m_platform.pointer();
        const int32_t width = m_typingButton->measure(p);
        const int32_t height = m_typingButton->size().height;
        const std::optional<Rect> caret = caretAnchor(width);
        // Without a caret the pointer serves as a box without size, so above and below start from
        // the same point.
        const Rect box = caret.value_or(Rect{p.x, p.y, p.x, p.y});
        const WindowId front = m_platform.foregroundWindow();
        // Above the caret (or the pointer) unless that would put the button outside the part of the
        // application's window where it draws, over its title or the screen above: then below.
        const std::optional<Rect> client = m_platform.windowClientRect(front);
        // With the box at 40, a button height of 32, a scaled gap of 6 and the client area
        // starting at 30, the button would reach up to 2 and so goes below. If the client area is
        // unknown it stays above.
        const bool below =
            client && box.top - height - overlay::scaled(6, m_typingButton->scale()) < client->top;
        const Point anchor = below ? Point{box.left, box.bottom} : Point{box.left, box.top};
        m_platform.log((caret ? "typeButton at " + std::to_string(anchor.x) + "," + std::to_string(anchor.y)
                              : std::string("typeButton at mouse")) +
                       (below ? " below" : ""));
        m_typingButton->showButton(anchor, below, false);
        // Remembers the window the button was offered for; onForegroundWatch compares it with the
        // one in front every 250 ms.
        m_typingForeground = front;
        m_platform.startTimer(kTimerForegroundWatch, 250);
        return;
    }
    m_platform.log(std::string("typeButton skip typed=") + (m_typing ? "1" : "0") +
                   " busy=" + (m_busy ? "1" : "0"));
}

// While the typing button shows: when another window comes to the front (the user switched with the
// keyboard or the mouse, a dialog or another program took the focus), the button no longer belongs
// to what is in front, and goes.
void DesktopAgent::onForegroundWatch() {
    // The button can be hidden from several places that leave this timer running, so the watch
    // ends itself at its next tick.
    if (!m_typingButton->visible()) return m_platform.killTimer(kTimerForegroundWatch);
    if (m_platform.foregroundWindow() == m_typingForeground) return;
    m_platform.killTimer(kTimerForegroundWatch);
    m_typingButton->hide();
    m_typing = false;
    m_platform.log("typeButton hidden: foreground changed");
}

// Needs all three buttons to exist. It runs after a change of language or shortcuts, as the typing
// button also shows the combination of shortcut 1, for instance "Ctrl+J".
void DesktopAgent::relabel() {
    const LangTexts& texts = textsFor(m_lang);
    m_hoverButton->setLabel(texts.hover, u"");
    m_selectionButton->setLabel(texts.selection, u"");
    m_typingButton->setLabel(texts.typing, fromUtf8(hotkeyText(m_hotkeys[0])));
}

}  // namespace quillara::desktop
