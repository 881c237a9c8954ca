#include "config/glide/UserPolars.h"

#include "config/store/ZelConfig.h"

#include <cstdint>

void GetUserPolars(CZelConfig& store, std::vector<CGliderPolar>& out) {
    const std::int32_t polarLen =
        store.GetInt(CGliderPolar::kUserSection, CGliderPolar::kPolarLenKey,
                     static_cast<std::int32_t>(CGliderPolar::kRecordBytes));
    std::vector<std::uint8_t> block;
    if (!store.GetBinary(CGliderPolar::kUserSection, CGliderPolar::kPolarsKey, block)) {
        block.clear();
    }
    out = CGliderPolar::GetUserPolars(polarLen, block);
}

bool SetUserPolars(CZelConfig& store, std::span<const CGliderPolar> polars) {
    const std::vector<std::uint8_t> block = CGliderPolar::SetUserPolars(polars);
    return store.WriteInt(CGliderPolar::kUserSection, CGliderPolar::kPolarLenKey,
                          static_cast<std::int32_t>(CGliderPolar::kRecordBytes)) &&
           store.WriteBinary(CGliderPolar::kUserSection, CGliderPolar::kPolarsKey, block);
}
