// The history store of a build without SQLite: it never opens, so the program runs with history
// off and says why.
#include "app/historystore.h"

namespace quillara {

// Nothing here assigns m_db, so it stays null: isOpen() is false and there is nothing to release.
HistoryStore::~HistoryStore() = default;

void HistoryStore::close() {}

// Keeps the path and sets a problem, so callers see the same signs as when a real file cannot be
// opened.
bool HistoryStore::open(const std::string& path) {
    m_path = path;
    m_problem = "this build has no history store";
    return false;
}

std::optional<std::int64_t> HistoryStore::add(HistoryEntry) {
    return std::nullopt;
}
std::optional<std::u16string> HistoryStore::recall(const std::string&) {
    return std::nullopt;
}
std::vector<HistoryEntry> HistoryStore::list(std::size_t, std::size_t) {
    return {};
}
std::vector<HistoryEntry> HistoryStore::search(const std::u16string&, std::size_t) {
    return {};
}
std::optional<HistoryEntry> HistoryStore::get(std::int64_t) {
    return std::nullopt;
}
bool HistoryStore::setStarred(std::int64_t, bool) {
    return false;
}
bool HistoryStore::remove(std::int64_t) {
    return false;
}
bool HistoryStore::clear() {
    return false;
}
std::int64_t HistoryStore::count() {
    return 0;
}
// Never calls the row function, so exportHistory() writes just the frame of an empty export.
void HistoryStore::forEach(const std::function<bool(const HistoryEntry&)>&) {}
std::optional<std::int64_t> HistoryStore::prune(const std::string&, std::size_t) {
    return std::nullopt;
}
// The same word the SQLite store gives while it is closed.
std::string HistoryStore::integrityCheck() {
    return "closed";
}

}  // namespace quillara
