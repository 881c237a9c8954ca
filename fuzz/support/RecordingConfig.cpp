#include "support/RecordingConfig.h"

#include "support/FuzzInput.h"

#include <cstdio>

namespace fuzz {

void RecordingConfig::Record(std::wstring_view section, std::wstring_view key, char kind,
                             std::wstring value) {
    m_writes[{std::wstring(section), std::wstring(key)}] = {kind, std::move(value)};
}

std::optional<RecordingConfig::Key> RecordingConfig::FirstDifference(const RecordingConfig& a,
                                                                     const RecordingConfig& b,
                                                                     std::wstring_view prefix) {
    const auto counts = [&](const auto& it, const auto& end) {
        return it != end && it->first.first.starts_with(prefix);
    };
    const auto next = [&](auto& it, const auto& end) {
        while (it != end && !it->first.first.starts_with(prefix)) {
            ++it;
        }
    };
    auto i = a.m_writes.begin();
    auto j = b.m_writes.begin();
    const auto iEnd = a.m_writes.end();
    const auto jEnd = b.m_writes.end();
    for (next(i, iEnd), next(j, jEnd); counts(i, iEnd) && counts(j, jEnd);
         ++i, ++j, next(i, iEnd), next(j, jEnd)) {
        if (i->first != j->first) {
            return std::min(i->first, j->first);
        }
        if (!(i->second == j->second)) {
            return i->first;
        }
    }
    if (counts(i, iEnd)) {
        return i->first;
    }
    if (counts(j, jEnd)) {
        return j->first;
    }
    return std::nullopt;
}

void CheckSameWrites(const RecordingConfig& a, const RecordingConfig& b, const char* file, int line,
                     std::wstring_view prefix) {
    const auto difference = RecordingConfig::FirstDifference(a, b, prefix);
    if (!difference) {
        return;
    }
    const auto show = [&](const RecordingConfig& store) {
        const auto it = store.Writes().find(*difference);
        if (it == store.Writes().end()) {
            std::fprintf(stderr, "  (not written)\n");
        } else {
            std::fprintf(stderr, "  %c %ls\n", it->second.kind, it->second.value.c_str());
        }
    };
    std::fprintf(stderr, "written differently: %ls / %ls\n", difference->first.c_str(),
                 difference->second.c_str());
    show(a);
    show(b);
    Fail("the write-back writes what was written", file, line);
}

} // namespace fuzz
