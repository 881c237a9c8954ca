#pragma once

#include "config/symbols/MapSym.h"

// The replay-speed box of the file reader (id 11), attached to the top-right corner. It is
// shown only while a file is replayed, so loading always hides it.
class CFileSym : public CMapSym {
public:
    CFileSym() : CFileSym(std::wstring()) {}
    explicit CFileSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The base load, then hidden.
    void Load(CZelConfig& store, std::wstring_view section) override;
};
