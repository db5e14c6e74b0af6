/*
 * Answers translation requests from the nearest place that has the result: the in-memory cache,
 * then the history, then the engine. An engine result is written to both stores on its way to the
 * caller. A single text first passes through autoDirection(), which may find that it needs no
 * translation, while a batch comes with its target and sends on just the texts that neither store
 * could answer. When the engine is not needed, the callback runs before the request method
 * returns.
 */
#include "app/bridge.h"

#include "app/languages.h"

namespace quillara {

TranslationBridge::TranslationBridge(PlamoEngine& engine) : m_engine(engine) {
    setPair(m_myLang, m_partnerLang);
}

void TranslationBridge::setPair(std::u16string myLang, std::u16string partnerLang) {
    m_myLang = std::move(myLang);
    m_partnerLang = std::move(partnerLang);
    // The pair's two directions are the ones the user translates in: their prompt openings are
    // computed when the model loads.
    if (m_myLang != m_partnerLang)
        m_engine.setWarmDirections({{m_myLang, m_partnerLang}, {m_partnerLang, m_myLang}});
}

// The zero character marks where the target ends; without it, target ko with text a and target k
// with text oa would share a key. The source is not part of the key.
std::u16string TranslationBridge::key(const std::u16string& target, const std::u16string& text) {
    std::u16string k = target;
    k.push_back(u'\0');
    k += text;
    return k;
}

// With 2000 entries one more still goes in, and the next call, seeing 2001, empties the cache.
// Callers run it before storing, so the clearing does not take the entry about to be added.
void TranslationBridge::makeRoom() {
    if (m_cache.size() > kCacheLimit) m_cache.clear();
}

void TranslationBridge::store(const std::u16string& key, const std::u16string& translation) {
    m_cache.put(key, translation);
}

// An empty source means that the text matched neither candidate language. With no target, the
// user's own language is tried first: for the pair ko and ja, Korean text goes to ja, and text in
// neither language goes to ko with an empty source.
std::optional<TranslationBridge::Direction> TranslationBridge::autoDirection(
    const std::u16string& text, const std::optional<std::u16string>& target) const {
    if (!scriptOfText(text)) return std::nullopt;

    std::u16string source;
    std::u16string to;
    if (!target) {
        if (writtenIn(text, m_myLang)) {
            source = m_myLang;
            to = m_partnerLang;
        } else {
            to = m_myLang;
            if (writtenIn(text, m_partnerLang)) source = m_partnerLang;
        }
    } else {
        to = *target;
        for (const auto* lang : {&m_myLang, &m_partnerLang}) {
            if (*lang != to && writtenIn(text, *lang)) {
                source = *lang;
                break;
            }
        }
    }
    if (source == to) return std::nullopt;
    // Catches text that is already in the requested target: for target ko and Korean text, the
    // loop skips ko, ja does not match, and the text comes back unchanged.
    if (source.empty() && writtenIn(text, to)) return std::nullopt;
    return Direction{source, to};
}

void TranslationBridge::translateAuto(std::u16string text, std::optional<std::u16string> target,
                                      PlamoEngine::Done<std::u16string> done, PlamoEngine::Partial partial,
                                      TranslateTag tag) {
    const auto direction = autoDirection(text, target);
    if (!direction) return done({text, nullptr});
    const std::u16string& source = direction->source;
    const std::u16string& to = direction->target;

    const std::u16string k = key(to, text);
    if (auto hit = m_cache.find(k); hit != m_cache.end()) return done({hit->second, nullptr});
    if (m_history) {
        if (auto kept = m_history->recall(text, source, to)) {
            makeRoom();
            store(k, *kept);
            return done({std::move(*kept), nullptr});
        }
    }

    // source and to refer into the local direction, so the callback captures copies that outlive
    // this call. Failed replies are not stored, so the same text goes to the engine again next
    // time.
    m_engine.translate(
        text, source, to,
        [this, k, text, source, to, tag = std::move(tag),
         done = std::move(done)](PlamoReply<std::u16string> reply) {
            if (reply.ok()) {
                makeRoom();
                store(k, *reply.value);
                if (m_history) m_history->remember(text, *reply.value, source, to, tag);
            }
            done(std::move(reply));
        },
        std::move(partial));
}

void TranslationBridge::translateManyTo(std::vector<std::u16string> texts, std::u16string target,
                                        std::optional<std::u16string> source,
                                        PlamoEngine::Done<std::vector<std::u16string>> done,
                                        TranslateTag tag) {
    const std::u16string from = source ? *source : (target == u"ko" ? u"ja" : u"ko");
    // found has a slot for each input position and missing lists the empty ones. For texts a, b, c
    // with b in the cache, missing is 0, 2 and the engine gets a, c; its second result then goes
    // to found[2].
    std::vector<std::optional<std::u16string>> found(texts.size());
    std::vector<std::u16string> keys;
    std::vector<std::size_t> missing;
    std::vector<std::u16string> missingTexts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        keys.push_back(key(target, texts[i]));
        if (auto hit = m_cache.find(keys.back()); hit != m_cache.end()) {
            found[i] = hit->second;
        } else if (auto kept = m_history ? m_history->recall(texts[i], from, target) : std::nullopt) {
            found[i] = std::move(kept);
        } else {
            missing.push_back(i);
            missingTexts.push_back(texts[i]);
        }
    }
    if (missing.empty()) {
        std::vector<std::u16string> out;
        for (auto& f : found) out.push_back(std::move(*f));
        return done({std::move(out), nullptr});
    }
    m_engine.translateMany(std::move(missingTexts), from, target,
                           [this, texts = std::move(texts), from, target, tag = std::move(tag),
                            found = std::move(found), keys = std::move(keys), missing = std::move(missing),
                            done = std::move(done)](PlamoReply<std::vector<std::u16string>> reply) mutable {
                               // An engine error fails the whole batch, including the texts that
                               // were already found.
                               if (!reply.ok()) return done(std::move(reply));
                               makeRoom();
                               for (std::size_t k = 0; k < missing.size(); ++k) {
                                   store(keys[missing[k]], (*reply.value)[k]);
                                   found[missing[k]] = (*reply.value)[k];
                                   if (m_history)
                                       m_history->remember(texts[missing[k]], (*reply.value)[k], from, target,
                                                           tag);
                               }
                               std::vector<std::u16string> out;
                               for (auto& f : found) out.push_back(std::move(*f));
                               done({std::move(out), nullptr});
                           });
}

void TranslationBridge::cancel() {
    m_engine.cancel();
}

// The history is told first because the entries are then moved into the engine.
void TranslationBridge::setTranslateNames(PlamoNames entries) {
    if (m_history) m_history->namesChanged(entries);
    m_engine.setNames(std::move(entries));
    m_cache.clear();
}

}  // namespace quillara
