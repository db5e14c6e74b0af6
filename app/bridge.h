// The translation bridge: the one entry through which screens and the desktop program ask for
// translations. It knows the user's language pair, picks the direction of an automatic translation
// from the text's script, returns texts that need no translation unchanged, and answers repeated
// texts from its cache. Everything runs on the application logic's main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/resultcache.h"
#include "engine/plamo/engineservice.h"

namespace quillara {

// Where a request comes from and whether its text may be kept (a password the capture read, or a
// text from a password field, is translated but never kept).
struct TranslateTag {
    std::string origin = "window";  // a name of historyOriginName()
    bool keep = true;
};

// The lasting history behind the bridge's cache (app/history.h): asked before the engine, told of
// every new translation. Both run on the bridge's thread and must be quick.
class TranslationHistory {
public:
    virtual ~TranslationHistory() = default;
    // The stored translation of `text` in this direction with the current names, glossary and model.
    virtual std::optional<std::u16string> recall(const std::u16string& text, const std::u16string& source,
                                                 const std::u16string& target) = 0;
    // A translation the engine has just made.
    virtual void remember(const std::u16string& text, const std::u16string& translation,
                          const std::u16string& source, const std::u16string& target,
                          const TranslateTag& tag) = 0;
    // The user's names changed: translations made with the old ones are not recalled any more.
    virtual void namesChanged(const PlamoNames& names) = 0;
};

class TranslationBridge {
public:
    // Most entries the cache holds before it is emptied to make room.
    static constexpr std::size_t kCacheLimit = 2000;

    explicit TranslationBridge(PlamoEngine& engine);

    // The current pair: the user's own language and the partner's; their two directions are
    // computed ahead when the model loads.
    void setPair(std::u16string myLang, std::u16string partnerLang);
    const std::u16string& myLang() const { return m_myLang; }
    const std::u16string& partnerLang() const { return m_partnerLang; }

    // The direction `translateAuto` takes for `text` (an empty source: undetermined), or nothing
    // when the text comes back unchanged.
    struct Direction {
        std::u16string source;
        std::u16string target;
    };
    std::optional<Direction> autoDirection(const std::u16string& text,
                                           const std::optional<std::u16string>& target) const;

    // Translates `text` in the direction its script and the pair imply (into `target` when given);
    // delivers `text` itself when no translation applies. Engine errors pass through unchanged.
    // `partial`, when given, hears the translation as it arrives (not for an answer from the cache).
    void translateAuto(std::u16string text, std::optional<std::u16string> target,
                       PlamoEngine::Done<std::u16string> done, PlamoEngine::Partial partial = {},
                       TranslateTag tag = {});
    // Stops the running translation and drops the waiting ones (PlamoEngine::cancel).
    void cancel();
    // Translates every text from `source` (default: "ja" into Korean, "ko" otherwise) into `target`,
    // one result per text, in order; cached texts are not sent again.
    void translateManyTo(std::vector<std::u16string> texts, std::u16string target,
                         std::optional<std::u16string> source,
                         PlamoEngine::Done<std::vector<std::u16string>> done, TranslateTag tag = {});
    // Hands the user's names to the engine and forgets every translation made with the old ones.
    void setTranslateNames(PlamoNames entries);

    std::size_t cacheSize() const { return m_cache.size(); }
    // The bytes of text the cache holds; it keeps them under ResultCache::kDefaultBudget.
    std::size_t cacheBytes() const { return m_cache.bytes(); }
    // Looks texts up in `history` after the cache and tells it of new translations; null: none.
    // It must outlive the bridge or be reset first.
    void setHistory(TranslationHistory* history) { m_history = history; }

private:
    static std::u16string key(const std::u16string& target, const std::u16string& text);
    void store(const std::u16string& key, const std::u16string& translation);
    void makeRoom();

    PlamoEngine& m_engine;
    TranslationHistory* m_history = nullptr;
    std::u16string m_myLang = u"ko";
    std::u16string m_partnerLang = u"ja";
    // Emptied as a whole past kCacheLimit entries; within that, bounded in bytes by itself.
    ResultCache m_cache;
};

}  // namespace quillara
