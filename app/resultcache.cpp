/*
 * Keeps a recency list that owns the entries and an index whose keys view the list's strings, so
 * the two and m_bytes must change together.
 */
#include "app/resultcache.h"

namespace quillara {

ResultCache::iterator ResultCache::find(const std::u16string& key) {
    const auto hit = m_index.find(key);
    if (hit == m_index.end()) return end();
    // Splicing relinks the node without moving its strings, so the index stays valid.
    m_order.splice(m_order.begin(), m_order, hit->second);
    return hit->second;
}

void ResultCache::put(const std::u16string& key, const std::u16string& translation) {
    if (const auto old = m_index.find(key); old != m_index.end()) erase(old->second);
    const std::size_t bytes = bytesOf(key, translation);
    if (bytes > entryLimit()) return;
    m_order.emplace_front(key, translation);
    m_index.emplace(m_order.front().first, m_order.begin());
    m_bytes += bytes;
    while (m_bytes > m_budget) erase(std::prev(m_order.end()));
}

void ResultCache::clear() {
    m_index.clear();
    m_order.clear();
    m_bytes = 0;
}

void ResultCache::erase(iterator at) {
    m_bytes -= bytesOf(at->first, at->second);
    // The index entry goes before the node that owns its key.
    m_index.erase(at->first);
    m_order.erase(at);
}

}  // namespace quillara
