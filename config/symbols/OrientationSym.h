#pragma once

#include "config/symbols/PolySym.h"

// The orientation (north) arrow (id 12), attached to the top-left corner.
class COrientationSym : public CPolySym {
public:
    COrientationSym() : COrientationSym(std::wstring(), nullptr) {}
    COrientationSym(std::wstring name, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;
};
