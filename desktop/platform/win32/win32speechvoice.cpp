// The Windows speech API behind the speech output's voice (win32speechvoice.h).
#include "desktop/platform/win32/win32speechvoice.h"

#include "desktop/platform/win32/win32handles.h"

#include <sapi.h>

#include <cstdio>
#include <utility>

namespace quillara::desktop::win32 {

namespace {

// A string that COM allocated for us; freed with CoTaskMemFree.
struct CoString {
    CoString() = default;
    CoString(const CoString&) = delete;
    CoString& operator=(const CoString&) = delete;
    ~CoString() { CoTaskMemFree(p); }
    wchar_t* p = nullptr;
};

std::string utf8(const wchar_t* s) {
    if (!s || !*s) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::string failure(const char* what, HRESULT hr) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (0x%08lX)", what, static_cast<unsigned long>(hr));
    return text;
}

// The string value `name` of the token's "Attributes" key; empty when there is none.
std::string attribute(ISpObjectToken* token, const wchar_t* name) {
    ComPtr<ISpDataKey> attributes;
    if (FAILED(token->OpenKey(L"Attributes", attributes.put()))) return {};
    CoString value;
    if (FAILED(attributes->GetStringValue(name, &value.p))) return {};
    return utf8(value.p);
}

// The name to log for a token: its "Name" attribute, else its default value, else its id.
std::string tokenName(ISpObjectToken* token) {
    std::string name = attribute(token, L"Name");
    if (!name.empty()) return name;
    CoString value;
    if (SUCCEEDED(token->GetStringValue(nullptr, &value.p))) name = utf8(value.p);
    if (!name.empty()) return name;
    CoString id;
    if (SUCCEEDED(token->GetId(&id.p))) name = utf8(id.p);
    return name;
}

// Where voices are registered: the classic voices, then the OneCore voices that Windows 10 and
// later install per language (most of them speak through this API too). A category that does
// not exist (no OneCore voices, or Wine) is skipped.
const wchar_t* const kCategories[] = {SPCAT_VOICES,
                                      L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech_OneCore\\Voices"};

}  // namespace

struct Win32SpeechVoice::Impl {
    bool uninitialise = false;  // this object's CoInitializeEx succeeded and must be undone
    ComPtr<ISpVoice> voice;
    std::string createError;
    std::vector<ComPtr<ISpObjectToken>> tokens;  // the tokens of the last voices() list, in its order
};

Win32SpeechVoice::Win32SpeechVoice() : m_impl(std::make_unique<Impl>()) {
    // S_FALSE: COM was already initialised on this thread in the same way; it still needs the
    // matching CoUninitialize. RPC_E_CHANGED_MODE: another apartment kind; usable, not ours to end.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_impl->uninitialise = SUCCEEDED(init);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) {
        m_impl->createError = failure("CoInitializeEx", init);
        return;
    }
    const HRESULT created =
        CoCreateInstance(__uuidof(SpVoice), nullptr, CLSCTX_ALL, __uuidof(ISpVoice), m_impl->voice.putVoid());
    if (FAILED(created)) m_impl->createError = failure("creating the voice", created);
}

void Win32SpeechVoice::stop() {
    if (m_impl->voice) m_impl->voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
}

bool Win32SpeechVoice::speaking() {
    SPVOICESTATUS status{};
    if (!m_impl->voice || FAILED(m_impl->voice->GetStatus(&status, nullptr))) return false;
    return status.dwRunningState == SPRS_IS_SPEAKING;
}

Win32SpeechVoice::~Win32SpeechVoice() {
    stop();
    m_impl->tokens.clear();
    m_impl->voice.reset();
    if (m_impl->uninitialise) CoUninitialize();
}

std::vector<VoiceToken> Win32SpeechVoice::voices() {
    std::vector<VoiceToken> out;
    m_impl->tokens.clear();
    std::vector<std::string> ids;
    for (const wchar_t* categoryId : kCategories) {
        ComPtr<ISpObjectTokenCategory> category;
        if (FAILED(CoCreateInstance(__uuidof(SpObjectTokenCategory), nullptr, CLSCTX_ALL,
                                    __uuidof(ISpObjectTokenCategory), category.putVoid())))
            continue;
        if (FAILED(category->SetId(categoryId, FALSE))) continue;
        ComPtr<IEnumSpObjectTokens> tokens;
        if (FAILED(category->EnumTokens(nullptr, nullptr, tokens.put())) || !tokens) continue;
        ULONG count = 0;
        if (FAILED(tokens->GetCount(&count))) continue;
        for (ULONG i = 0; i < count; ++i) {
            ComPtr<ISpObjectToken> token;
            if (FAILED(tokens->Item(i, token.put())) || !token) continue;
            CoString id;
            const std::string idText = SUCCEEDED(token->GetId(&id.p)) ? utf8(id.p) : std::string();
            bool seen = false;
            for (const std::string& other : ids) seen = seen || (!idText.empty() && other == idText);
            if (seen) continue;
            ids.push_back(idText);
            out.push_back({tokenName(token.get()), parseLcids(attribute(token.get(), L"Language")),
                           parseGender(attribute(token.get(), L"Gender"))});
            m_impl->tokens.push_back(std::move(token));
        }
    }
    return out;
}

SpeechVoice::Result Win32SpeechVoice::speak(std::u16string_view text, std::string_view lang,
                                            VoiceGender gender) {
    Result result;
    if (!m_impl->voice) {
        result.error = m_impl->createError;
        return result;
    }
    std::vector<VoiceToken> list = voices();
    std::vector<ComPtr<ISpObjectToken>> tokens = m_impl->tokens;
    const std::wstring wide(text.begin(), text.end());
    // A voice the engine refuses or cannot speak with (some OneCore voices on some systems) gives
    // way to the next best; the error of the last one tried is kept for the log.
    while (const std::optional<std::size_t> chosen = chooseVoice(list, lang, gender)) {
        const std::string name = list[*chosen].name;
        HRESULT hr = m_impl->voice->SetVoice(tokens[*chosen].get());
        if (SUCCEEDED(hr)) {
            // Plain text: markup in the user's text must not change the voice, volume or rate.
            hr = m_impl->voice->Speak(wide.c_str(), SPF_ASYNC | SPF_PURGEBEFORESPEAK | SPF_IS_NOT_XML,
                                      nullptr);
            if (hr == S_OK) {
                result.started = true;
                result.voice = name;
                result.error.clear();
                return result;
            }
            result.error = failure(("speaking with the voice " + name).c_str(), hr);
        } else {
            result.error = failure(("choosing the voice " + name).c_str(), hr);
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*chosen));
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(*chosen));
    }
    return result;
}

}  // namespace quillara::desktop::win32
