#include "core/text/LoadStr.h"

#include "platform/os/KeptForProcess.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace {

// Readers copy the pointer under a shared lock and read the table outside it; a switch installs
// a new table and never changes one that readers may hold.
struct ActiveTable {
    std::shared_mutex mx;
    std::shared_ptr<const StringTable> table;
};

// Never destroyed: a worker left running at exit may still load a text.
ActiveTable& Active() {
    static ActiveTable* active = plat::KeptForProcess(new ActiveTable);
    return *active;
}

std::shared_ptr<const StringTable> CurrentTable() {
    ActiveTable& active = Active();
    std::shared_lock<std::shared_mutex> lock(active.mx);
    return active.table;
}

} // namespace

bool LoadStr(std::wstring& out, unsigned int id, const wchar_t* defaultText) {
    if (auto table = CurrentTable()) {
        auto it = table->find(id);
        if (it != table->end() && !it->second.empty()) {
            out = it->second;
            return true;
        }
    }
    if (defaultText != nullptr) {
        out = defaultText;
    }
    return false;
}

std::wstring LoadStr(unsigned int id, const wchar_t* defaultText) {
    std::wstring text;
    LoadStr(text, id, defaultText);
    return text;
}

void SetStringTable(StringTable table) {
    auto next = std::make_shared<const StringTable>(std::move(table));
    std::shared_ptr<const StringTable> old;
    ActiveTable& active = Active();
    std::unique_lock<std::shared_mutex> lock(active.mx);
    old.swap(active.table);
    active.table = std::move(next);
}

void ClearStringTable() {
    std::shared_ptr<const StringTable> old;
    ActiveTable& active = Active();
    std::unique_lock<std::shared_mutex> lock(active.mx);
    old.swap(active.table);
}
