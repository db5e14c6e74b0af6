#include "engine/text/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <pthread.h>

#include <algorithm>
#include <mutex>

#include "engine/text/regexprefilter.h"
#include "engine/text/regexrewrite.h"
#include "engine/text/text.h"

namespace quillara::text {

namespace {

// Backtracking budget of one search. Rule patterns need a few thousand steps on real text; a
// pattern that needs more than this on some input is treated as "no match" for that input.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
constexpr std::size_t kJitStackMax = 1 << 20;
// Patterns whose matches can start with at most this many (folded) code units are tried unit by
// unit with an anchored search.
constexpr std::size_t kSparseFirstUnits = 64;
constexpr int kAnchoredTries = 4;

constexpr std::size_t npos = std::u16string::npos;

// Per-thread match state: PCRE2 match data, match context and JIT stack must not be shared
// between threads that match at the same time.
struct MatchState {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    pcre2_match_data* data = nullptr;
    uint32_t pairs = 0;

    MatchState() {
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, kMatchLimit);
        pcre2_set_depth_limit(context, kDepthLimit);
        jitStack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
        if (jitStack) pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
    ~MatchState() {
        if (data) pcre2_match_data_free(data);
        if (jitStack) pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
    }
    pcre2_match_data* dataFor(uint32_t needPairs) {
        if (needPairs > pairs) {
            if (data) pcre2_match_data_free(data);
            pairs = std::max<uint32_t>(needPairs, 16);
            data = pcre2_match_data_create(pairs, nullptr);
        }
        return data;
    }
};

// The calling thread's state, made on its first search and freed when the thread ends. It lives on
// the heap behind a thread key rather than in a `thread_local` object: MinGW runs a thread_local
// object's destructor after the thread's storage for it has been freed, so ~MatchState would read
// freed memory (and jump through a freed function pointer inside pcre2_match_context_free)
// whenever a thread that matched ends. A key's destructor gets the pointer while it is intact, on
// Linux (glibc) and Windows (winpthreads) alike, so one code path serves both.
MatchState& matchState() {
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, [](void* state) { delete static_cast<MatchState*>(state); });
        return k;
    }();
    auto* state = static_cast<MatchState*>(pthread_getspecific(key));
    if (!state) {
        state = new MatchState;
        pthread_setspecific(key, state);
    }
    return *state;
}

std::string utf8(std::u16string_view s) {
    return toUtf8(s);
}

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::vector<const Pattern*>& registry() {
    static std::vector<const Pattern*> all;
    return all;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

RegexMatch::RegexMatch(std::u16string_view subject, std::vector<std::size_t> offsets)
    : m_subject(subject), m_offsets(std::move(offsets)) {}

std::size_t RegexMatch::position(int g) const {
    const std::size_t k = static_cast<std::size_t>(g) * 2;
    return g >= 0 && k < m_offsets.size() ? m_offsets[k] : npos;
}
std::size_t RegexMatch::end(int g) const {
    const std::size_t k = static_cast<std::size_t>(g) * 2 + 1;
    return g >= 0 && k < m_offsets.size() ? m_offsets[k] : npos;
}
std::size_t RegexMatch::length(int g) const {
    return matched(g) ? end(g) - position(g) : 0;
}
bool RegexMatch::matched(int g) const {
    return position(g) != npos;
}
std::u16string_view RegexMatch::view(int g) const {
    return matched(g) ? m_subject.substr(position(g), end(g) - position(g)) : std::u16string_view();
}
std::u16string RegexMatch::str(int g) const {
    return std::u16string(view(g));
}
int RegexMatch::groupCount() const {
    return static_cast<int>(m_offsets.size() / 2) - 1;
}

// ---------------------------------------------------------------------------------------------

struct Regex::Impl {
    std::u16string source;
    unsigned options;
    std::once_flag once;
    pcre2_code* code = nullptr;
    // The same pattern compiled anchored, for patterns that few code units can start: then each
    // such unit is tried on its own, which beats PCRE2's scan through every position.
    pcre2_code* anchored = nullptr;
    bool anchoredJit = false;
    uint32_t requiredUnit = 0;  // 0: none known
    uint32_t pairs = 0;         // capture groups + 1
    bool jit = false;
    std::optional<FirstUnitSet> firstUnits;  // none: a match may start anywhere
    std::string error;

    ~Impl() {
        if (code) pcre2_code_free(code);
        if (anchored) pcre2_code_free(anchored);
    }

    void compile() {
        std::u16string translated;
        try {
            translated = rewritePattern(source, options);
        } catch (const std::exception& e) {
            error = "pattern /" + utf8(source) + "/: " + e.what();
            return;
        }
        uint32_t flags =
            PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_BACKSLASH_C;
        if (options & kUnicode) flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
        if (options & kIgnoreCase) flags |= PCRE2_CASELESS;
        // Without UTF, PCRE2 folds case only below U+0100 unless PCRE2_UCP is set; UCP's other
        // effects (\d, \w, \b, \s) are written out by the translator under ignore-case.
        if ((options & kIgnoreCase) && !(options & kUnicode)) flags |= PCRE2_UCP;
        if (!(options & kMultiline)) flags |= PCRE2_DOLLAR_ENDONLY;
        pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
        pcre2_set_compile_extra_options(cc, PCRE2_EXTRA_ALT_BSUX);
        int code_ = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), flags,
                             &code_, &offset, cc);
        pcre2_compile_context_free(cc);
        if (!code) {
            if (code_ == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH) {
                error = "pattern /" + utf8(source) +
                        "/: a look-behind must match a fixed number of characters in each alternative "
                        "(write it as alternatives of fixed length)";
                return;
            }
            PCRE2_UCHAR buffer[256];
            pcre2_get_error_message(code_, buffer, 256);
            error = "pattern /" + utf8(source) + "/: " + utf8(reinterpret_cast<const char16_t*>(buffer));
            return;
        }
        // Without JIT (an unsupported platform) the interpreter gives the same results, slower.
        jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
        // PCRE2 finds a known first unit, or first units below 255, on its own and faster; its
        // start bitmap stands for every unit from 255 up with one bit.
        uint32_t firstType = 0;
        const uint8_t* bitmap = nullptr;
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &firstType);
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap);
        const bool wideStart = !bitmap || (bitmap[31] & 0x80);
        // A pattern anchored at the start ("^…" without multi-line) is tried at one place anyway.
        uint32_t all = 0;
        pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &all);
        if (firstType != 1 && wideStart && !(all & PCRE2_ANCHORED))
            firstUnits = text::firstUnits(source, options);
        // A code unit that every match contains (PCRE2's "last literal"): when the text lacks it,
        // no search is needed. Whether it was found case-insensitively is not exposed, so only
        // without ignore-case.
        uint32_t lastType = 0;
        pcre2_pattern_info(code, PCRE2_INFO_LASTCODETYPE, &lastType);
        if (lastType == 1 && !(options & kIgnoreCase))
            pcre2_pattern_info(code, PCRE2_INFO_LASTCODEUNIT, &requiredUnit);
        if (firstUnits && firstUnits->count() <= kSparseFirstUnits) {
            pcre2_compile_context* acc = pcre2_compile_context_create(nullptr);
            pcre2_set_compile_extra_options(acc, PCRE2_EXTRA_ALT_BSUX);
            anchored = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                     flags | PCRE2_ANCHORED, &code_, &offset, acc);
            pcre2_compile_context_free(acc);
            if (anchored) anchoredJit = pcre2_jit_compile(anchored, PCRE2_JIT_COMPLETE) == 0;
        }
        uint32_t groups = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        pairs = groups + 1;
    }

    const pcre2_code* compiled() {
        std::call_once(once, [this] { compile(); });
        return code;
    }

    enum class Found { kMatch, kNone, kLimit };

    // One search from `from` (compiled() must have succeeded); on a match, *ovector holds the
    // offsets until the next search on this thread.
    Found search(std::u16string_view text, std::size_t from, PCRE2_SIZE** ovector) const {
        MatchState& st = matchState();
        pcre2_match_data* md = st.dataFor(pairs);
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        auto run = [&](const pcre2_code* c, bool withJit, std::size_t at) {
            return withJit ? pcre2_jit_match(c, subject, text.size(), at, 0, md, st.context)
                           : pcre2_match(c, subject, text.size(), at, 0, md, st.context);
        };
        int rc = PCRE2_ERROR_NOMATCH;
        if (firstUnits) {
            // Before trying candidates one by one: PCRE2's own quick test for a unit every match
            // contains (it makes it inside each call, too late to save the calls).
            if (requiredUnit &&
                text.find(static_cast<char16_t>(requiredUnit), from) == std::u16string_view::npos)
                return Found::kNone;
            const FirstUnitSet& units = *firstUnits;
            const bool unicode = options & kUnicode;
            // Anchored tries pay off while candidates are rare; after a few misses PCRE2 scans on.
            int tries = anchored ? kAnchoredTries : 0;
            for (; from < text.size(); ++from) {
                const char16_t c = text[from];
                if (!units[c % kFirstUnitBits]) continue;
                // No match starts inside a surrogate pair in Unicode mode.
                if (unicode && c >= 0xDC00 && c <= 0xDFFF && from > 0 && text[from - 1] >= 0xD800 &&
                    text[from - 1] <= 0xDBFF)
                    continue;
                if (tries-- <= 0) break;
                rc = run(anchored, anchoredJit, from);
                if (rc != PCRE2_ERROR_NOMATCH) break;
            }
            if (from >= text.size()) return Found::kNone;
            if (tries < 0) rc = run(code, jit, from);
        } else {
            rc = run(code, jit, from);
        }
        if (rc >= 0) {
            *ovector = pcre2_get_ovector_pointer(md);
            return Found::kMatch;
        }
        return rc == PCRE2_ERROR_NOMATCH ? Found::kNone : Found::kLimit;
    }

    // ECMAScript's global scan: calls `each(ovector)` for every match left to right. Returns
    // false when a search hit a limit (the caller then discards what it collected).
    template <typename Each>
    bool scan(std::u16string_view text, Each&& each) const;
};

namespace {

bool isPairAt(std::u16string_view s, std::size_t i) {
    return i + 1 < s.size() && s[i] >= 0xD800 && s[i] <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
}

std::vector<std::size_t> offsetsOf(const PCRE2_SIZE* ov, uint32_t pairs) {
    std::vector<std::size_t> out(pairs * 2);
    for (uint32_t k = 0; k < pairs * 2; ++k) out[k] = ov[k] == PCRE2_UNSET ? npos : ov[k];
    return out;
}

}  // namespace

template <typename Each>
bool Regex::Impl::scan(std::u16string_view text, Each&& each) const {
    const bool unicode = options & kUnicode;
    std::size_t at = 0;
    while (at <= text.size()) {
        PCRE2_SIZE* ov = nullptr;
        const Found f = search(text, at, &ov);
        if (f == Found::kNone) return true;
        if (f == Found::kLimit) return false;
        const std::size_t start = ov[0], end = ov[1];
        each(ov);
        if (end > start) {
            at = end;
        } else {
            at = end + (unicode && isPairAt(text, end) ? 2 : 1);
        }
    }
    return true;
}

Regex::Regex(std::u16string_view pattern, unsigned options) : m_impl(std::make_unique<Impl>()) {
    m_impl->source = pattern;
    m_impl->options = options;
}
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::ok() const {
    return m_impl->compiled() != nullptr;
}

std::string Regex::error() const {
    m_impl->compiled();
    return m_impl->error;
}

bool Regex::test(std::u16string_view text) const {
    const pcre2_code* code = m_impl->compiled();
    if (!code) return false;
    PCRE2_SIZE* ov = nullptr;
    return m_impl->search(text, 0, &ov) == Impl::Found::kMatch;
}

std::optional<RegexMatch> Regex::match(std::u16string_view text, std::size_t from) const {
    const pcre2_code* code = m_impl->compiled();
    if (!code || from > text.size()) return std::nullopt;
    PCRE2_SIZE* ov = nullptr;
    if (m_impl->search(text, from, &ov) != Impl::Found::kMatch) return std::nullopt;
    return RegexMatch(text, offsetsOf(ov, m_impl->pairs));
}

std::vector<RegexMatch> Regex::matchAll(std::u16string_view text) const {
    std::vector<RegexMatch> out;
    const pcre2_code* code = m_impl->compiled();
    if (!code) return out;
    const uint32_t pairs = m_impl->pairs;
    const bool ok =
        m_impl->scan(text, [&](const PCRE2_SIZE* ov) { out.emplace_back(text, offsetsOf(ov, pairs)); });
    if (!ok) out.clear();
    return out;
}

std::u16string Regex::replace(std::u16string_view text, std::u16string_view with) const {
    std::u16string out(text);
    replaceIn(out, with);
    return out;
}

std::u16string Regex::replace(std::u16string_view text, const Replacer& fn) const {
    std::u16string out(text);
    replaceIn(out, fn);
    return out;
}

bool Regex::replaceIn(std::u16string& text, std::u16string_view with) const {
    if (!m_impl->compiled()) return false;
    std::u16string out;
    std::size_t copied = 0;
    bool any = false;
    const std::u16string_view subject = text;
    const bool ok = m_impl->scan(subject, [&](const PCRE2_SIZE* ov) {
        if (!any) out.reserve(subject.size() + with.size());
        any = true;
        out.append(subject.substr(copied, ov[0] - copied));
        out.append(with);
        copied = ov[1];
    });
    if (!ok || !any) return false;
    out.append(subject.substr(copied));
    text = std::move(out);
    return true;
}

bool Regex::replaceIn(std::u16string& text, const Replacer& fn) const {
    if (!m_impl->compiled()) return false;
    // The replacer may run other patterns on this thread, which reuses the thread's match data:
    // collect the matches first, then call it.
    const std::vector<RegexMatch> matches = matchAll(text);
    if (matches.empty()) return false;
    std::u16string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const auto& m : matches) {
        out.append(std::u16string_view(text).substr(copied, m.position() - copied));
        out.append(fn(m));
        copied = m.end();
    }
    out.append(std::u16string_view(text).substr(copied));
    text = std::move(out);
    return true;
}

const std::u16string& Regex::pattern() const {
    return m_impl->source;
}
unsigned Regex::options() const {
    return m_impl->options;
}

std::u16string Regex::escape(std::u16string_view literal) {
    std::u16string out;
    out.reserve(literal.size() * 2);
    for (char16_t c : literal) {
        switch (c) {
            case '^':
            case '$':
            case '\\':
            case '.':
            case '*':
            case '+':
            case '?':
            case '(':
            case ')':
            case '[':
            case ']':
            case '{':
            case '}':
            case '|':
            case '/':
                out.push_back('\\');
                break;
            default:
                break;
        }
        out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

Pattern::Pattern(std::u16string_view pattern, unsigned options) : Regex(pattern, options) {
    std::lock_guard lock(registryMutex());
    registry().push_back(this);
}

std::vector<const Pattern*> registeredPatterns() {
    std::lock_guard lock(registryMutex());
    return registry();
}

}  // namespace quillara::text
