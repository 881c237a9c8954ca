// The stored command assignments (group Command: Assignments and KbdMap byte blocks) as a
// profile or registry left by another version, another program or a damaged disk gives them:
// the first input byte splits the rest into the two blocks, the settings read them as word
// lists from a store, and the key table built from them must have its 25 fixed rows and one
// row per kept key, only commands of the normal list (or none) as actions, and answer every
// key look-up.
#include "config/commands/CommandTables.h"
#include "support/FuzzInput.h"
#include "support/FuzzSettings.h"
#include "support/MemConfig.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    CSettings& settings = fuzz::LiveSettings();
    settings.command.assignments.clear();
    settings.command.kbdMap.clear();
    const std::size_t split = std::min<std::size_t>(size - 1, data[0] * 4u);
    const std::vector<std::uint8_t> assignments(data + 1, data + 1 + split);
    const std::vector<std::uint8_t> keys(data + 1 + split, data + size);
    test::MemConfig store;
    FUZZ_CHECK(store.WriteBinary(L"Command", L"Assignments", assignments));
    FUZZ_CHECK(store.WriteBinary(L"Command", L"KbdMap", keys));
    settings.ReadGroups(store, true);

    CCommandTables tables;
    tables.BuildCommandTable(&settings);
    const std::vector<CCommandRow>& rows = tables.CurrentTable();
    const std::size_t kept =
        std::min(settings.command.kbdMap.size(), CCommandTables::kMaxKeyboardKeys);
    FUZZ_CHECK(rows.size() == kFixedSlotCount + kept);
    for (const CCommandRow& row : rows) {
        FUZZ_CHECK(row.action == -1 || FindCommandDef(row.action, NormalCommandList()) != nullptr);
    }
    for (std::size_t i = 0; i < settings.command.kbdMap.size() && i < 64; ++i) {
        const int key = settings.command.kbdMap[i];
        CCommandRow* ordinary = tables.FindCommandByKey(key, true);
        CCommandRow* navigation = tables.FindCommandByKey(key, false);
        FUZZ_CHECK(ordinary == nullptr || navigation == nullptr);
        FUZZ_CHECK(key <= 0 || ordinary != nullptr || navigation != nullptr);
    }
    tables.SetPanMode(true, 0, 0);
    tables.SetPanMode(false, 0, 0);
    FUZZ_CHECK(tables.CurrentTable().size() == rows.size());
    return 0;
}
