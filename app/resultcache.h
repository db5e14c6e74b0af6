// The translation bridge's cache of results: translations by key, bounded in the bytes of text they
// hold. When a new entry takes the total past the budget, the least recently used entries leave
// first; an entry that alone would take more than a sixteenth of the budget is not kept, so one huge
// text cannot push out everything else. Used on one thread.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quillara {

class ResultCache {
public:
    using Entry = std::pair<const std::u16string, std::u16string>;  // key, translation
    using iterator = std::list<Entry>::iterator;

    // 16 MiB of text: thousands of chat lines, yet a small share of the desktop program's memory.
    static constexpr std::size_t kDefaultBudget = std::size_t(16) << 20;

    explicit ResultCache(std::size_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}
    ResultCache(const ResultCache&) = delete;
    ResultCache& operator=(const ResultCache&) = delete;

    // The entry under `key`, which becomes the most recently used, or end().
    iterator find(const std::u16string& key);
    iterator end() { return m_order.end(); }

    // Keeps `translation` under `key` as the most recently used entry, replacing an earlier one,
    // and evicts the least recently used entries beyond the budget. An entry over the share of one
    // is not kept (an earlier entry under the key is dropped, since it is stale).
    void put(const std::u16string& key, const std::u16string& translation);
    void clear();

    std::size_t size() const { return m_order.size(); }
    // The bytes of text held: keys and translations, two bytes a code unit.
    std::size_t bytes() const { return m_bytes; }
    std::size_t budget() const { return m_budget; }
    // The largest entry kept.
    std::size_t entryLimit() const { return m_budget / 16; }

private:
    static std::size_t bytesOf(const std::u16string& key, const std::u16string& translation) {
        return (key.size() + translation.size()) * sizeof(char16_t);
    }
    void erase(iterator at);

    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::list<Entry> m_order;  // most recently used first
    // Keys view the strings in m_order's nodes, which stay put while the entry lives.
    std::unordered_map<std::u16string_view, iterator> m_index;
};

}  // namespace quillara
