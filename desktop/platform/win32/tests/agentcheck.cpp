// quillara-agent-check.exe: drives the Win32 backend for the wine tests.
//
//   agent [--lang L] [--delay-ms N] [--repeat N] [--seconds N] [--record ID] [--window]
//       The real DesktopAgent on Win32Platform. Translations are answered by a stand-in for the
//       application logic: "translated: " + text, after N ms (default 0); with --repeat N that
//       answer N times over, one numbered line each (a translation taller than the screen). Prints "ready"
//       once the agent is built, "log: ..." for each log line, and "overlay shown x,y wxh" / "overlay hidden
//       x,y wxh" whenever one of its overlay windows appears or goes, "answered: ..." when the
//       stand-in answers a translation. Ends after --seconds (60).
//       --record ID starts recording shortcut ID at once and prints "recorded: ..." when it ends.
//       --window shows a small focusable window "Quillara check" (the recording hook hears keys
//       only while a window of this thread has the focus).
//   notepad-text         prints the text of the first Notepad window's edit control, as UTF-8
//   clipboard-put TEXT [--dib]   puts TEXT (and with --dib also a 2x2 picture) on the clipboard
//   clipboard-dump       prints "format NAME" for each format, then "text: ..." when there is text
//   clipboard-hold SECONDS  opens the clipboard and keeps it open for SECONDS, prints "holding"
//   hold-hotkey MODS VK SECONDS  registers the hotkey for SECONDS, prints "held" or "failed N"
//   cursor               prints whether the backend sees the system's text cursor now
//   overlays             prints "overlay x,y wxh" for each visible overlay window of any process
//
// Standard output is flushed after every line, so the tests can wait on the markers.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "channels/channels.h"
#include "channels/translatechannel.h"
#include "desktop/core/desktopagent.h"
#include "desktop/platform/win32/win32handles.h"
#include "desktop/platform/win32/win32platform.h"

using namespace quillara::desktop;

namespace {

std::string utf8(const wchar_t* s, int n = -1) {
    if (n == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, s, n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, n, out.data(), size, nullptr, nullptr);
    if (n < 0 && !out.empty()) out.pop_back();
    return out;
}

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A shortcut list (a list of name lists) as "Ctrl+J,Ctrl+K".
std::string text(const quillara::channels::Value& list) {
    std::string out;
    if (!list.isList()) return out;
    for (const auto& names : list.asList()) {
        if (!out.empty()) out += ",";
        if (names.isString()) out += names.asString();
        if (!names.isList()) continue;
        std::string joined;
        for (const auto& n : names.asList())
            joined += (joined.empty() ? "" : "+") + (n.isString() ? n.asString() : "?");
        out += joined;
    }
    return out;
}

// The overlay windows of this thread that are visible, as "x,y wxh" strings.
std::vector<std::string> visibleOverlays() {
    std::vector<std::string> out;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            wchar_t cls[64];
            if (GetClassNameW(window, cls, 64) && std::wstring(cls) == L"QuillaraOverlay" &&
                IsWindowVisible(window)) {
                RECT r;
                GetWindowRect(window, &r);
                reinterpret_cast<std::vector<std::string>*>(param)->push_back(
                    std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                    std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

struct PendingAnswer {
    DWORD due;
    std::string text;
    quillara::channels::Responder respond;
};

int runAgent(const std::vector<std::wstring>& args) {
    std::string lang = "en";
    DWORD delayMs = 0, seconds = 60, repeat = 1;
    int record = 0;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == L"--lang")
            lang = utf8(args[++i].c_str());
        else if (args[i] == L"--delay-ms")
            delayMs = std::wcstoul(args[++i].c_str(), nullptr, 10);
        else if (args[i] == L"--repeat")
            repeat = std::max(1ul, std::wcstoul(args[++i].c_str(), nullptr, 10));
        else if (args[i] == L"--seconds")
            seconds = std::wcstoul(args[++i].c_str(), nullptr, 10);
        else if (args[i] == L"--record")
            record = static_cast<int>(std::wcstol(args[++i].c_str(), nullptr, 10));
    }
    const bool window = std::find(args.begin(), args.end(), L"--window") != args.end();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        quillara::channels::ManualExecutor ui;
        quillara::channels::Messenger messenger;
        std::deque<PendingAnswer> answers;
        messenger.setHandler(
            quillara::channels::kTranslateChannel,
            [&](const quillara::channels::MethodCall& call, quillara::channels::Responder respond) {
                const quillara::channels::Value* t = call.argument.find("text");
                const std::string one = "translated: " + (t && t->isString() ? t->asString() : "");
                std::string answer = repeat > 1 ? "1 " + one : one;
                for (DWORD i = 1; i < repeat; ++i) answer += "\n" + std::to_string(i + 1) + " " + one;
                answers.push_back({GetTickCount() + delayMs, answer, std::move(respond)});
            },
            &ui);
        Win32Platform platform([](std::string_view line) { say("log: " + std::string(line)); });
        if (!platform.valid()) return 1;
        DesktopAgent agent(platform, messenger, &ui);
        if (window) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = L"QuillaraCheck";
            RegisterClassW(&wc);
            HWND w = CreateWindowExW(0, L"QuillaraCheck", L"Quillara check", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     700, 100, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
            SetForegroundWindow(w);
            SetFocus(w);
        }
        agent.handleDesktopCall(
            {"setLang", quillara::channels::Map{{"lang", quillara::channels::Value(lang)}}},
            [](quillara::channels::Reply) {});
        if (record)
            agent.handleDesktopCall(
                {"recordHotkey", quillara::channels::Map{{"id", quillara::channels::Value(int32_t{record})}}},
                [](quillara::channels::Reply r) { say("recorded: " + text(r.value)); });
        agent.handleDesktopCall({"hotkeys", {}},
                                [](quillara::channels::Reply r) { say("hotkeys: " + text(r.value)); });
        ui.runPending();
        say("ready");
        std::vector<std::string> shown;
        const DWORD end = GetTickCount() + seconds * 1000;
        while (static_cast<LONG>(end - GetTickCount()) > 0) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) return 0;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            ui.runPending();
            while (!answers.empty() && static_cast<LONG>(GetTickCount() - answers.front().due) >= 0) {
                const std::string answer = answers.front().text;
                answers.front().respond(
                    quillara::channels::Reply::success(quillara::channels::Value(answer)));
                answers.pop_front();
                ui.runPending();
                say("answered: " + answer.substr(0, answer.find('\n')));
            }
            const std::vector<std::string> now = visibleOverlays();
            for (const auto& o : now)
                if (std::find(shown.begin(), shown.end(), o) == shown.end()) say("overlay shown " + o);
            for (const auto& o : shown)
                if (std::find(now.begin(), now.end(), o) == now.end()) say("overlay hidden " + o);
            shown = now;
        }
    }
    CoUninitialize();
    return 0;
}

int notepadText() {
    HWND notepad = FindWindowW(L"Notepad", nullptr);
    HWND edit = notepad ? FindWindowExW(notepad, nullptr, L"Edit", nullptr) : nullptr;
    if (!edit) return 1;
    std::vector<wchar_t> buffer(1 << 20);
    // WM_GETTEXT's own answer is the length; WM_GETTEXTLENGTH may overstate it.
    const LRESULT n = SendMessageW(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    say(utf8(buffer.data(), static_cast<int>(n)));
    return 0;
}

bool openClipboardRetrying() {
    for (int i = 0; i < 50; ++i) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(20);
    }
    return false;
}

int clipboardPut(const std::wstring& value, bool dib) {
    if (!openClipboardRetrying()) return 1;
    EmptyClipboard();
    win32::GlobalMemory t((value.size() + 1) * sizeof(wchar_t));
    std::memcpy(win32::GlobalLocked(t.get()).data(), value.c_str(), (value.size() + 1) * sizeof(wchar_t));
    if (SetClipboardData(CF_UNICODETEXT, t.get())) t.release();
    if (dib) {
        // A 2x2 32-bit picture: blue, green / red, white.
        const DWORD pixels[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF};
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        win32::GlobalMemory d(sizeof h + sizeof pixels);
        {
            const win32::GlobalLocked locked(d.get());
            auto* p = locked.data<unsigned char>();
            std::memcpy(p, &h, sizeof h);
            std::memcpy(p + sizeof h, pixels, sizeof pixels);
        }
        if (SetClipboardData(CF_DIB, d.get())) d.release();
    }
    CloseClipboard();
    say("put");
    return 0;
}

int clipboardDump() {
    if (!openClipboardRetrying()) return 1;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
        wchar_t name[128];
        const int n = GetClipboardFormatNameW(f, name, 128);
        say("format " + (n > 0 ? utf8(name, n) : "CF_" + std::to_string(f)));
        if (f == CF_DIB) {
            HANDLE h = GetClipboardData(CF_DIB);
            if (h) {
                const win32::GlobalLocked locked(h);
                const auto* info = locked.data<const BITMAPINFOHEADER>();
                say("dib " + std::to_string(info->biWidth) + "x" + std::to_string(info->biHeight));
            }
        }
    }
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        say("text: " + utf8(win32::GlobalLocked(h).data<const wchar_t>()));
    }
    CloseClipboard();
    return 0;
}

int clipboardHold(DWORD seconds) {
    if (!openClipboardRetrying()) return 1;
    say("holding");
    Sleep(seconds * 1000);
    CloseClipboard();
    return 0;
}

int holdHotkey(UINT mods, UINT vk, DWORD seconds) {
    if (!RegisterHotKey(nullptr, 7, mods, vk)) {
        say("failed " + std::to_string(GetLastError()));
        return 1;
    }
    say("held");
    Sleep(seconds * 1000);
    UnregisterHotKey(nullptr, 7);
    return 0;
}

// The visible overlay windows of every process, one "overlay x,y wxh" line each.
int overlays() {
    EnumWindows(
        [](HWND window, LPARAM) -> BOOL {
            wchar_t cls[64];
            if (GetClassNameW(window, cls, 64) && std::wstring(cls) == L"QuillaraOverlay" &&
                IsWindowVisible(window)) {
                RECT r;
                GetWindowRect(window, &r);
                say("overlay " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                    std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
            }
            return TRUE;
        },
        0);
    return 0;
}

// The frame and the client area of the visible top-level window titled `title`, in screen
// coordinates: "window L,T WxH client L,T WxH", or nothing when there is none.
int windowRect(const std::wstring& title) {
    HWND window = FindWindowW(nullptr, title.c_str());
    if (!window || !IsWindowVisible(window)) return 1;
    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    say("window " + std::to_string(frame.left) + "," + std::to_string(frame.top) + " " +
        std::to_string(frame.right - frame.left) + "x" + std::to_string(frame.bottom - frame.top) +
        " client " + std::to_string(origin.x) + "," + std::to_string(origin.y) + " " +
        std::to_string(client.right) + "x" + std::to_string(client.bottom));
    return 0;
}

// Whether the backend sees the system's text cursor right now, with the raw handles.
int cursor() {
    Win32Platform platform(nullptr);
    CURSORINFO info{};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    char line[128];
    std::snprintf(line, sizeof line, "cursor %p ibeam %p showing %d text %d",
                  static_cast<void*>(info.hCursor), static_cast<void*>(LoadCursorW(nullptr, IDC_IBEAM)),
                  (info.flags & CURSOR_SHOWING) ? 1 : 0, platform.cursorIsTextCursor() ? 1 : 0);
    say(line);
    ICONINFO a{}, b{};
    const BOOL ga = GetIconInfo(info.hCursor, &a), gb = GetIconInfo(LoadCursorW(nullptr, IDC_IBEAM), &b);
    BITMAP ba{}, bb{};
    if (ga && a.hbmMask) GetObjectW(a.hbmMask, sizeof ba, &ba);
    if (gb && b.hbmMask) GetObjectW(b.hbmMask, sizeof bb, &bb);
    std::snprintf(line, sizeof line, "iconinfo %d %lu,%lu %ldx%ld color %d / %d %lu,%lu %ldx%ld color %d", ga,
                  a.xHotspot, a.yHotspot, ba.bmWidth, ba.bmHeight, a.hbmColor != nullptr, gb, b.xHotspot,
                  b.yHotspot, bb.bmWidth, bb.bmHeight, b.hbmColor != nullptr);
    say(line);
    HWND under = WindowFromPoint(info.ptScreenPos);
    wchar_t cls[64] = {};
    GetClassNameW(under, cls, 64);
    std::snprintf(line, sizeof line, "under %s class cursor %p", utf8(cls).c_str(),
                  reinterpret_cast<void*>(GetClassLongPtrW(under, GCLP_HCURSOR)));
    say(line);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.empty()) return 2;
    const std::wstring command = args[0];
    args.erase(args.begin());
    if (command == L"agent") return runAgent(args);
    if (command == L"notepad-text") return notepadText();
    if (command == L"clipboard-put" && !args.empty())
        return clipboardPut(args[0], args.size() > 1 && args[1] == L"--dib");
    if (command == L"clipboard-dump") return clipboardDump();
    if (command == L"clipboard-hold" && !args.empty())
        return clipboardHold(std::wcstoul(args[0].c_str(), nullptr, 10));
    if (command == L"cursor") return cursor();
    if (command == L"overlays") return overlays();
    if (command == L"window-rect" && !args.empty()) return windowRect(args[0]);
    if (command == L"hold-hotkey" && args.size() == 3)
        return holdHotkey(std::wcstoul(args[0].c_str(), nullptr, 0),
                          std::wcstoul(args[1].c_str(), nullptr, 0),
                          std::wcstoul(args[2].c_str(), nullptr, 10));
    return 2;
}
